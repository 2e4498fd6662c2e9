#pragma once

// What the configuration builds for a run. The window owns the context it configures; a run
// gets its own immutable copy at Start, so nothing the window does meanwhile reaches it.

#include "acquisition/ChannelTables.h"
#include "board/Program.h"

#include <cstdint>
#include <vector>

struct TAcqContext {
    Program program = Program::Daq;
    int32_t SyncBoardNo = -1; // the group: its leading board
    int32_t BoardCount = 0;   // boards listed; the copying read takes an element per board
    int32_t FChannelCountAI = 0;
    int32_t FChannelCountCTR = 0;
    int32_t FChannelCountDI = 0;
    std::vector<TFreqMeasure> FFreqMeasures; // the meters as configured, before any step
    std::vector<float> FCorrGain;            // per analog channel: value per count
    std::vector<int32_t> FCorrOffset;        // per analog channel, added to the raw count
    std::vector<int32_t> FCorrRange;         // dynamic-signal program
    std::vector<bool> FCorrPacked;           // dynamic-signal program: samples arrive as 16 bits
    std::vector<int32_t> FCNTDataVec; // counter data columns: channel numbers, sub-counters twice
    int32_t FActiveChannelsCNT = 0;
    int32_t FNoOfAISkip = 0; // dynamic-signal program

    bool isDsa() const { return program == Program::Dsa; }
    // Whether analog channel i arrives as 16-bit samples.
    bool packed(size_t i) const { return !isDsa() || (i < FCorrPacked.size() && FCorrPacked[i]); }
};
