/*
 * Runs the acquisition loop on its own thread and turns each read of the board library into a
 * TPassUpdate for the window. run calls StartSequence, then Pass until Pass returns false or an
 * interruption is asked for, and always calls EndSequence afterwards. Each Pass reads one block,
 * fills in the active chart page, the grid cells and the raw or average lines, and hands the copy
 * to the window through Post. The buffer positions live in the window's FDataAI, FDataCTR and
 * FDataDI records, so every step reads and writes window state while the window's own thread
 * applies the updates it was posted.
 */
#include "main/ReadThread.h"

#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "main/BitsToText.h"
#include "main/Scaling.h"
#include "main/fMain.h"
#include "platform/Convert.h"
#include "platform/NumberFormat.h"
#include "platform/Paths.h"

#include <QLocale>
#include <QThread>

#include <chrono>
#include <cmath>

namespace {

// Ticks of the steady clock. Only differences are used: the pass time, and FInitTime as the start
// mark.
int64_t counterNow() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// Ticks per second of the steady clock. With a nanosecond period (1/1000000000) this gives
// 1000000000, so a difference of 2500000 ticks is 0.0025 s.
constexpr int64_t kCounterFrequency =
    std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;

// The 32-bit buffer addresses of the read records, widened with sign extension.
template <class T> const T* sampleAt(int32_t address) {
    // Converting to intptr_t before reinterpreting is what sign-extends the address on a 64-bit
    // build.
    return reinterpret_cast<const T*>(intptr_t(address));
}

// Memo lines that may wait for the window before the thread holds back.
constexpr int kMaxPendingMemoLines = 200000;

} // namespace

TAcqThread::TAcqThread(TfrmMain& window) : w(window) {
    setObjectName(QStringLiteral("read-loop"));
}

// The thread must not outlive the window it reads from, so destruction blocks until run has
// returned.
TAcqThread::~TAcqThread() {
    requestInterruption();
    wait();
}

// Only the first error is kept: if the loop threw, an error from EndSequence is dropped. Either
// one is shown after the sequence has ended, so the board is stopped before the user sees it.
void TAcqThread::run() {
    QString error;
    try {
        StartSequence();
        while (!isInterruptionRequested() && Pass()) {
        }
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // EndSequence runs even when StartSequence or a pass threw, so the running state is always
    // cleared.
    try {
        EndSequence();
    } catch (const std::exception& e) {
        if (error.isEmpty()) error = QString::fromLocal8Bit(e.what());
    }
    if (!error.isEmpty()) w.ShowThreadError(error);
}

void TAcqThread::ConfigureOnWindow() {
    std::string failure;
    // Configuration touches widgets, so it runs on the window's thread. BlockingQueuedConnection
    // waits until it has finished, which keeps the reference to failure valid. The exception is
    // caught there and thrown again here as a BoardError.
    QMetaObject::invokeMethod(
        &w,
        [this, &failure] {
            try {
                w.btnConfigClick();
            } catch (const std::exception& e) {
                failure = e.what();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!failure.empty()) throw BoardError(failure);
}

void TAcqThread::StartSequence() {
    if (w.ConfigBeforeStart()) ConfigureOnWindow();
    PrepareRun();

    // Posted before the run starts, so the points and lines of an earlier run never mix with the
    // new ones.
    TPassUpdate clear;
    clear.clearMemo = true;
    clear.clearCharts = true;
    Post(std::move(clear));
    const TRunOptions options = w.RunOptions();
    if (options.SaveFile) {
        // A rate text that is not a number gives 0, and "1000.9" gives 1000.
        const auto rate = int32_t(std::trunc(StrToFloatDef(options.SamplingRateText, 0)));
        FCapture = std::make_unique<TCaptureFile>(localPath(QStringLiteral(".\\adccap.dat")),
                                                  w.FChannelCountAI, w.FChannelCountCTR, rate,
                                                  StrToIntDef(options.ScanSizeText, 0));
    }
    w.SetRunning(true);
    FScanSize = StrToInt(options.ScanSizeText);
    FSnapshot = StrToInt(options.SnapshotText);
    std::fill(w.FSumCTR.begin(), w.FSumCTR.end(), 0);
    std::fill(w.FSumSubCTR.begin(), w.FSumSubCTR.end(), 0);
    // Pass divides tick differences by this value to get seconds.
    FFreqFactor = kCounterFrequency;
    // The sync start comes last, after the sums are zeroed and the capture file is open, so the
    // first pass finds everything ready.
    w.Check(QlSyncStart(uint32_t(w.SyncBoardNo)));
    FStarted = true;
    FInitTime = counterNow();
}

void TAcqThread::EndSequence() {
    // Cleared before the capture file is closed and the board is stopped. Only the dynamic-signal
    // program stops the sync here; the data-acquisition program stops it in SnapshotUsedUp.
    FStarted = false;
    FCapture.reset();
    w.SetRunning(false);
    if (w.isDsa()) w.Check(QlSyncStop(uint32_t(w.SyncBoardNo)));
}

int TAcqThread::DisplayCount(const TRunOptions& options) const {
    int n = FScanSize;
    // The count is cut to the chart span only when nothing is saved. For example a scan size of
    // 1000 with a span of 200.4 shows 200 points, while saving keeps all 1000. A negative count
    // becomes 0.
    if (!options.SaveFile && n > options.ChartSpan) n = int(std::nearbyint(options.ChartSpan));
    return std::max(n, 0);
}

bool TAcqThread::SnapshotUsedUp(bool snapshot) {
    // FSnapshot counts the passes still allowed. With FSnapshot = 2 the first two passes go on (1,
    // then 0), and the third drops it to -1 and ends the run.
    if (!snapshot || --FSnapshot >= 0) return false;
    if (!w.isDsa()) w.Check(QlSyncStop(uint32_t(w.SyncBoardNo)));
    return true;
}

void TAcqThread::FailureDump(TPassUpdate& update) {
    const auto board = uint32_t(w.SyncBoardNo);
    const auto read = [&](uint32_t offset) {
        return w.isDsa() ? QlReadDwordEx(board, 0, offset) : QlReadDword(board, 0, offset);
    };
    // Register 0x10 of the sync board holds the base of a four-dword block. A base of 0 adds no
    // lines.
    const uint32_t base = read(0x10);
    if (base == 0) return;
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t offset = base + 4 * k;
        // Each line shows the offset as at least 4 uppercase hex digits and the value as 8, for
        // example base 0x40 gives offsets 0040, 0044, 0048 and 004C.
        update.memoLines
            << QStringLiteral("0x%1: 0x%2")
                   .arg(QString::number(offset, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                   .arg(IntToHex(read(offset), 8));
    }
}

bool TAcqThread::ReadFailed() {
    TPassUpdate dump;
    FailureDump(dump);
    Post(std::move(dump));
    // The dump is posted and the overflow blink shown before w.Check reports the failure.
    Blink(true);
    w.Check(false);
    return false;
}

void TAcqThread::Post(TPassUpdate&& update) {
    // PostPass returns the number of memo lines not yet shown. Above kMaxPendingMemoLines the
    // thread polls every millisecond until the window catches up. It also stops waiting when an
    // interruption is asked for, so Stop is not held up.
    const int pending = w.PostPass(std::move(update));
    // The memo must not fall ever further behind: wait for the window to catch up.
    for (int queued = pending; queued > kMaxPendingMemoLines && !isInterruptionRequested();
         queued = w.PendingMemoLines())
        QThread::msleep(1);
}

void TAcqThread::Blink(bool overflow) {
    w.DoProcess(overflow);
}

void TReadThread::PrepareRun() {
    const auto board = uint32_t(w.SyncBoardNo);
    if (!w.isDsa()) {
        uint32_t numerator = 0, divisor = 0;
        w.Check(QlGetParam(board, 257, &numerator));
        w.Check(QlGetParam(board, 259, &divisor));
        // Parameters 257 and 259 give the sample rate as a fraction. A divisor of 0 leaves the
        // rate at 0 instead of dividing by zero.
        FSampleRate = divisor ? float(double(numerator) / divisor) : 0.0f;
    }
    // Skip mode reads through QlSyncGetDataEx1 and lets 32-bit channels wrap inside their ring. It
    // needs the dynamic-signal program, the option, and at least one skip.
    FSkipMode = w.isDsa() && w.RunOptions().UseAISkip && w.FNoOfAISkip > 0;
    FAverages.assign(size_t(w.FChannelCountAI), 0);
    // Dropped so that FeedSpectrum builds a new one for this run; the peak of the last run is not
    // shown either.
    FSpectrum.reset();
    FPeak = {};
}

void TReadThread::FeedSpectrum(TPassUpdate& update, const TRunOptions& options) {
    const int n0 = FScanSize;
    // Rebuilt only when the scan size changes, because the sample and frequency buffers are sized
    // by it.
    if (!FSpectrum || FSpectrum->Size() != n0) {
        FSpectrum = std::make_unique<TSpectrum>(n0);
        FSpectrumSamples.resize(size_t(n0));
        FSpectrumFrequencies.resize(size_t(FSpectrum->LineCount()));
    }
    const TReadPositions& d = w.FDataAI;
    update.page = TfrmMain::PageFFT;
    // Spacing of the spectrum lines: a rate of 1000 with 500 samples gives 2 Hz per line. A scan
    // size of 0 falls back to a step of 1.
    update.xStep = n0 ? double(FSampleRate) / n0 : 1;
    update.series.resize(size_t(w.FChannelCountAI));
    for (size_t i = 0; i < update.series.size(); ++i) {
        ScaleSamples(sampleAt<int16_t>(d.BufferPos[i]), d.BufferInc[i], size_t(n0), w.FCorrGain[i],
                     w.FCorrOffset[i], FSpectrumSamples.data());
        auto& amplitudes = update.series[i];
        amplitudes.resize(size_t(FSpectrum->LineCount()));
        const auto peak =
            FSpectrum->Compute(FSpectrumSamples.data(), options.WindowFunction, FSampleRate,
                               amplitudes.data(), FSpectrumFrequencies.data());
        // The reported peak comes only from the selected channel. If it yields no peak, FPeak
        // keeps the value from an earlier pass.
        if (int(i) == options.CurFFTIndex && peak) FPeak = *peak;
    }
    update.peakFrequency = formatFloatPattern(QStringLiteral("0.###### Hz"), FPeak.Frequency);
    update.peakAmplitude = formatFloatPattern(QStringLiteral("0.###### V"), FPeak.Amplitude);
}

bool TReadThread::Pass() {
    const auto board = uint32_t(w.SyncBoardNo);
    const TRunOptions options = w.RunOptions();
    bool ok;
    // Skip mode comes first, because it also implies the dynamic-signal program.
    if (FSkipMode) {
        auto ai = w.FDataAI.dsaAdvRecord(), ctr = w.FDataCTR.dsaAdvRecord(),
             di = w.FDataDI.dsaAdvRecord();
        ok = QlSyncGetDataEx1(board, &ai, &ctr, &di);
    } else if (w.isDsa()) {
        auto ai = w.FDataAI.dsaRecord(), ctr = w.FDataCTR.dsaRecord(), di = w.FDataDI.dsaRecord();
        ok = QlSyncGetDataExDsa(board, &ai, &ctr, &di);
    } else {
        auto ai = w.FDataAI.daqRecord(), ctr = w.FDataCTR.daqRecord(), di = w.FDataDI.daqRecord();
        ok = QlSyncGetDataExDaq(board, &ai, &ctr, &di);
    }
    // A failed read ends the loop through ReadFailed.
    if (!ok) return ReadFailed();

    // A kind whose first element reports no block: nothing to show yet.
    const std::pair<int32_t, const TReadPositions*> kinds[] = {{w.FChannelCountAI, &w.FDataAI},
                                                               {w.FChannelCountCTR, &w.FDataCTR},
                                                               {w.FChannelCountDI, &w.FDataDI}};
    for (const auto& [count, data] : kinds) {
        // Only kinds that have channels are checked. The thread sleeps 1 ms and returns true, so
        // the loop polls again without building an update.
        if (count > 0 && !data->ReadBlock.empty() && data->ReadBlock[0] <= 0) {
            QThread::msleep(1);
            Blink(false);
            return true;
        }
    }
    // Checked only after a block with data, so a pass that found nothing does not use up a
    // snapshot.
    if (SnapshotUsedUp(options.Snapshot)) return false;

    // Pass time measures only the building of the update, not the read above.
    const int64_t t1 = counterNow();
    const int n = DisplayCount(options);
    const TCounterColumns counters = CounterColumns();
    const TDigitalColumns digital = DigitalColumns();
    TPassUpdate update;
    if (options.Graph) {
        switch (options.ActivePage) {
        case TfrmMain::PageAnalog:
            FeedAnalog(update, n, FSkipMode);
            break;
        case TfrmMain::PageCounter: {
            // The counter grid shows the element at ReadBlock[c] * (n - 1) of each column: with
            // ReadBlock 4 and n = 3 that is element 8.
            std::vector<int32_t> shown(counters.size());
            if (n > 0) // a span too short for a row shows 0
                for (size_t c = 0; c < counters.size(); ++c)
                    shown[c] = counters[c][intptr_t(w.FDataCTR.ReadBlock[c]) * (n - 1)];
            FeedCounter(update, n, counters, shown);
            break;
        }
        case TfrmMain::PageFrequency:
            FeedFrequency(update, n, counters);
            break;
        case TfrmMain::PageDI:
            FeedDigital(update, digital);
            break;
        case TfrmMain::PageFFT:
            if (!w.isDsa()) FeedSpectrum(update, options);
            break;
        default:
            break;
        }
    }
    if (options.RawData || options.SaveFile)
        RawLines(update, options, n, FSkipMode, counters, digital);
    if (!w.isDsa()) {
        // Written as seconds with 15 significant digits.
        const double seconds = double(counterNow() - t1) / double(FFreqFactor);
        update.passTime = QString::number(seconds, 'g', 15);
    }
    Post(std::move(update));
    Blink(false);

    if (!w.isDsa()) {
        // The pause between passes applies only to the data-acquisition program; a delay of 0 or
        // less adds none.
        const int32_t delay = StrToInt(options.LoopDelayText);
        if (delay > 0) QThread::msleep(ulong(delay));
    }
    return true;
}

TReadThread::TAnalogCursor TReadThread::AnalogCursor(size_t i, bool skip) const {
    const TReadPositions& d = w.FDataAI;
    // Data-acquisition channels are always 16-bit. Dynamic-signal channels are 16-bit only when
    // FCorrPacked marks them.
    const bool packed = !w.isDsa() || (i < w.FCorrPacked.size() && w.FCorrPacked[i]);
    // The step is in bytes: BufferInc samples of 2 or 4 bytes. Wrapping applies only in skip mode
    // to 32-bit channels.
    return {intptr_t(d.BufferPos[i]),
            intptr_t(d.BufferInc[i]) * (packed ? 2 : 4),
            intptr_t(d.AbsStart[i]),
            intptr_t(d.AbsEnd[i]),
            packed,
            skip && !packed};
}

int32_t TReadThread::TAnalogCursor::raw() const {
    return packed ? *sampleAt<int16_t>(int32_t(p)) : *sampleAt<int32_t>(int32_t(p));
}

void TReadThread::TAnalogCursor::next() {
    // A cursor moved past the end of the ring goes back to its start, and only when wraps is set.
    p += step;
    if (wraps && p > end) p = start;
}

double TReadThread::AnalogValue(size_t i, int32_t raw) const {
    // The offset is added to the raw value before the gain: with gain 0.001, raw 1000 and offset
    // -24 the value is 0.976.
    return double(w.FCorrGain[i]) * (double(raw) + double(w.FCorrOffset[i]));
}

void TReadThread::FeedAnalog(TPassUpdate& update, int n, bool skip) const {
    const TReadPositions& d = w.FDataAI;
    update.page = TfrmMain::PageAnalog;
    update.series.resize(size_t(w.FChannelCountAI));
    for (size_t i = 0; i < update.series.size(); ++i) {
        auto& ys = update.series[i];
        ys.resize(size_t(n));
        const bool packed = !w.isDsa() || (i < w.FCorrPacked.size() && w.FCorrPacked[i]);
        // Only this path steps a cursor sample by sample. The other two scale a linear block of
        // 16-bit or 32-bit samples.
        if (skip && !packed) { // the ring may wrap inside the block
            TAnalogCursor cursor = AnalogCursor(i, skip);
            for (int j = 0; j < n; ++j, cursor.next())
                ys[size_t(j)] = AnalogValue(i, cursor.raw());
        } else if (packed) {
            ScaleSamples(sampleAt<int16_t>(d.BufferPos[i]), d.BufferInc[i], size_t(n),
                         w.FCorrGain[i], w.FCorrOffset[i], ys.data());
        } else {
            ScaleSamples(sampleAt<int32_t>(d.BufferPos[i]), d.BufferInc[i], size_t(n),
                         w.FCorrGain[i], w.FCorrOffset[i], ys.data());
        }
    }
}

TCounterColumns TReadThread::CounterColumns() const {
    const TReadPositions& d = w.FDataCTR;
    // Sized by the active counter channels, while the grid rows come from FCNTDataVec in
    // FeedCounter.
    TCounterColumns columns(size_t(w.FActiveChannelsCNT));
    for (size_t c = 0; c < columns.size(); ++c)
        columns[c] = {sampleAt<int32_t>(d.BufferPos[c]), d.BufferInc[c]};
    return columns;
}

TDigitalColumns TReadThread::DigitalColumns() const {
    const TReadPositions& d = w.FDataDI;
    TDigitalColumns columns(size_t(w.FChannelCountDI));
    for (size_t k = 0; k < columns.size(); ++k)
        columns[k] = {sampleAt<uint32_t>(d.BufferPos[k]), d.BufferInc[k]};
    return columns;
}

void TAcqThread::FeedCounter(TPassUpdate& update, int n, const TCounterColumns& columns,
                             const std::vector<int32_t>& shown) const {
    update.page = TfrmMain::PageCounter;
    // Columns with equal consecutive FCNTDataVec values share a row: the first fills column 1, and
    // a following one fills column 2. With {5,5,7}, columns 0 and 1 fill row 1 and column 2 fills
    // row 2, giving two series. A first value of -1 equals the start value and is skipped.
    int r = -1;
    int32_t previous = -1;
    for (size_t c = 0; c < columns.size(); ++c) {
        const int32_t v = shown[c];
        if (w.FCNTDataVec[c] == previous) {
            if (r >= 0) {
                w.FSumSubCTR[size_t(r)] = v;
                update.cells[{TGrid::Counter, r + 1, 2}] = QString::number(v);
            }
        } else {
            // Each new row adds one series of n points, taken from the first column of its group.
            ++r;
            w.FSumCTR[size_t(r)] = v;
            update.cells[{TGrid::Counter, r + 1, 1}] = QString::number(v);
            std::vector<double> ys(static_cast<size_t>(n));
            for (int j = 0; j < n; ++j)
                ys[size_t(j)] = columns[c][j];
            update.series.resize(size_t(r) + 1);
            update.series[size_t(r)] = std::move(ys);
        }
        previous = w.FCNTDataVec[c];
    }
}

void TAcqThread::FeedFrequency(TPassUpdate& update, int steps,
                               const TCounterColumns& columns) const {
    update.page = TfrmMain::PageFrequency;
    update.series.resize(w.FFreqMeasures.size());
    for (size_t e = 0; e < w.FFreqMeasures.size(); ++e) {
        TFreqMeasure& m = w.FFreqMeasures[e];
        const TColumn<int32_t>& ticks = columns[size_t(m.TickColumn)];
        const TColumn<int32_t>& events = columns[size_t(m.EventColumn)];
        auto& ys = update.series[e];
        ys.resize(size_t(steps));
        for (int j = 0; j < steps; ++j) {
            // FreqStep updates the state kept in w.FFreqMeasures, so each step and each pass
            // builds on the last one. The cell shows the frequency after the final step.
            FreqStep(m, ticks[j], events[j]);
            ys[size_t(j)] = m.FrequencyHz;
        }
        update.cells[{TGrid::Frequency, int(e) + 1, 1}] =
            formatFloatPattern(QStringLiteral("0.##########"), m.FrequencyHz);
    }
}

void TAcqThread::FeedDigital(TPassUpdate& update, const TDigitalColumns& columns) const {
    // Columns without a buffer pointer are skipped. Each shown cell holds the first sample of its
    // column.
    for (size_t k = 0; k < columns.size(); ++k)
        if (columns[k].first)
            update.cells[{TGrid::DI, int(k) + 1, 1}] = BitsToText(columns[k][0], 32, 4);
}

void TAcqThread::AppendCounterDigital(QString& line, int j, bool binary,
                                      const TCounterColumns& counters,
                                      const TDigitalColumns& digital) const {
    const size_t columns = counters.size();
    for (size_t c = 0; c < columns; ++c) {
        // These flags tell AppendCounter whether a column belongs to the group of the column
        // before it, and whether the next column belongs to its group.
        const bool sub = c > 0 && w.FCNTDataVec[c] == w.FCNTDataVec[c - 1];
        const bool subFollows = c + 1 < columns && w.FCNTDataVec[c + 1] == w.FCNTDataVec[c];
        AppendCounter(line, counters[c][j], binary, sub, subFollows);
    }
    for (const TColumn<uint32_t>& column : digital)
        if (column.first) AppendDigital(line, column[j], binary);
}

void TReadThread::RawLines(TPassUpdate& update, const TRunOptions& options, int n, bool skip,
                           const TCounterColumns& counters, const TDigitalColumns& digital) const {
    const bool dsa = w.isDsa();
    update.clearMemo = options.ClearList;
    const size_t nAI = size_t(w.FChannelCountAI);
    const bool average = dsa && options.Average;
    const bool capture = FCapture && options.SaveFile;
    std::vector<int32_t> channelNumbers;
    if (average) {
        // The averages start again on every pass; the channel numbers are read once per pass for
        // the CH_ labels.
        std::fill(FAverages.begin(), FAverages.end(), 0);
        for (size_t i = 0; i < nAI; ++i)
            channelNumbers.push_back(QlSyncGetChannelNo(uint32_t(w.SyncBoardNo), uint32_t(i)));
    }
    std::vector<TAnalogCursor> cursors;
    for (size_t i = 0; i < nAI; ++i)
        cursors.push_back(AnalogCursor(i, skip));
    // The locale's decimal separator is used for the scaled values.
    const QString separator = QLocale().decimalPoint();
    for (int j = 0; j < n; ++j) {
        QString line;
        for (size_t i = 0; i < nAI; ++i) {
            const bool packed = dsa && i < w.FCorrPacked.size() && w.FCorrPacked[i];
            // A packed channel is skipped before its cursor moves, so its cursor is never
            // advanced.
            if (packed) continue; // the dynamic-signal lines leave packed channels out
            const int32_t raw = cursors[i].raw();
            cursors[i].next();
            if (average) {
                FAverages[i] += AnalogValue(i, raw);
            } else if (options.Binary) {
                // 32-bit dynamic-signal samples are written as 8 hex digits. Data-acquisition
                // samples are cut to 16 bits and written as 4, so a raw value of -1 prints FFFF.
                AppendHex(line, dsa ? uint32_t(raw) : uint32_t(uint16_t(raw)), dsa ? 8 : 4);
            } else {
                AppendScaled(line, AnalogValue(i, raw), separator);
                line += QStringLiteral("  ");
            }
        }
        // The dynamic-signal lines carry analog columns only.
        if (!dsa) AppendCounterDigital(line, j, options.Binary, counters, digital);
        // Each sum is always divided by n, so an earlier row written to the file shows part of the
        // block. With n = 4, the line after row 2 shows the sum of two rows divided by 4.
        if (average) {
            // The memo shows the running averages of the block, one line per channel; only
            // the file keeps those of the rows before the last.
            if (j + 1 < n && !capture) continue;
            QStringList lines;
            for (size_t i = 0; i < nAI; ++i)
                lines << QString::asprintf("CH_%d : %2.5f", channelNumbers[i], FAverages[i] / n);
            line = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
            if (options.RawData) {
                // Each average line set replaces the memo. The memo is cleared, so after the pass
                // it holds only the channel lines of the last row.
                update.clearMemo = true;
                update.memoLines = lines;
            }
        } else if (options.RawData) {
            update.memoLines << line;
        }
        // The capture file gets every line built: raw rows, or the average lines of every row.
        if (capture) FCapture->writeLine(line);
    }
}
