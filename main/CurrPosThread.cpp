#include "main/CurrPosThread.h"

#include "board/BoardLibrary.h"
#include "main/fMain.h"
#include "platform/Convert.h"
#include "platform/EventObject.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <algorithm>
#include <mutex>
#include <stdexcept>

// What waits for the window's thread: the newest text replaces an older one not yet shown;
// the heartbeat flips once per sample, also when several wait.
TCurrPosThread::TCurrPosThread(TfrmMain& window) : w(window) {}

TCurrPosThread::~TCurrPosThread() {
    requestInterruption();
    wait();
}

QString TCurrPosThread::LogFileName(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("log_1616.txt"));
}

void TCurrPosThread::run() {
    // A log that cannot be written or a bad rate text ends the monitor quietly; the
    // acquisition goes on without it.
    try {
        Loop();
    } catch (const std::exception&) {
    }
    if (FLog) std::fclose(FLog);
    FLog = nullptr;
}

void TCurrPosThread::Loop() {
    FLog = std::fopen(QFile::encodeName(LogFileName(w.FLogFolder)).constData(), "wb");
    if (!FLog) throw std::runtime_error("log_1616.txt cannot be created");
    WriteLine(QStringLiteral("RTC\tSAMPLE\tDMA\tRTC-SAMPLE\tRTC-DMA\tSAMPLE-DMA"));
    StrToInt(w.RunOptions().SamplingRateText); // only checked: the monitor does not use it

    const bool dsa = w.isDsa();
    const auto board = uint32_t(w.SyncBoardNo);
    TEventObject* event = w.AcqEvent();
    if (!Pause(dsa ? 10 : 100)) return;
    while (!isInterruptionRequested()) {
        // The dynamic-signal program watches the in-place loop only.
        if (!w.ReadLoopStarted(!dsa)) {
            // Idle: test again a millisecond later rather than keep a core busy.
            QThread::msleep(1);
            continue;
        }
        if (dsa) {
            // Waited in short steps so that Stop need not sit out the whole second.
            bool signalled = false;
            for (int waited = 0; waited < 1000 && !signalled && !isInterruptionRequested();
                 waited += 50) {
                if (event)
                    signalled = event->wait(50);
                else
                    Pause(50);
            }
            if (!signalled) {
                if (!isInterruptionRequested()) Show(QStringLiteral("No Event"), false);
                continue;
            }
        }
        const int64_t pos = QlGetCurrentPos(board);
        const QString text = QString::number(pos) + QLatin1Char('\t');
        WriteLine(text);
        Show(text, !dsa);
        QThread::msleep(1);
    }
}

void TCurrPosThread::WriteLine(const QString& text) {
    const QByteArray bytes = text.toLatin1() + "\r\n";
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), FLog) != size_t(bytes.size()))
        throw std::runtime_error("log_1616.txt cannot be written");
}

bool TCurrPosThread::Pause(int ms) {
    for (int slept = 0; slept < ms && !isInterruptionRequested(); slept += 5)
        QThread::msleep(ulong(std::min(5, ms - slept)));
    return !isInterruptionRequested();
}

void TCurrPosThread::Show(const QString& text, bool beat) {
    w.PostPosition(text, beat);
}
