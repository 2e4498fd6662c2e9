// Failure reporting and the activity LED of the main window.

#include "main/fMain.h"

#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QThread>

#include <utility>

void TfrmMain::onWindowThread(std::function<void()> f) {
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void TfrmMain::ShowCallFailure(const std::optional<CallFailure>& failure) {
    if (!failure) {
        // The library reports no reason: the call counts as a success.
        if (!isDsa()) setWindowTitle(StartupCaption());
        return;
    }
    // The run's state alone decides the run controls: a failed call during a run leaves the
    // boards acquiring, and Stop must stay.
    if (!failure->missingEntry && isDsa()) {
        setWindowTitle(QStringLiteral("DAQ Error: ") + QString::fromStdString(failure->text));
        QApplication::beep();
    }
}

void TfrmMain::Check(bool success) {
    if (success) return;
    const std::optional<CallFailure> failure = LastCallFailure(FProgram, SyncBoardNo);
    ShowCallFailure(failure);
    if (failure) throw BoardError(failure->text);
}

void TfrmMain::DoProcess(bool overflow) {
    const bool before = std::exchange(FLedToggle, !FLedToggle);
    const int level = before ? 128 : 255;
    QPalette palette = pnlLed->palette();
    palette.setColor(QPalette::Window, overflow ? QColor(level, 0, 0) : QColor(0, level, 0));
    pnlLed->setPalette(palette);
}

void TfrmMain::Button1Click() {
    dialogs().showMessage(this, QlCheckDllLoadSt() ? QStringLiteral("Multiple")
                                                   : QStringLiteral("First"));
}
