#pragma once

// The acquisition loops of the main window. TAcqThread holds what both loops share: the
// start and end sequences, the snapshot count, the failure dump, the hand-over of each pass
// to the window and the reporting of an error that ends the run. TReadThread reads blocks in
// place from the library's buffers.

#include "spectrum/Spectrum.h"
#include "main/PassUpdate.h"
#include "main/RawData.h"
#include "main/RunOptions.h"

#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TfrmMain;

// The values of one column in a pass, wherever the loop finds them: value j lies `step`
// elements after value j - 1. An empty column (no first value) has nothing to show.
template <class T> struct TColumn {
    const T* first = nullptr;
    intptr_t step = 1;
    T operator[](intptr_t j) const { return first[step * j]; }
};
using TCounterColumns = std::vector<TColumn<int32_t>>;
using TDigitalColumns = std::vector<TColumn<uint32_t>>;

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
    // A read call failed: dump, red blink, the library's error. Returns false (loop ends).
    bool ReadFailed();
    // Counts a block against the snapshot number when the snapshot option is on; true when
    // the run is to end.
    bool SnapshotUsedUp(bool snapshot);
    void Post(TPassUpdate&& update);
    void Blink(bool overflow);

    // Rows each pass shows: the scan size, or the chart's span when fewer and no file needs
    // every scan.
    int DisplayCount(const TRunOptions& options) const;

    // What both loops show alike; they differ only in where a column's values lie.
    // Counter page over n points; shown[c] is the value the grid shows for column c.
    void FeedCounter(TPassUpdate& update, int n, const TCounterColumns& columns,
                     const std::vector<int32_t>& shown) const;
    // Frequency page: `steps` steps of every meter.
    void FeedFrequency(TPassUpdate& update, int steps, const TCounterColumns& columns) const;
    // DI page: each channel's first value of the pass.
    void FeedDigital(TPassUpdate& update, const TDigitalColumns& columns) const;
    // The counter and digital-input columns of raw line j; empty digital columns are left out.
    void AppendCounterDigital(QString& line, int j, bool binary, const TCounterColumns& counters,
                              const TDigitalColumns& digital) const;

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
    // The counter and digital-input columns as the library's read records locate them.
    TCounterColumns CounterColumns() const;
    TDigitalColumns DigitalColumns() const;
    void RawLines(TPassUpdate& update, const TRunOptions& options, int n, bool skip,
                  const TCounterColumns& counters, const TDigitalColumns& digital) const;
    // Walks one analog channel's samples of the block in order. In the skip mode 32-bit
    // samples may wrap round the ring inside the block.
    struct TAnalogCursor {
        intptr_t p, step, start, end;
        bool packed, wraps;
        int32_t raw() const;
        void next();
    };
    TAnalogCursor AnalogCursor(size_t channel, bool skip) const;
    double AnalogValue(size_t channel, int32_t raw) const;

    // The spectrum page: every analog channel's block, weighted and transformed.
    void FeedSpectrum(TPassUpdate& update, const TRunOptions& options);

    bool FSkipMode = false;
    mutable std::vector<double> FAverages;
    std::unique_ptr<TSpectrum> FSpectrum; // made at the first spectrum pass of a run
    std::vector<double> FSpectrumSamples, FSpectrumFrequencies;
    TSpectrumPeak FPeak; // the report, kept for the run
};
