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

// Registers counter `ch` of the group led by board 0: counting as `kind`, on the timebase
// `transferMode` selects (0..3: 80, 40, 20, 10 MHz), with its sub-counter when `sub` (the
// dynamic-signal boards choose it here).
inline bool addCounter(Program program, uint32_t ch, int32_t kind, int32_t transferMode = 0,
                       bool sub = false) {
    if (program == Program::Dsa) {
        dsa::TQlChannelCTR r{};
        r.Kind = kind;
        r.TransferMode = transferMode;
        r.SelectMainCTR = 1;
        r.SelectSubCTR = sub ? 1 : 0;
        return QlSyncAddChannelCTRDsa(0, ch, &r);
    }
    daq::TQlChannelCTR r{};
    r.Kind = kind;
    r.TransferMode = transferMode;
    return QlSyncAddChannelCTRDaq(0, ch, &r);
}
