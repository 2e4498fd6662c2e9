#pragma once

// The current-position monitor: while a reading loop runs, samples the group's acquisition
// position over and over, shows the newest value under the analog chart and logs every value
// to log_1616.txt in the program's folder, for timing studies after the run.

#include <QString>
#include <QThread>

#include <cstdio>
#include <memory>

class TfrmMain;

class TCurrPosThread final : public QThread {
public:
    explicit TCurrPosThread(TfrmMain& window);
    // Asks the loop to end and waits for it.
    ~TCurrPosThread() override;

    static QString LogFileName(const QString& folder);

protected:
    void run() override;

private:
    void Loop();
    void WriteLine(const QString& text);
    // Sleeps in short steps; false when the end was asked for meanwhile.
    bool Pause(int ms);
    // Hands the label text (and a flip of the heartbeat) to the window's thread, without
    // waiting for it.
    void Show(const QString& text, bool beat);

    TfrmMain& w;
    std::FILE* FLog = nullptr;
};
