#pragma once

// Moves the substitute's device clock (and with it the serial lines) on in time when its board
// set runs with `[clock] pacing = manual`: what happens on the ports depends only on the time
// the test adds.

#include "board/BoardLibrary.h"
#include "simulator/core/SimHooks.h"

#include <cstdint>

inline bool advanceSerialTime(uint32_t milliseconds) {
    const auto hook = sim::findSimHook<bool (*)(uint32_t)>(
        reinterpret_cast<const void*>(QlSyncStart.function), "QlSimAdvanceTime");
    return hook && hook(milliseconds * 1000);
}
