/*
 * Device time in microseconds: restart stores the pacing and resets both the real-time origin and
 * the manual count, and now() returns scaled elapsed real time, or under manual pacing only what
 * advance has added.
 */
#include "simulator/core/SimDeviceClock.h"

#include "board/ErrorCodes.h"
#include "simulator/core/SimParams.h"

namespace sim {

void DeviceClock::restart(const Pacing& pacing) {
    pacing_ = pacing;
    origin_ = std::chrono::steady_clock::now();
    manualNow_ = 0;
}

int64_t DeviceClock::now() const {
    if (pacing_.manual) return manualNow_;
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - origin_;
    // At speed 2, 1500 µs of real time reads as 3000.
    return int64_t(elapsed.count() * pacing_.speed);
}

void DeviceClock::advance(int64_t microseconds) {
    if (!pacing_.manual) throw SimFail{QlError::NotSupported};
    if (microseconds < 0) throw SimFail{QlError::InvalidValue};
    manualNow_ += microseconds;
}

DeviceClock& deviceClock() {
    static DeviceClock clock;
    return clock;
}

} // namespace sim
