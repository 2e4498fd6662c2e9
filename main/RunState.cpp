#include "main/RunState.h"

#include <cstddef>
#include <iterator>

namespace {

// One row per state, in the order of RunState. Stopping runs on the window's thread and
// enables nothing that could start another step; Failed no longer feeds the chart, so a
// recorded file may be played back, but the group may still acquire until a stop goes through.
// A bring-up test writes registers and switches inputs, outputs and buses of the boards the
// group is made of, so nothing that forms, configures or starts the group acts during it; its
// window's Stop ends it, and Exit stops it as closing its window does.
// clang-format off
constexpr RunControls kTable[] = {
    //                list   multi  chan   config start  stop   exit   etc    file   bring
    /* Idle */       {true,  true,  false, false, false, false, true,  true,  true,  true},
    /* Configured */ {true,  true,  true,  true,  true,  false, true,  true,  true,  true},
    /* Starting */   {false, false, true,  false, false, true,  false, false, false, false},
    /* Running */    {false, false, true,  false, false, true,  false, false, false, false},
    /* Stopping */   {false, false, false, false, false, false, false, false, false, false},
    /* Failed */     {false, false, true,  false, false, true,  false, false, true,  false},
    /* BringingUp */ {false, false, false, false, false, false, true,  false, true,  false},
};
// clang-format on
static_assert(std::size(kTable) == std::size_t(RunState::BringingUp) + 1);

} // namespace

RunControls RunStateControls(RunState state) {
    return kTable[std::size_t(state)];
}
