#pragma once

// The clock signals a board makes from its timebase and can route to a counter's inputs:
// the clock outputs and, on dynamic-signal boards, the three divided signals. What each
// setting makes is tabled in simulator/Parameters.md.

#include "simulator/core/SimBoard.h"
#include "simulator/core/SimStreams.h"

#include <cstdint>
#include <optional>

namespace sim {

// A frequency as a fraction of whole numbers: num / den Hz. A signal that stands still
// (switched off, held at one level, or fed from nothing) has num 0.
struct Frequency {
    uint64_t num = 0;
    uint64_t den = 1;
};

// The clock signal a counter source selection routes from the board's clock network; none
// when the selection is a pin or signal outside it (the counter then counts its input).
std::optional<Frequency> clockSignal(const Board& b, int32_t sourceSel, SampleClock clock);

} // namespace sim
