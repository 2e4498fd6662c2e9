#include "simulator/core/SimScaling.h"

#include "simulator/core/SimAdjust.h"
#include "simulator/core/SimSignals.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace sim {
namespace {

constexpr double kDaqFullScale = 32767;
constexpr uint32_t kPackedBits = 16;

uint32_t sampleBits(const Board& b) {
    if (b.flavour == Flavour::Daq || b.packed()) return kPackedBits;
    return std::clamp(b.def.resolution, 2u, 32u);
}

} // namespace

uint32_t dsaCalMode(const Board& b, uint32_t channel) {
    static constexpr double rates[] = {2000, 10000, 30000, 75000, 150000};
    const double rate = b.params.rate();
    uint32_t nearest = 0;
    for (uint32_t m = 1; m < std::size(rates); ++m)
        if (std::abs(rates[m] - rate) < std::abs(rates[nearest] - rate)) nearest = m;
    const bool single = b.def.aiAmp && b.ai[channel].singleEnded;
    return single && calModeCount(b) == 10 ? nearest + 5 : nearest;
}

int32_t AiScale::sample(double volts) const {
    const double counts = std::round(volts / voltsPerCount) - double(offset);
    return int32_t(std::clamp(counts, double(minSample), double(maxSample)));
}

float dsaFactor(const Board& b, uint32_t channel) {
    const AiChannel& c = b.ai[channel];
    const float counts = float(int64_t(1) << (sampleBits(b) - 1));
    const float amp = b.def.aiAmp ? float(kAmpGains[c.ampGain]) : 1.0f;
    const float cal = dsaCalibration(b, channel).gain;
    return cal * float(b.def.inputRange * waveforms::kDsaUnitsPerVolt) / counts /
           float(1 << c.gain) / amp;
}

AiScale aiScale(const Board& b, uint32_t channel) {
    const uint32_t bits = sampleBits(b);
    const int32_t top = int32_t((int64_t(1) << (bits - 1)) - 1);
    const bool wide = b.flavour == Flavour::Dsa && !b.packed();
    AiScale s{0, 0, -top - 1, top, wide ? 4u : 2u};
    if (b.flavour == Flavour::Daq) {
        s.voltsPerCount =
            double(b.def.inputRange) / kDaqFullScale / double(1 << b.ai[channel].gain);
    } else {
        s.voltsPerCount = double(dsaFactor(b, channel)) / waveforms::kDsaUnitsPerVolt;
        s.offset = dsaCalibration(b, channel).offset;
    }
    return s;
}

} // namespace sim
