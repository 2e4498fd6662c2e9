#include "acquisition/CurrPosThread.h"

#include "acquisition/ReadThread.h"
#include "board/BoardLibrary.h"
#include "platform/Convert.h"
#include "platform/EventObject.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>

TCurrPosThread::TCurrPosThread(TWatch watch, AcquisitionSink& sink)
    : FWatch(std::move(watch)), FSink(sink) {}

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

bool TCurrPosThread::LoopStarted() const {
    return FWatch.loop && FWatch.loop->FStarted;
}

void TCurrPosThread::Loop() {
    FLog = std::fopen(QFile::encodeName(LogFileName(FWatch.logFolder)).constData(), "wb");
    if (!FLog) throw std::runtime_error("log_1616.txt cannot be created");
    WriteLine(QStringLiteral("RTC\tSAMPLE\tDMA\tRTC-SAMPLE\tRTC-DMA\tSAMPLE-DMA"));
    StrToInt(FSink.options().SamplingRateText); // only checked: the monitor does not use it

    const bool dsa = FWatch.program == Program::Dsa;
    const auto board = uint32_t(FWatch.group);
    if (!Pause(dsa ? 10 : 100)) return;
    while (!isInterruptionRequested()) {
        if (!LoopStarted()) {
            // Idle: test again a millisecond later rather than keep a core busy.
            QThread::msleep(1);
            continue;
        }
        if (dsa) {
            // Waited in short steps so that Stop need not sit out the whole second.
            bool signalled = false;
            for (int waited = 0; waited < 1000 && !signalled && !isInterruptionRequested();
                 waited += 50) {
                if (FWatch.event)
                    signalled = FWatch.event->wait(50);
                else
                    Pause(50);
            }
            if (!signalled) {
                if (!isInterruptionRequested())
                    FSink.postPosition(QStringLiteral("No Event"), false);
                continue;
            }
        }
        const int64_t pos = QlGetCurrentPos(board);
        const QString text = QString::number(pos) + QLatin1Char('\t');
        WriteLine(text);
        FSink.postPosition(text, !dsa);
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
