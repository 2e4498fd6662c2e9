/*
 * Works out the frequency of the clock signal that a counter's source selection picks from a
 * board's clock network, using the board's parameters and the sample clock. clockSignal turns the
 * selection code into a call on a local Network, which reads the clock-output and divided-signal
 * settings and follows multiplexer codes. Frequencies stay exact fractions: fraction reduces them,
 * and times and over scale them. dsaOutput and divided can reach each other through mux, and a
 * depth count ends such a chain with a still signal after kDerivedSignals steps.
 */
#include "simulator/core/SimClocks.h"

#include "board/ModelBits.h"
#include "board/ParamIds.h"
#include "simulator/core/SimSignals.h"

#include <algorithm>

namespace sim {

using namespace QlParam;

namespace {

using Wide = unsigned __int128;

// Reduced, and coarsened where a long chain of dividers outgrows 64 bits.
Frequency fraction(Wide num, Wide den) {
    // A zero numerator or denominator gives the still signal {0, 1}.
    if (num == 0 || den == 0) return {};
    // Euclid's algorithm for the greatest common divisor, in 128 bits. For example, 12800000/64
    // has a gcd of 64 and reduces to 200000/1.
    Wide a = num, b = den;
    while (b) {
        const Wide r = a % b;
        a = b;
        b = r;
    }
    num /= a;
    den /= a;
    // Halving both keeps the ratio close while shrinking each to 64 bits; the low bits lost only
    // coarsen the value.
    while (num > UINT64_MAX || den > UINT64_MAX) {
        num >>= 1;
        den >>= 1;
    }
    // If halving drives den to zero (num far larger than den), the signal counts as still.
    return den ? Frequency{uint64_t(num), uint64_t(den)} : Frequency{};
}

Frequency times(Frequency f, uint64_t factor) {
    // The product is formed in 128 bits, so it cannot wrap before fraction reduces it.
    return fraction(Wide(f.num) * factor, f.den);
}

Frequency over(Frequency f, uint64_t divisor) {
    // A divisor parameter of 0 is taken as 1, so the source passes through undivided.
    return fraction(f.num, Wide(f.den) * std::max<uint64_t>(divisor, 1));
}

// The clock-network codes of the dynamic-signal boards: multiplexer inputs
// (0x80000 + k * 0x1000) and the extra-signal codes of a counter's input lists.
constexpr uint32_t kMuxMask = 0x8F000;
// Multiplexer input k is 0x80000 + k * 0x1000; kMuxMask keeps only bit 19 and bits 12..15 of a
// mode word, so 0x83006 selects the ADC clock.
constexpr uint32_t kMux12M8 = 0x80000, kMuxMclk = 0x81000, kMuxSclk = 0x82000,
                   kMuxAdcClock = 0x83000, kMuxLrclk = 0x84000, kMuxDivExtClk1 = 0x88000,
                   kMuxFoIntSig0 = 0x8A000, kMuxFoIntSig2 = 0x8C000;
// The counter's selection codes for a family are 256 apart, so (code - first) >> 8 numbers the
// output: 2304 is divided external clock 1.
constexpr int32_t kSig12M8 = 255, kSigMclk = 256, kSigSclk = 512, kSigLrck = 768,
                  kSigDivExtClk1 = 2048, kSigDivExtClk2 = 2304, kSigFoIntSig0 = 2560,
                  kSigFoIntSig2 = 3072;
// The data-acquisition boards list their clock outputs one code later.
constexpr int32_t kDaqSigDivExtClk1 = 2304, kDaqSigDivExtClk2 = 2560;

constexpr uint32_t kSclkPerSample = 64; // two 32-bit slots a frame
// A clock output held at one level: "Low"/"Const Low", "High"/"Const High".
constexpr uint32_t kDaqLevelBit = 0x2, kDsaLevelBits = 0x6;
// All bits of this mask must be set in the mode for the 80 MHz timebase to be chosen; otherwise
// the sample clock feeds the output.
constexpr uint32_t kDaqTimebase80M = 0x80100;
constexpr uint32_t kDsaOutMultiplier = 0x200008; // older models: output #1 multiplies MCLK

// Five derived signals: a chain through more of them comes back to one it started from.
constexpr int kDerivedSignals = 5;

// Reads one board's parameters with a fixed sample clock; every method returns a Frequency and
// leaves the board unchanged.
class Network {
public:
    Network(const Board& b, SampleClock clock) : b_(b), clock_(clock) {}

    Frequency daqOutput(uint32_t k) const {
        if (!on(k)) return {};
        const uint32_t mode = b_.params.raw(ClkOutMode(k));
        if (mode & kDaqLevelBit) return {};
        // The output is the chosen source divided by ClkOutDivisor(k); for example, 80 MHz with
        // divisor 8 gives 10 MHz.
        const Frequency source = (mode & kDaqTimebase80M) == kDaqTimebase80M
                                     ? Frequency{waveforms::kClockOutTimebaseHz, 1}
                                     : sampleClock();
        return over(source, b_.params.raw(ClkOutDivisor(k)));
    }

    Frequency dsaOutput(uint32_t k, int depth) const {
        if (!on(k) || depth > kDerivedSignals) return {};
        const uint32_t mode = b_.params.raw(ClkOutMode(k));
        if (mode & kDsaLevelBits) return {};
        // Newer models route the output's mode word through the multiplexer, one level deeper.
        if (!IsOlderModel(b_.def.model)) return mux(mode, depth + 1);
        if (k == 1 && (mode & kDsaOutMultiplier) == kDsaOutMultiplier)
            return times(mclk(), uint64_t(1) << std::min(b_.params.raw(ClkOut1Multiplier), 5u));
        return over(mclk(), b_.params.raw(ClkOutDivisor(k)));
    }

    Frequency divided(uint32_t k, int depth) const {
        if (depth > kDerivedSignals) return {};
        const uint32_t mode = b_.params.raw(DivSigMode(k));
        // An MCLK input is multiplied, not divided; any other input goes through mux and is then
        // divided.
        if ((mode & kMuxMask) == kMuxMclk)
            return times(mclk(), uint64_t(1) << std::min(b_.params.raw(DivSigMultiplier(k)), 5u));
        return over(mux(mode, depth + 1), b_.params.raw(DivSigDivisor(k)));
    }

    Frequency mux(uint32_t code, int depth) const {
        const uint32_t m = code & kMuxMask;
        if (m == kMux12M8) return {12800000, 1};
        if (m == kMuxMclk) return mclk();
        if (m == kMuxSclk) return times(sampleClock(), kSclkPerSample);
        if (m == kMuxAdcClock || m == kMuxLrclk) return sampleClock();
        // 0x88000 and 0x89000 select clock outputs 0 and 1.
        if (m == kMuxDivExtClk1 || m == kMuxDivExtClk1 + 0x1000)
            return dsaOutput((m - kMuxDivExtClk1) >> 12, depth);
        // 0x8A000..0x8C000 select divided signals 0..2; for example, 0x8B000 gives (0x1000 >> 12)
        // = 1.
        if (m >= kMuxFoIntSig0 && m <= kMuxFoIntSig2)
            return divided((m - kMuxFoIntSig0) >> 12, depth);
        return {}; // the external inputs carry nothing; the MO signals are levels
    }

    // timebase / divisor, reduced; a divisor of 0 makes the sample clock still.
    Frequency sampleClock() const { return fraction(clock_.timebase, clock_.divisor); }
    Frequency mclk() const { return {uint64_t(b_.params.internalTimebase()), 1}; }

private:
    bool on(uint32_t k) const { return b_.params.raw(ClkOutEnable(k)) != 0; }

    const Board& b_;
    SampleClock clock_;
};

} // namespace

std::optional<Frequency> clockSignal(const Board& b, int32_t sourceSel, SampleClock clock) {
    const Network net(b, clock);
    // Data-acquisition boards route only their two clock outputs: 2304 maps to output 0 and 2560
    // to output 1. Every other code counts its input pin.
    if (b.flavour == Flavour::Daq) {
        if (sourceSel == kDaqSigDivExtClk1 || sourceSel == kDaqSigDivExtClk2)
            return net.daqOutput(uint32_t(sourceSel - kDaqSigDivExtClk1) >> 8);
        return std::nullopt;
    }
    switch (sourceSel) {
    case kSig12M8:
        return net.mux(kMux12M8, 0);
    case kSigMclk:
        return net.mclk();
    case kSigSclk:
        return net.mux(kMuxSclk, 0);
    case kSigLrck:
        return net.sampleClock();
    case kSigDivExtClk1:
    case kSigDivExtClk2:
        return net.dsaOutput(uint32_t(sourceSel - kSigDivExtClk1) >> 8, 0);
    default:
        // Codes 2560..3072 map to divided signals 0..2 by (code - 2560) >> 8; a code in between,
        // such as 2600, falls to the lower signal.
        if (sourceSel >= kSigFoIntSig0 && sourceSel <= kSigFoIntSig2)
            return net.divided(uint32_t(sourceSel - kSigFoIntSig0) >> 8, 0);
        return std::nullopt;
    }
}

} // namespace sim
