/*
 * Turns the volts on a simulated board's analog inputs into the integer samples it delivers, and
 * gives the scale that turns them back. aiInputVolts supplies the volts: the test waveform, or in
 * a calibration mode a DC reference sized from the channel's range and gains. aiScale then builds
 * an AiScale from the board's flavour, sample width and gain codes, and on dynamic-signal boards
 * from the calibration of the mode dsaCalMode picks. AiScale::sample applies it to a volts value.
 */
#include "simulator/core/SimScaling.h"

#include "simulator/core/SimAdjust.h"
#include "simulator/core/SimSignals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace sim {
namespace {

constexpr double kDaqFullScale = 32767;
constexpr uint32_t kPackedBits = 16;
constexpr uint32_t kIcpMode = 2;           // 30 kHz, where the amplifier gains are calibrated
constexpr double kCalReferenceShare = 0.9; // of the channel's full scale
constexpr uint32_t kUpperModes = 5; // the first single-ended (ten modes) or ICP-gain (eight) mode

// Data-acquisition and packing boards always deliver 16 bits; otherwise the resolution is held to
// 2..32, which keeps the shifts by bits - 1 in the callers within 64 bits.
uint32_t sampleBits(const Board& b) {
    if (b.flavour == Flavour::Daq || b.packed()) return kPackedBits;
    return std::clamp(b.def.resolution, 2u, 32u);
}

} // namespace

uint32_t dsaCalMode(const Board& b, uint32_t channel) {
    if (b.calMode != kCalModeOff) return uint32_t(b.calMode);
    static constexpr double rates[] = {2000, 10000, 30000, 75000, 150000};
    const double rate = b.params.rate();
    uint32_t nearest = 0;
    // The strict comparison keeps the lower mode on a tie: at 20 kHz, 10 kHz and 30 kHz are both
    // 10000 away, so mode 1 wins.
    for (uint32_t m = 1; m < std::size(rates); ++m)
        if (std::abs(rates[m] - rate) < std::abs(rates[nearest] - rate)) nearest = m;
    const AiChannel& c = b.ai[channel];
    const uint32_t modes = calModeCount(b);
    // A 30 kHz single-ended channel on a ten-mode board lands in mode 2 + 5 = 7.
    if (modes == 10 && b.def.aiAmp && c.singleEnded) return nearest + kUpperModes;
    // On an eight-mode board at 30 kHz, amplifier gain index 1, 2 or 3 (gain 5, 20, 100) gives
    // mode 5, 6 or 7; index 0 stays in mode 2.
    if (modes == 8 && b.def.aiAmp && c.ampGain > 0 && nearest == kIcpMode)
        return kUpperModes - 1 + c.ampGain;
    return nearest;
}

double aiInputVolts(const Board& b, uint32_t boardNo, uint32_t channel, uint64_t scan) {
    const bool dsa = b.flavour == Flavour::Dsa;
    if (b.calMode == kCalModeOff) return waveforms::aiInput(dsa, boardNo, channel, scan);
    // The reference at 90 % of the channel's range: across a differential input, on one leg
    // (half) of a single-ended one, divided by the amplifier gain an ICP mode calibrates.
    const AiChannel& c = b.ai[channel];
    const double amp = b.def.aiAmp ? double(kAmpGains[c.ampGain]) : 1.0;
    // With a range of 10 V, gain code 1 and amplifier gain 5: 10 / 2 / 5 = 1 V full scale.
    const double fullScale = double(b.def.inputRange) / double(1 << c.gain) / amp;
    const auto mode = uint32_t(b.calMode);
    double divider = 1;
    if (mode >= kUpperModes)
        divider = calModeCount(b) == 10 ? 2.0 : double(kAmpGains[mode - kUpperModes + 1]);
    // A reference error of 1000 ppm makes the level 0.1 % high.
    return kCalReferenceShare * fullScale / divider * (1 + double(b.def.calRefErrorPpm) * 1e-6);
}

int32_t AiScale::sample(double volts) const {
    // The offset is subtracted after rounding, since the delivered sample plus offset is what
    // scales back to volts.
    const double counts = std::round(volts / voltsPerCount) - double(offset);
    return int32_t(std::clamp(counts, double(minSample), double(maxSample)));
}

// memcpy reads unaligned buffers in host byte order.
int32_t rawSample(const uint8_t* p, uint32_t width) {
    if (width == 2) {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float dsaFactor(const Board& b, uint32_t channel) {
    const AiChannel& c = b.ai[channel];
    // 2^(bits - 1) counts per full scale: 32768 for 16 bits.
    const float counts = float(int64_t(1) << (sampleBits(b) - 1));
    const float amp = b.def.aiAmp ? float(kAmpGains[c.ampGain]) : 1.0f;
    const float cal = dsaCalibration(b, channel).gain;
    // Range 10 V, gain code 0, no amplifier, calibration gain 1, 24 bits: 10 * 1000 / 8388608,
    // about 0.0012 mV per count.
    return cal * float(b.def.inputRange * waveforms::kDsaUnitsPerVolt) / counts /
           float(1 << c.gain) / amp;
}

AiScale aiScale(const Board& b, uint32_t channel) {
    const uint32_t bits = sampleBits(b);
    // For 16 bits the range is -32768..32767.
    const int32_t top = int32_t((int64_t(1) << (bits - 1)) - 1);
    const bool wide = b.flavour == Flavour::Dsa && !b.packed();
    AiScale s{0, 0, -top - 1, top, wide ? 4u : 2u};
    if (b.flavour == Flavour::Daq) {
        s.voltsPerCount =
            double(b.def.inputRange) / kDaqFullScale / double(1 << b.ai[channel].gain);
    } else {
        // Built from the float factor, so voltsPerCount * unitsPerVolt gives back the value
        // dsaFactor returns.
        s.voltsPerCount = double(dsaFactor(b, channel)) / waveforms::kDsaUnitsPerVolt;
        s.offset = dsaCalibration(b, channel).offset;
    }
    s.unitsPerVolt = unitsPerVolt(b.flavour);
    return s;
}

double unitsPerVolt(Flavour flavour) {
    return flavour == Flavour::Dsa ? waveforms::kDsaUnitsPerVolt : 1.0;
}

} // namespace sim
