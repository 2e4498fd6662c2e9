#pragma once

// The current-position monitor: while a reading loop runs, samples the group's acquisition
// position over and over, shows the newest value under the analog chart and logs every value
// to log_1616.txt in the log folder, for timing studies after the run.

#include "acquisition/AcquisitionSink.h"
#include "board/Program.h"

#include <QString>
#include <QThread>

#include <cstdint>
#include <cstdio>

class TAcqThread;
class TEventObject;

class TCurrPosThread final : public QThread {
public:
    struct TWatch {
        Program program = Program::Daq;
        int32_t group = -1;
        // The loop whose run it watches; it must outlive the monitor. None: it only idles.
        const TAcqThread* loop = nullptr;
        // The event the library signals per block (dynamic-signal program), or none.
        TEventObject* event = nullptr;
        QString logFolder;
    };

    TCurrPosThread(TWatch watch, AcquisitionSink& sink);
    // Asks the loop to end and waits for it.
    ~TCurrPosThread() override;

    static QString LogFileName(const QString& folder);

protected:
    void run() override;

private:
    void Loop();
    bool LoopStarted() const;
    void WriteLine(const QString& text);
    // Sleeps in short steps; false when the end was asked for meanwhile.
    bool Pause(int ms);

    const TWatch FWatch;
    AcquisitionSink& FSink;
    std::FILE* FLog = nullptr;
};
