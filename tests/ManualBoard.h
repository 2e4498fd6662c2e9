#pragma once

// One board whose clock the test drives: blocks appear only when the test writes them, so
// what a run sees never depends on the machine's speed.

#include "board/BoardLibrary.h"
#include "simulator/core/SimHooks.h"

#include <cstdint>

inline const char* const kManualBoard = R"(
[clock]
pacing = manual
[board]
model = 0x1120
seq_no = 0x41
mode = 0x10001
master = 1
ai = 4
ctr = 4
di = 1
di32 = 1
resolution = 24
timebase = 80000000
max_rate = 200000
)";

// Its clock at 1000 scans per second: the 80 MHz timebase divided down.
inline constexpr uint64_t kTimebase = 80000000;
inline constexpr uint64_t kDivisor = 80000;

// The group led by board 0 writes `blocks` blocks at once.
inline bool advanceBlocks(uint32_t blocks) {
    const auto hook = sim::findSimHook<bool (*)(uint32_t, uint32_t)>(
        reinterpret_cast<const void*>(QlSyncStart.function), "QlSimAdvanceBlocks");
    return hook && hook(0, blocks);
}
