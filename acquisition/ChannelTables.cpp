/*
 * Grows and reads the per-channel record tables and derives frequency meters from pairs of counter
 * columns. BuildFreqMeasures reads counter kinds and transfer modes through the accessors to
 * choose the column pairs, and FreqStep then updates one meter from each step's raw counts.
 */
#include "acquisition/ChannelTables.h"

#include <optional>

namespace {

bool isEventCounting(int32_t kind) {
    return kind == 0 || kind == 1 || kind == 9 || kind == 10 || kind == 11;
}

// Milliseconds per tick of the 80, 40, 20 and 10 MHz counter timebases.
std::optional<double> tickPeriodMs(int32_t transferMode) {
    switch (transferMode) {
    case 0:
        return 0.0000125;
    case 1:
        return 0.000025;
    case 2:
        return 0.00005;
    case 3:
        return 0.0001;
    default:
        return std::nullopt;
    }
}

} // namespace

// Only grows a table and never shrinks it, so records already read survive.
void TChannelTables::reserveCounters(Program program, size_t count) {
    if (program == Program::Daq) {
        if (CTRDaq.size() < count) CTRDaq.resize(count);
    } else if (CTRDsa.size() < count) {
        CTRDsa.resize(count);
    }
}

// The returned reference points into the vector; a later resize of the same table can invalidate
// it.
TQlChannelDI& TChannelTables::diRecord(Program program, size_t ch) {
    if (program == Program::Daq) {
        if (DIDaq.size() <= ch) DIDaq.resize(ch + 1);
        return DIDaq[ch].ChannelDI;
    }
    if (DIDsa.size() <= ch) DIDsa.resize(ch + 1);
    return DIDsa[ch].ChannelDI;
}

int32_t TChannelTables::counterKind(Program program, size_t ch) const {
    // Out-of-range channels give 0, which isEventCounting counts as an event counter.
    if (program == Program::Daq) return ch < CTRDaq.size() ? CTRDaq[ch].ChannelCTR.Kind : 0;
    return ch < CTRDsa.size() ? CTRDsa[ch].ChannelCTR.Kind : 0;
}

int32_t TChannelTables::counterTransferMode(Program program, size_t ch) const {
    if (program == Program::Daq) return ch < CTRDaq.size() ? CTRDaq[ch].ChannelCTR.TransferMode : 0;
    return ch < CTRDsa.size() ? CTRDsa[ch].ChannelCTR.TransferMode : 0;
}

bool TChannelTables::counterSelectSubCTR(Program program, size_t ch) const {
    // The data-acquisition record keeps this flag in PropSuperCTR, while the dynamic-signal record
    // keeps it in ChannelCTR.
    if (program == Program::Daq)
        return ch < CTRDaq.size() && CTRDaq[ch].PropSuperCTR.SelectSubCTR != 0;
    return ch < CTRDsa.size() && CTRDsa[ch].ChannelCTR.SelectSubCTR != 0;
}

bool BuildFreqMeasures(Program program, const TChannelTables& tables, int32_t counterCount,
                       const std::function<int32_t(int32_t column)>& channelNo,
                       std::vector<TFreqMeasure>& measures) {
    measures.clear();
    // Only odd columns are tested, with the event column taken as d - 1. Requiring ch >= 1 keeps
    // ch - 1 a valid channel index.
    for (int32_t d = 1; d < counterCount; d += 2) {
        const int32_t ch = channelNo(d);
        if (ch < 1 || tables.counterKind(program, size_t(ch)) != 2 ||
            !isEventCounting(tables.counterKind(program, size_t(ch - 1))))
            continue;
        const auto period = tickPeriodMs(tables.counterTransferMode(program, size_t(ch)));
        if (!period) {
            measures.clear();
            return false;
        }
        TFreqMeasure m;
        m.TickColumn = d;
        m.EventColumn = d - 1;
        m.TickPeriodMs = *period;
        measures.push_back(m);
    }
    return true;
}

namespace {

int64_t countDifference(int32_t previous, int32_t current) {
    // A drop counts as one wrap: previous 0x7FFFFFF0 and current 5 give 15 + 5 = 20.
    return current < previous ? (int64_t(0x7FFFFFFF) - previous) + current
                              : int64_t(current) - previous;
}

} // namespace

// The Prev fields start at 0, so the first step measures against zero counts. Example: dT = 8000
// at 0.0000125 ms and dE = 100 give 80 ticks per event, 0.001 ms, so 1,000,000 Hz.
void FreqStep(TFreqMeasure& m, int32_t ticks, int32_t events) {
    m.PrevTicks = m.CurTicks;
    m.CurTicks = ticks;
    m.PrevEvents = m.CurEvents;
    m.CurEvents = events;
    const int64_t dT = countDifference(m.PrevTicks, m.CurTicks);
    const int64_t dE = countDifference(m.PrevEvents, m.CurEvents);
    if (dT != 0 && dE != 0) m.FrequencyHz = 1000.0 / ((double(dT) / double(dE)) * m.TickPeriodMs);
}
