#pragma once

// The time the substitute's devices run on (serial lines, CAN buses, the configuration
// flash), in microseconds since the board set was loaded: real time times the pacing's speed,
// or under manual pacing only what a test advances it by (QlSimAdvanceTime), so no test
// depends on the machine's speed. Used under the library's lock.

#include "simulator/core/SimConfig.h"

#include <chrono>
#include <cstdint>

namespace sim {

class DeviceClock {
public:
    // A new board set: time starts again at 0 with the set's pacing.
    void restart(const Pacing& pacing);
    bool manual() const { return pacing_.manual; }
    int64_t now() const;
    // Manual pacing only (775 otherwise).
    void advance(int64_t microseconds);

private:
    Pacing pacing_;
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
    int64_t manualNow_ = 0;
};

// The library's one device clock.
DeviceClock& deviceClock();

} // namespace sim
