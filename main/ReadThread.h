#pragma once

// The acquisition loops of the main window. TAcqThread holds what both loops share: the
// start and end sequences, the snapshot count, the failure dump, the hand-over of each pass
// to the window and the reporting of an error that ends the run. TReadThread reads blocks in
// place from the library's buffers.

#include "main/PassUpdate.h"
#include "main/RawData.h"
#include "main/RunOptions.h"

#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>

class TfrmMain;

class TAcqThread : public QThread {
public:
    explicit TAcqThread(TfrmMain& window);
    ~TAcqThread() override;

    std::atomic<bool> FStarted{false};
    int64_t FFreqFactor = 0;
    int64_t FInitTime = 0;

protected:
    void run() final;

    // One pass after the loop test; false ends the loop.
    virtual bool Pass() = 0;
    // Steps of the start sequence that differ between the loops.
    virtual void PrepareRun() {}

    // Runs the window's configuration on its thread and waits for it.
    void ConfigureOnWindow();
    // Registers the failing read left for inspection, into the memo.
    void FailureDump(TPassUpdate& update);
    // Counts a block against the snapshot number; true when the run is to end.
    bool SnapshotUsedUp();
    void Post(TPassUpdate&& update);
    void Blink(bool overflow);

    // Rows each pass shows: the scan size, or the chart's span when fewer and no file needs
    // every scan.
    int DisplayCount(const TRunOptions& options) const;

    TfrmMain& w;
    int32_t FScanSize = 0; // N0
    int32_t FSnapshot = 0; // S
    std::unique_ptr<TCaptureFile> FCapture;

private:
    void StartSequence();
    void EndSequence();
};

class TReadThread final : public TAcqThread {
public:
    using TAcqThread::TAcqThread;

    float FSampleRate = 0; // for the spectrum page

protected:
    void PrepareRun() override;
    bool Pass() override;

private:
    void FeedAnalog(TPassUpdate& update, int n, bool skip) const;
    void FeedCounter(TPassUpdate& update, int n) const;
    void FeedFrequency(TPassUpdate& update, int n) const;
    void FeedDigital(TPassUpdate& update) const;
    void RawLines(TPassUpdate& update, const TRunOptions& options, int n, bool skip) const;
    double AnalogValue(size_t channel, int j, bool skip) const;
    int32_t AnalogRaw(size_t channel, int j, bool skip) const;

    bool FSkipMode = false;
    mutable std::vector<double> FAverages;
};
