/*
 * Runs the acquisition loops on their own thread. run() calls the start sequence, then repeats
 * Pass() until interruption or a false result, always ends with the end sequence, and reports the
 * first error to the sink. TReadThread picks one of three library read calls from the skip mode
 * and the program kind, and reads each block in place through the returned addresses. It then
 * hands rows to the pass builder for charts and to RawLines for the memo and the capture file.
 * Every update goes to the sink through Post, which holds the thread back while too many memo
 * lines are waiting.
 */
#include "acquisition/ReadThread.h"

#include "acquisition/Scaling.h"
#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "board/ParamIds.h"
#include "board/RegisterAccess.h"
#include "board/Registers.h"
#include "platform/Convert.h"
#include "platform/NumberFormat.h"
#include "platform/Paths.h"

#include <QLocale>

#include <chrono>
#include <cmath>

namespace {

int64_t counterNow() {
    // Raw steady-clock ticks; dividing a difference by kCounterFrequency gives seconds.
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// Ticks per second, from the clock's period ratio; a nanosecond period (1/1000000000) gives
// 1000000000.
constexpr int64_t kCounterFrequency =
    std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;

// The 32-bit buffer addresses of the read records, widened with sign extension.
template <class T> const T* sampleAt(int32_t address) {
    return reinterpret_cast<const T*>(intptr_t(address));
}

// Memo lines that may wait for the window before the thread holds back.
constexpr size_t kMaxPendingMemoLines = 200000;

} // namespace

TAcqThread::TAcqThread(std::shared_ptr<const TAcqContext> context, AcquisitionSink& sink)
    : FContext(std::move(context)), FSink(sink), FBuilder(*FContext) {
    setObjectName(QStringLiteral("read-loop"));
}

TAcqThread::~TAcqThread() {
    // The interruption request makes the loop test in run() fail after the current pass; wait()
    // blocks until run() has returned, so the thread no longer touches the sink once destruction
    // continues.
    requestInterruption();
    wait();
}

// Only the first error reaches the sink. An error thrown by EndSequence is reported only when the
// loop itself ended without one.
void TAcqThread::run() {
    QString error;
    try {
        StartSequence();
        // The body is empty: Pass does all the work and ends the loop by returning false.
        while (!isInterruptionRequested() && Pass()) {
        }
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    try {
        // Runs even after an exception, so the capture file is closed and a failed run's group is
        // stopped.
        EndSequence(!error.isEmpty());
    } catch (const std::exception& e) {
        if (error.isEmpty()) error = QString::fromLocal8Bit(e.what());
    }
    // FGroupRuns tells the sink whether the group may still be acquiring after a stop that failed
    // or never happened.
    FSink.runEnded(error, FGroupRuns);
}

void TAcqThread::Check(bool success) {
    // The library's error is fetched only for a failed call; a successful one does nothing.
    if (!success) Fail(LastCallFailure(FContext->program, Group()));
}

void TAcqThread::Fail(const std::optional<CallFailure>& failure) {
    // The sink hears of every failure, even one without a reason. Only a failure with a reason
    // throws; without one the caller carries on.
    FSink.callFailed(failure);
    if (failure) throw BoardError(failure->text);
}

void TAcqThread::StopGroup() {
    // A refused stop leaves FGroupRuns set. If the library gives no reason, Check returns and the
    // run's end reports the group as still acquiring.
    if (QlSyncStop(Group())) {
        FGroupRuns = false;
        return;
    }
    Check(false);
}

void TAcqThread::StartSequence() {
    PrepareRun();

    // The new run starts with an empty memo and empty charts, posted before the group starts.
    TPassUpdate clear;
    clear.clearMemo = true;
    clear.clearCharts = true;
    Post(std::move(clear));
    const TRunOptions options = FSink.options();
    // The blocks hold the scan size the group was configured with, whatever the edit shows
    // now: every pass reads within them.
    uint32_t configured = 0;
    Check(QlGetParam(Group(), QlParam::ScanSize, &configured));
    // Clamped so that a configured value above INT32_MAX becomes INT32_MAX instead of turning
    // negative.
    FScanSize = int32_t(std::min<uint32_t>(configured, INT32_MAX));
    if (options.SaveFile) {
        // Text that is not a number gives 0; the value is truncated toward zero, so "1234.9"
        // becomes 1234.
        const auto rate = int32_t(std::trunc(StrToFloatDef(options.SamplingRateText, 0)));
        FCapture = std::make_unique<TCaptureFile>(localPath(QStringLiteral(".\\adccap.dat")),
                                                  FContext->FChannelCountAI,
                                                  FContext->FChannelCountCTR, rate, FScanSize);
    }
    FSink.runStarted();
    // The snapshot budget that SnapshotUsedUp counts down each block.
    FSnapshot = StrToInt(options.SnapshotText);
    FFreqFactor = kCounterFrequency;
    if (!QlSyncStart(Group())) {
        // Check throws when the library gives a reason; the throw below covers a refusal without
        // one.
        Check(false);
        // Without a reason the group still did not start: there is nothing to read or stop.
        throw BoardError("The acquisition did not start; the board library gave no reason.");
    }
    // Set only after a successful start, so EndSequence never stops a group this run did not
    // start.
    FGroupRuns = true;
    FStarted = true;
    // The start time is taken only once the group is acquiring.
    FInitTime = counterNow();
}

void TAcqThread::EndSequence(bool failed) {
    // Cleared before the stop, so the position monitor stops watching first.
    FStarted = false;
    FCapture.reset();
    // A run that a failure ended leaves no group acquiring behind it; a group whose start was
    // refused has nothing to stop.
    if (FGroupRuns && (isDsa() || failed)) StopGroup();
}

int TAcqThread::DisplayCount(const TRunOptions& options) const {
    // With a scan size of 1000, a span of 100.4 and no file, n = 100; with the file on, n stays
    // 1000. A negative result becomes 0.
    int n = FScanSize;
    if (!options.SaveFile && n > options.ChartSpan) n = int(std::nearbyint(options.ChartSpan));
    return std::max(n, 0);
}

bool TAcqThread::SnapshotUsedUp(bool snapshot) {
    // The counter moves only while the snapshot option is on. With FSnapshot = 2, the first two
    // blocks leave 1 and 0 and are shown; the third makes it -1 and ends the run before display.
    if (!snapshot || --FSnapshot >= 0) return false;
    if (!isDsa()) StopGroup();
    return true;
}

// The pointer register gives the base of four 32-bit words; a base of 0 means nothing to dump.
// Base 0x120 gives lines for 0x0120, 0x0124, 0x0128 and 0x012C, with the offset in upper-case hex
// padded to four digits.
void TAcqThread::FailureDump(TPassUpdate& update) {
    const auto read = [this](uint32_t offset) {
        return RegisterValue(FContext->program, Group(), DiagRegister::Bar, offset);
    };
    const uint32_t base = read(DiagRegister::Pointer);
    if (base == 0) return;
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t offset = base + 4 * k;
        update.memoLines
            << QStringLiteral("0x%1: 0x%2")
                   .arg(QString::number(offset, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                   .arg(IntToHex(read(offset), 8));
    }
}

bool TAcqThread::ReadFailed() {
    // The read's own error, before the dump's register reads can replace it.
    const std::optional<CallFailure> failure = LastCallFailure(FContext->program, Group());
    TPassUpdate dump;
    FailureDump(dump);
    Post(std::move(dump));
    // Red blink before Fail. Fail throws when there is a reason; otherwise the false return ends
    // the loop.
    Blink(true);
    Fail(failure);
    return false;
}

void TAcqThread::Post(TPassUpdate&& update) {
    // The memo must not fall ever further behind: wait for the window to catch up.
    for (size_t queued = FSink.postPass(std::move(update));
         queued > kMaxPendingMemoLines && !isInterruptionRequested();
         queued = FSink.pendingMemoLines())
        QThread::msleep(1);
}

void TAcqThread::Blink(bool overflow) {
    FSink.blink(overflow);
}

TReadThread::TReadThread(std::shared_ptr<const TAcqContext> context, AcquisitionSink& sink)
    : TAcqThread(std::move(context), sink) {}

void TReadThread::PrepareRun() {
    // The position arrays get room for every element the reads may write, not only the configured
    // channels.
    const TReadRoom room = ReadRoom(*FContext);
    FDataAI.resize(room.ai);
    FDataCTR.resize(room.ctr);
    FDataDI.resize(room.di);
    if (!isDsa()) {
        uint32_t numerator = 0, divisor = 0;
        Check(QlGetParam(Group(), QlParam::SampleRateNumerator, &numerator));
        Check(QlGetParam(Group(), QlParam::SampleRateDivisor, &divisor));
        // Rate = numerator / divisor; 1000000 / 8 gives 125000. A zero divisor gives 0 rather than
        // a division by zero.
        FSampleRate = divisor ? float(double(numerator) / divisor) : 0.0f;
    }
    // Skip mode needs the dynamic-signal program, the option and at least one skipped channel.
    FSkipMode = isDsa() && FSink.options().UseAISkip && FContext->FNoOfAISkip > 0;
    FAverages.assign(size_t(std::max(FContext->FChannelCountAI, 0)), 0);
    // Cleared so that the first spectrum pass of the run builds the transform for the current scan
    // size.
    FSpectrum.reset();
    FPeak = {};
}

void TReadThread::FeedSpectrum(TPassUpdate& update, const TRunOptions& options) {
    // The dynamic-signal program has no spectrum page; the update is left as it was.
    if (isDsa()) return;
    const int n0 = FScanSize;
    // Rebuilt only when the scan size differs from the transform's, so the buffers match N0
    // samples and LineCount lines.
    if (!FSpectrum || FSpectrum->Size() != n0) {
        FSpectrum = std::make_unique<TSpectrum>(n0);
        FSpectrumSamples.resize(size_t(n0));
        FSpectrumFrequencies.resize(size_t(FSpectrum->LineCount()));
    }
    const TAcqContext& c = *FContext;
    update.page = PageFFT;
    // The line spacing in Hz; 125000 / 1000 gives 125. An empty block uses 1.
    update.xStep = n0 ? double(FSampleRate) / n0 : 1;
    update.series.resize(size_t(c.FChannelCountAI));
    for (size_t i = 0; i < update.series.size(); ++i) {
        ScaleSamples(sampleAt<int16_t>(FDataAI.BufferPos[i]), FDataAI.BufferInc[i], size_t(n0),
                     c.FCorrGain[i], c.FCorrOffset[i], FSpectrumSamples.data());
        auto& amplitudes = update.series[i];
        amplitudes.resize(size_t(FSpectrum->LineCount()));
        const auto peak =
            FSpectrum->Compute(FSpectrumSamples.data(), options.WindowFunction, FSampleRate,
                               amplitudes.data(), FSpectrumFrequencies.data());
        // Only the selected channel sets the peak. When no peak is found, the one from an earlier
        // pass stays.
        if (int(i) == options.CurFFTIndex && peak) FPeak = *peak;
    }
    update.peakFrequency = formatFloatPattern(QStringLiteral("0.###### Hz"), FPeak.Frequency);
    update.peakAmplitude = formatFloatPattern(QStringLiteral("0.###### V"), FPeak.Amplitude);
}

bool TReadThread::Pass() {
    const TAcqContext& c = *FContext;
    const TRunOptions options = FSink.options();
    bool ok;
    // The three read calls fill the same position arrays; the skip form also fills the ring's
    // absolute start and end.
    if (FSkipMode) {
        auto ai = FDataAI.dsaAdvRecord(), ctr = FDataCTR.dsaAdvRecord(),
             di = FDataDI.dsaAdvRecord();
        ok = QlSyncGetDataEx1(Group(), &ai, &ctr, &di);
    } else if (isDsa()) {
        auto ai = FDataAI.dsaRecord(), ctr = FDataCTR.dsaRecord(), di = FDataDI.dsaRecord();
        ok = QlSyncGetDataExDsa(Group(), &ai, &ctr, &di);
    } else {
        auto ai = FDataAI.daqRecord(), ctr = FDataCTR.daqRecord(), di = FDataDI.daqRecord();
        ok = QlSyncGetDataExDaq(Group(), &ai, &ctr, &di);
    }
    if (!ok) return ReadFailed();

    // A kind whose first element reports no block: nothing to show yet.
    const std::pair<int32_t, const TReadPositions*> kinds[] = {{c.FChannelCountAI, &FDataAI},
                                                               {c.FChannelCountCTR, &FDataCTR},
                                                               {c.FChannelCountDI, &FDataDI}};
    for (const auto& [count, data] : kinds) {
        // A configured kind whose first channel reports no block means nothing is ready. The
        // thread sleeps 1 ms, blinks without overflow and keeps looping without posting.
        if (count > 0 && !data->ReadBlock.empty() && data->ReadBlock[0] <= 0) {
            QThread::msleep(1);
            Blink(false);
            return true;
        }
    }
    // Counted only for a block that was really read.
    if (SnapshotUsedUp(options.Snapshot)) return false;

    const int64_t t1 = counterNow();
    const int n = DisplayCount(options);
    LocateColumns();
    TPassUpdate update;
    if (options.Graph) FBuilder.Feed(update, options, n, *this);
    if (options.RawData || options.SaveFile) RawLines(update, options, n);
    if (!isDsa()) {
        // Data-acquisition only: the time spent locating columns and building the chart and raw
        // lines, in seconds.
        const double seconds = double(counterNow() - t1) / double(FFreqFactor);
        update.passTime = QString::number(seconds, 'g', 15);
    }
    Post(std::move(update));
    Blink(false);

    if (!isDsa()) {
        // Data-acquisition loop delay in milliseconds; a value of 0 or less means no pause.
        const int32_t delay = StrToInt(options.LoopDelayText);
        if (delay > 0) QThread::msleep(ulong(delay));
    }
    return true;
}

TReadThread::TAnalogCursor TReadThread::AnalogCursor(size_t i) const {
    const bool packed = FContext->packed(i);
    // The step is in bytes: BufferInc samples of 2 bytes when packed, or 4 otherwise, so an
    // increment of 8 on an unpacked channel gives 32.
    return {intptr_t(FDataAI.BufferPos[i]),
            intptr_t(FDataAI.BufferInc[i]) * (packed ? 2 : 4),
            intptr_t(FDataAI.AbsStart[i]),
            intptr_t(FDataAI.AbsEnd[i]),
            packed,
            FSkipMode && !packed};
}

int32_t TReadThread::TAnalogCursor::raw() const {
    return packed ? *sampleAt<int16_t>(int32_t(p)) : *sampleAt<int32_t>(int32_t(p));
}

// In a wrapping cursor, an address equal to end is still read; only one past it returns to start.
void TReadThread::TAnalogCursor::next() {
    p += step;
    if (wraps && p > end) p = start;
}

double TReadThread::AnalogValue(size_t i, int32_t raw) const {
    // The same formula as ScaleSamples. Gain 0.001, raw 1000 and offset -24 give 0.976.
    return double(FContext->FCorrGain[i]) * (double(raw) + double(FContext->FCorrOffset[i]));
}

void TReadThread::FeedAnalog(TPassUpdate& update, int n) {
    const TAcqContext& c = *FContext;
    update.series.resize(size_t(c.FChannelCountAI));
    for (size_t i = 0; i < update.series.size(); ++i) {
        auto& ys = update.series[i];
        ys.resize(size_t(n));
        const bool packed = c.packed(i);
        // Only the wrapping case needs the per-sample cursor. The others have contiguous strided
        // blocks and use the bulk scaler with the matching sample width.
        if (FSkipMode && !packed) { // the ring may wrap inside the block
            TAnalogCursor cursor = AnalogCursor(i);
            for (int j = 0; j < n; ++j, cursor.next())
                ys[size_t(j)] = AnalogValue(i, cursor.raw());
        } else if (packed) {
            ScaleSamples(sampleAt<int16_t>(FDataAI.BufferPos[i]), FDataAI.BufferInc[i], size_t(n),
                         c.FCorrGain[i], c.FCorrOffset[i], ys.data());
        } else {
            ScaleSamples(sampleAt<int32_t>(FDataAI.BufferPos[i]), FDataAI.BufferInc[i], size_t(n),
                         c.FCorrGain[i], c.FCorrOffset[i], ys.data());
        }
    }
}

int32_t TReadThread::CounterShown(size_t column, int n) const {
    // A span too short for a row shows 0.
    return n > 0 ? counters[column][intptr_t(FDataCTR.ReadBlock[column]) * (n - 1)] : 0;
}

void TReadThread::LocateColumns() {
    // A column the read left without a place (the board delivers fewer columns than
    // configured) reads as zeros rather than from address 0.
    static constexpr int32_t kNoColumn = 0;
    // Counter columns follow the active counter count, not the count used for the position arrays'
    // room.
    counters.resize(size_t(std::max(FContext->FActiveChannelsCNT, 0)));
    for (size_t c = 0; c < counters.size(); ++c)
        counters[c] =
            FDataCTR.BufferPos[c]
                ? TColumn<int32_t>{sampleAt<int32_t>(FDataCTR.BufferPos[c]), FDataCTR.BufferInc[c]}
                : TColumn<int32_t>{&kNoColumn, 0};
    digital.resize(size_t(std::max(FContext->FChannelCountDI, 0)));
    for (size_t k = 0; k < digital.size(); ++k)
        digital[k] = {sampleAt<uint32_t>(FDataDI.BufferPos[k]), FDataDI.BufferInc[k]};
}

void TReadThread::RawLines(TPassUpdate& update, const TRunOptions& options, int n) {
    const bool dsa = isDsa();
    update.clearMemo = options.ClearList;
    const size_t nAI = size_t(std::max(FContext->FChannelCountAI, 0));
    // Averaging applies only to the dynamic-signal program.
    const bool average = dsa && options.Average;
    const bool capture = FCapture && options.SaveFile;
    std::vector<int32_t> channelNumbers;
    if (average) {
        // Sums restart every pass, so the averages cover one block.
        std::fill(FAverages.begin(), FAverages.end(), 0);
        for (size_t i = 0; i < nAI; ++i)
            channelNumbers.push_back(QlSyncGetChannelNo(Group(), uint32_t(i)));
    }
    std::vector<TAnalogCursor> cursors;
    // One cursor per channel, advanced once per row, so row j reads each channel's j-th sample.
    for (size_t i = 0; i < nAI; ++i)
        cursors.push_back(AnalogCursor(i));
    // Scaled values use the locale's decimal point.
    const QString separator = QLocale().decimalPoint();
    if (options.RawData && !average) update.memoLines.reserve(n);
    TRawLine line;
    for (int j = 0; j < n; ++j) {
        line.clear();
        for (size_t i = 0; i < nAI; ++i) {
            // The dynamic-signal lines leave packed channels out.
            if (dsa && FContext->packed(i)) continue;
            const int32_t raw = cursors[i].raw();
            cursors[i].next();
            if (average) {
                FAverages[i] += AnalogValue(i, raw);
            } else if (options.Binary) {
                // Dynamic-signal samples print as 8 hex digits of the 32-bit value.
                // Data-acquisition samples print as 4 digits of the low 16 bits, so raw -1 prints
                // FFFF.
                line.appendHex(dsa ? uint32_t(raw) : uint32_t(uint16_t(raw)), dsa ? 8 : 4);
            } else {
                line.appendScaled(AnalogValue(i, raw), separator);
                line.append(u"  ");
            }
        }
        // The dynamic-signal lines carry analog columns only.
        if (!dsa) FBuilder.AppendCounterDigital(line, j, options.Binary, *this);
        if (average) {
            // The memo shows the running averages of the block, one line per channel; only
            // the file keeps those of the rows before the last.
            if (j + 1 < n && !capture) continue;
            QStringList lines;
            for (size_t i = 0; i < nAI; ++i)
                lines << QString::asprintf("CH_%d : %2.5f", channelNumbers[i], FAverages[i] / n);
            if (capture)
                FCapture->writeLine(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
            if (options.RawData) {
                // The memo is replaced rather than appended, leaving the latest averages only.
                update.clearMemo = true;
                update.memoLines = lines;
            }
            continue;
        }
        if (options.RawData) update.memoLines << line.toString();
        // The file gets every row even when only the memo is off.
        if (capture) FCapture->writeLine(line.text());
    }
}
