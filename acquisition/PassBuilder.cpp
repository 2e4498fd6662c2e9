/*
 * Turns the columns of one pass, wherever a TPassSource says they lie, into the TPassUpdate of the
 * active page. Counter sums and frequency meters persist in FTotals from pass to pass, and each
 * page that changes them hands out a copy. Counter columns map to grid rows through FCNTDataVec: a
 * column repeating its predecessor's channel is that counter's sub-counter. The context is held by
 * reference and must outlive the builder.
 */
#include "acquisition/PassBuilder.h"

#include "acquisition/BitsToText.h"
#include "acquisition/RawData.h"
#include "platform/NumberFormat.h"

TPassBuilder::TPassBuilder(const TAcqContext& context) : FContext(context) {
    const auto counters = size_t(std::max(context.FChannelCountCTR, 0));
    FTotals.FSumCTR.assign(counters, 0);
    FTotals.FSumSubCTR.assign(counters, 0);
    // The meters are copied so their state advances here while the context stays as configured.
    FTotals.FFreqMeasures = context.FFreqMeasures;
}

void TPassBuilder::Feed(TPassUpdate& update, const TRunOptions& options, int n,
                        TPassSource& source) {
    switch (options.ActivePage) {
    case PageAnalog:
        update.page = PageAnalog;
        source.FeedAnalog(update, n);
        break;
    case PageCounter:
        FeedCounter(update, n, source);
        break;
    case PageFrequency:
        // The source may take fewer meter steps than the page has points.
        FeedFrequency(update, source.FrequencySteps(n), source.counters);
        break;
    case PageDI:
        FeedDigital(update, source.digital);
        break;
    case PageFFT:
        source.FeedSpectrum(update, options);
        break;
    default:
        break;
    }
}

void TPassBuilder::FeedCounter(TPassUpdate& update, int n, const TPassSource& source) {
    update.page = PageCounter;
    const TCounterColumns& columns = source.counters;
    int r = -1;
    int32_t previous = -1;
    // For example, FCNTDataVec {4, 4, 7}: column 0 fills row 1, cell 1 and series 0; column 1
    // repeats 4, so it fills row 1, cell 2; column 2 fills row 2 and series 1. Only main columns
    // get a series.
    for (size_t c = 0; c < columns.size(); ++c) {
        const int32_t v = source.CounterShown(c, n);
        if (FContext.FCNTDataVec[c] == previous) {
            if (r >= 0) {
                FTotals.FSumSubCTR[size_t(r)] = v;
                update.cells[{TGrid::Counter, r + 1, 2}] = QString::number(v);
            }
        } else {
            ++r;
            FTotals.FSumCTR[size_t(r)] = v;
            update.cells[{TGrid::Counter, r + 1, 1}] = QString::number(v);
            std::vector<double> ys(static_cast<size_t>(n));
            for (int j = 0; j < n; ++j)
                ys[size_t(j)] = columns[c][j];
            update.series.resize(size_t(r) + 1);
            update.series[size_t(r)] = std::move(ys);
        }
        previous = FContext.FCNTDataVec[c];
    }
    update.hasTotals = true;
    // The window receives a snapshot of the totals as they stand after this pass.
    update.totals = FTotals;
}

void TPassBuilder::FeedFrequency(TPassUpdate& update, int steps, const TCounterColumns& columns) {
    update.page = PageFrequency;
    auto& meters = FTotals.FFreqMeasures;
    update.series.resize(meters.size());
    for (size_t e = 0; e < meters.size(); ++e) {
        TFreqMeasure& m = meters[e];
        const TColumn<int32_t>& ticks = columns[size_t(m.TickColumn)];
        const TColumn<int32_t>& events = columns[size_t(m.EventColumn)];
        auto& ys = update.series[e];
        ys.resize(size_t(steps));
        for (int j = 0; j < steps; ++j) {
            // Each point advances the meter one step, and the cell shows the frequency after the
            // last step.
            FreqStep(m, ticks[j], events[j]);
            ys[size_t(j)] = m.FrequencyHz;
        }
        update.cells[{TGrid::Frequency, int(e) + 1, 1}] =
            formatFloatPattern(QStringLiteral("0.##########"), m.FrequencyHz);
    }
    update.hasTotals = true;
    update.totals = FTotals;
}

void TPassBuilder::FeedDigital(TPassUpdate& update, const TDigitalColumns& columns) const {
    for (size_t k = 0; k < columns.size(); ++k)
        if (columns[k].first)
            update.cells[{TGrid::DI, int(k) + 1, 1}] = BitsToText(columns[k][0], 32, 4);
}

void TPassBuilder::AppendCounterDigital(TRawLine& line, int j, bool binary,
                                        const TPassSource& source) const {
    const auto& dataVec = FContext.FCNTDataVec;
    const size_t columns = source.counters.size();
    for (size_t c = 0; c < columns; ++c) {
        const bool sub = c > 0 && dataVec[c] == dataVec[c - 1];
        // With {4, 4, 7}, column 0 has its sub-counter next, so it gets no TAB; column 1 gets
        // brackets and a TAB.
        const bool subFollows = c + 1 < columns && dataVec[c + 1] == dataVec[c];
        line.appendCounter(source.counters[c][j], binary, sub, subFollows);
    }
    for (const TColumn<uint32_t>& column : source.digital)
        if (column.first) line.appendDigital(column[j], binary);
}
