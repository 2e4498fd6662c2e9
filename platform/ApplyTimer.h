#pragma once

// The timer a window applies its workers' mailboxes with. It runs only while there is
// something to apply: a post into an empty mailbox starts it, and a tick that finds every
// mailbox empty stops it, so an idle window does not wake up.

#include "platform/HandOver.h"
#include "platform/WindowKit.h"

#include <QTimer>

template <class Apply, class... States>
QTimer* makeApplyTimer(QWidget* window, const char* name, int intervalMs, Apply apply,
                       HandOver<States>&... boxes) {
    auto* timer = named<QTimer>(name, window);
    timer->setInterval(intervalMs);
    onSignal(window, timer, &QTimer::timeout, [timer, apply = std::move(apply), &boxes...] {
        if ((boxes.pending() || ...))
            apply();
        else
            timer->stop();
    });
    // A post may come from any thread; the timer starts on its own.
    const auto wake = [timer] {
        QMetaObject::invokeMethod(
            timer,
            [timer] {
                if (!timer->isActive()) timer->start();
            },
            Qt::QueuedConnection);
    };
    (boxes.setWake(wake), ...);
    return timer;
}
