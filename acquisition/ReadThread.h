#pragma once

// The acquisition loops. TAcqThread holds what every loop shares: the start and end
// sequences, the snapshot count, the failure dump, the hand-over of each pass to the sink and
// the reporting of an error that ends the run. A loop gets its run's context, immutable, and
// the sink of the window that started it, nothing else of the window. TReadThread reads
// blocks in place from the library's buffers.

#include "acquisition/AcqContext.h"
#include "acquisition/AcquisitionSink.h"
#include "acquisition/PassBuilder.h"
#include "acquisition/RawData.h"
#include "acquisition/ReadPositions.h"
#include "spectrum/Spectrum.h"

#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TAcqThread : public QThread {
public:
    TAcqThread(std::shared_ptr<const TAcqContext> context, AcquisitionSink& sink);
    // Asks the loop to end and waits for it.
    ~TAcqThread() override;

    // Set while the group acquires for this loop; the position monitor watches it.
    std::atomic<bool> FStarted{false};
    int64_t FFreqFactor = 0;
    int64_t FInitTime = 0;

protected:
    void run() final;

    // One pass after the loop test; false ends the loop.
    virtual bool Pass() = 0;
    // Steps of the start sequence that differ between the loops.
    virtual void PrepareRun() {}

    // A failed library call: the sink learns of it; raises the board error unless the
    // library gives no reason.
    void Check(bool success);
    void Fail(const std::optional<CallFailure>& failure);
    // Stops the group. A stop the library refuses may leave it acquiring: the run's end says so.
    void StopGroup();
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

    uint32_t Group() const { return uint32_t(FContext->SyncBoardNo); }
    bool isDsa() const { return FContext->isDsa(); }

    const std::shared_ptr<const TAcqContext> FContext;
    AcquisitionSink& FSink;
    TPassBuilder FBuilder;
    int32_t FScanSize = 0; // N0
    int32_t FSnapshot = 0; // S
    std::unique_ptr<TCaptureFile> FCapture;

private:
    void StartSequence();
    // `failed`: an error ended the loop.
    void EndSequence(bool failed);

    bool FGroupRuns = false; // started by this run and not stopped since
};

class TReadThread final : public TAcqThread, private TPassSource {
public:
    TReadThread(std::shared_ptr<const TAcqContext> context, AcquisitionSink& sink);

    float FSampleRate = 0; // for the spectrum page

protected:
    void PrepareRun() override;
    bool Pass() override;

private:
    void FeedAnalog(TPassUpdate& update, int n) override;
    int32_t CounterShown(size_t column, int n) const override;
    // The spectrum page: every analog channel's block, weighted and transformed.
    void FeedSpectrum(TPassUpdate& update, const TRunOptions& options) override;

    // The counter and digital-input columns as the library's read records locate them.
    void LocateColumns();
    void RawLines(TPassUpdate& update, const TRunOptions& options, int n);
    // Walks one analog channel's samples of the block in order. In the skip mode 32-bit
    // samples may wrap round the ring inside the block.
    struct TAnalogCursor {
        intptr_t p, step, start, end;
        bool packed, wraps;
        int32_t raw() const;
        void next();
    };
    TAnalogCursor AnalogCursor(size_t channel) const;
    double AnalogValue(size_t channel, int32_t raw) const;

    // Where the group's reads leave each channel's block, one element per channel.
    TReadPositions FDataAI, FDataCTR, FDataDI;
    bool FSkipMode = false;
    std::vector<double> FAverages;
    std::unique_ptr<TSpectrum> FSpectrum; // made at the first spectrum pass of a run
    std::vector<double> FSpectrumSamples, FSpectrumFrequencies;
    TSpectrumPeak FPeak; // the report, kept for the run
};
