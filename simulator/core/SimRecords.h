#pragma once

// The records a board reports about itself, in each library's layout.

#include "board/Records.h"
#include "simulator/core/SimBoard.h"

#include <array>
#include <cstdint>

namespace sim {

daq::TQlBoardSpecInfoEx daqSpec(const Board& board);
dsa::TQlBoardSpecInfoEx dsaSpec(const Board& board);
TQlBoardPciInfo pciInfo(const BoardDef& def);

// The older QlGetSpecInfo entry: the SpecInfo record up to and including MaxSampleRate,
// the rest of the caller's 52 bytes zero.
inline constexpr size_t kShortSpecBytes = 52;
std::array<uint8_t, kShortSpecBytes> shortSpec(const Board& board);

} // namespace sim
