#pragma once

// What a reading thread or the position monitor may do to the window that started it. The
// window implements it with a mailbox its apply timer empties; tests implement it with a
// recorder. Every member is called from the worker's thread and must not wait for the
// window's thread.

#include "acquisition/PassUpdate.h"
#include "acquisition/RunOptions.h"
#include "board/BoardError.h"

#include <QString>

#include <cstddef>

class AcquisitionSink {
public:
    virtual ~AcquisitionSink() = default;

    // The newest snapshot of the controls the run reads.
    virtual TRunOptions options() const = 0;
    // Hands one pass over; returns how many memo lines wait to be shown.
    virtual std::size_t postPass(TPassUpdate&& pass) = 0;
    virtual std::size_t pendingMemoLines() const = 0;
    // The position monitor's text, and whether its heartbeat flips.
    virtual void postPosition(const QString& text, bool beat) = 0;
    // One blink of the activity LED: green while reading, red on overflow.
    virtual void blink(bool overflow) = 0;
    // A library call failed (a failure is always followed by the run's end with its text),
    // or failed without giving a reason (the run goes on).
    virtual void callFailed(const std::optional<CallFailure>& failure) = 0;
    // The group started: the window shows a running acquisition.
    virtual void runStarted() = 0;
    // The run is over; `error` is what ended it, empty when it was asked to end.
    // `groupMayRun`: the loop started the group and did not stop it, because it was asked to
    // end (the data-acquisition program's Stop stops the group) or the library refused the stop.
    virtual void runEnded(const QString& error, bool groupMayRun) = 0;
};
