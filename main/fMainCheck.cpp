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

void TfrmMain::FailedCallButtons() {
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    btnClose->setEnabled(true);
}

void TfrmMain::Check(bool success) {
    if (success) return;
    // A call through an entry the library file lacks: name the entry.
    if (const char* missing = TakeMissingEntry()) {
        onWindowThread([this] { FailedCallButtons(); });
        throw BoardError(MissingEntryText(FProgram, missing));
    }
    uint32_t code = 0;
    QlGetParam(uint32_t(SyncBoardNo), 2562, &code);
    if (code != 0) {
        const std::string text = BoardErrorText(FProgram, int32_t(code));
        onWindowThread([this, text] {
            FailedCallButtons();
            if (isDsa()) {
                setWindowTitle(QStringLiteral("DAQ Error: ") + QString::fromStdString(text));
                QApplication::beep();
            }
        });
        throw BoardError(text);
    }
    // The library reports no reason: carry on as if the call had succeeded.
    if (!isDsa()) onWindowThread([this] { setWindowTitle(StartupCaption()); });
}

void TfrmMain::DoProcess(bool overflow) {
    if (QThread::currentThread() != thread()) {
        // From a reading thread: blinks wait with the pass hand-over.
        const std::lock_guard lock(FPassMutex);
        ++FPendingBlinks;
        FPendingOverflow = overflow;
        return;
    }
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
