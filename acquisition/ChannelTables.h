#pragma once

// The per-channel tables of the current board: the channel dialog fills them from the
// library and edits them, the configuration and the reading threads read them. Each
// program keeps its own record forms; the accessors give the fields both use.

#include "board/Program.h"
#include "board/Records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TChannelTables {
    std::vector<daq::TChannelEntryAI> AIDaq;
    std::vector<dsa::TChannelEntryAI> AIDsa;
    std::vector<daq::TChannelEntryCTR> CTRDaq;
    std::vector<dsa::TChannelEntryCTR> CTRDsa;
    std::vector<daq::TChannelEntryDI> DIDaq;
    std::vector<dsa::TChannelEntryDI> DIDsa;

    // Makes room for at least this many counter entries.
    void reserveCounters(Program program, size_t count);
    // The set-up record of DI channel ch, the table grown to hold it.
    TQlChannelDI& diRecord(Program program, size_t ch);

    // The counter set-up of channel ch (zero for a channel never read).
    int32_t counterKind(Program program, size_t ch) const;
    int32_t counterTransferMode(Program program, size_t ch) const;
    bool counterSelectSubCTR(Program program, size_t ch) const;
};

// A frequency measured from a pair of counter columns.
struct TFreqMeasure {
    int32_t TickColumn = 0;
    int32_t EventColumn = 0;
    double TickPeriodMs = 0;
    int32_t PrevTicks = 0;
    int32_t PrevEvents = 0;
    int32_t CurTicks = 0;
    int32_t CurEvents = 0;
    double FrequencyHz = 0;
};

// The frequency meters of a group: each odd counter column d whose channel counts time
// (kind 2) beside a channel counting events (kinds 0, 1, 9, 10, 11), with the tick period
// of its timebase. channelNo gives the channel number of a counter column (negative: none).
// False when a time counter has no known timebase; the list is then empty.
bool BuildFreqMeasures(Program program, const TChannelTables& tables, int32_t counterCount,
                       const std::function<int32_t(int32_t column)>& channelNo,
                       std::vector<TFreqMeasure>& measures);

// One step of a frequency measurement from the raw tick and event counts of the step: the
// counts' differences (a count that went down wrapped at 0x7FFFFFFF), and the frequency when
// both moved; otherwise the last frequency stands.
void FreqStep(TFreqMeasure& measure, int32_t ticks, int32_t events);
