#include "simulator/core/SimAdjust.h"

#include "board/ModelBits.h"
#include "simulator/core/SimLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kDacTop = 4095; // 12-bit threshold DACs
constexpr uint32_t kPins = TQlBoardAdjChannelProp::PinCount;

// What the threshold DACs really put out: the characteristic the shipped block describes.
constexpr double kDacMinMv = -35000, kDacMaxMv = 60000, kDacOffset = 15;
// The square wave on a comparator pin swings between 0 and 5 V, or +-2.5 V AC coupled.
constexpr double kPinHighMv = 5000;

struct PinSupport {
    bool adj = false;
    bool acDc = false;
};

bool isDaq(const Board& b) {
    return b.flavour == Flavour::Daq;
}

// Expansion module: DI 0..7 plain, then per counter four pins (a plain DI, aux, gate,
// source); counters 1 and 0 have a reserved pin instead of the plain DI.
PinSupport expansionPin(uint32_t pin) {
    if (pin < 8) return {};
    const bool first = (pin - 8) % 4 == 0;
    if (pin >= 32 && first) return {};
    return {true, !first};
}

PinSupport pinSupport(const Board& b, uint32_t unit, uint32_t pin) {
    if (unit == kAdjExpansion) return expansionPin(pin);
    if (isDaq(b)) return pin < 16 ? expansionPin(pin) : PinSupport{};
    if (HasFourPins(b.def.model)) return {pin < 4, pin < 3};
    return {pin < 8, pin < 6};
}

// The pin whose comparators use DAC entry 0 of group 0.
uint32_t firstDacPin(const Board& b, uint32_t unit) {
    return unit == kAdjExpansion || isDaq(b) ? 8 : 0;
}

// The expansion module's source pin of counter c: "Ex_DI11 (Source 7)" ... "Ex_DI31 (Source
// 2)", then "Ex_Source 1" and "Ex_Source 0".
uint32_t expansionSourcePin(uint32_t counter) {
    return counter >= 2 ? 11 + 4 * (7 - counter) : 35 + 4 * (1 - counter);
}

struct PinRef {
    uint32_t unit, pin;
};

// The comparator pin on counter c's source: the main board's circuit where its table names
// the counter, else the expansion module's.
std::optional<PinRef> sourcePin(const Board& b, uint32_t counter) {
    if (hasCntAdj(b, kAdjMain)) {
        if (isDaq(b) && (counter == 6 || counter == 7))
            return PinRef{kAdjMain, expansionSourcePin(counter)};
        const uint32_t counters = HasFourPins(b.def.model) ? 1 : 2;
        if (!isDaq(b) && counter < counters) return PinRef{kAdjMain, 3 * counter};
    }
    if (hasCntAdj(b, kAdjExpansion) && counter < 8)
        return PinRef{kAdjExpansion, expansionSourcePin(counter)};
    return std::nullopt;
}

double dacMillivolts(uint16_t dac) {
    return kDacMinMv + (double(dac) - kDacOffset) * (kDacMaxMv - kDacMinMv) / kDacTop;
}

// The comparator of a pin as last loaded; none for a pin without adjustable levels.
std::optional<Comparator> loadedComparator(const Board& b, PinRef at) {
    TQlBoardAdjChannelProp p{};
    std::memcpy(&p, b.loadedAdjustment[at.unit].data(), sizeof p);
    if (!p.SupportAdj[at.pin]) return std::nullopt;
    const auto& dac = p.AdjDacVal[at.pin];
    return Comparator{at.pin, dacMillivolts(dac.High), dacMillivolts(dac.Low),
                      p.AdjAcCoupling[at.pin] != 0};
}

uint16_t word(const Board& b, uint32_t device, uint32_t address) {
    const auto dev = b.eeprom.find(device);
    if (dev == b.eeprom.end()) return 0xFFFF;
    const auto w = dev->second.find(address);
    return w == dev->second.end() ? 0xFFFF : w->second;
}

void requireUnit(const Board& b, uint32_t unit) {
    if (unit > kAdjExpansion) throw SimFail{QlError::InvalidValue};
    if (!hasCntAdj(b, unit)) throw SimFail{QlError::NotSupported};
}

// The DAC code of a level: a 12-bit DAC across the block's input range (volts), then the
// entry's gain (per mille) and offset (codes).
uint16_t dacCode(int32_t levelMv, int16_t minV, int16_t maxV, uint16_t offset, uint16_t gain) {
    const double span = 1000.0 * (maxV - minV);
    const double code = std::round((levelMv - 1000.0 * minV) * kDacTop / span);
    const double corrected = std::round(code * gain / 1000.0) + offset;
    return uint16_t(std::clamp(corrected, 0.0, double(kDacTop)));
}

void deriveDacs(const Board& b, uint32_t unit, TQlBoardAdjChannelProp& p) {
    const std::vector<uint16_t> w = readCntAdj(b, unit);
    const auto minV = int16_t(w[0]), maxV = int16_t(w[1]);
    if (maxV <= minV) throw SimFail{QlError::CannotUpdateCalInfo};
    const uint32_t groups = cntAdjBlock(b.flavour, unit).groups;
    for (uint32_t pin = 0; pin < kPins; ++pin) {
        p.AdjDacVal[pin] = {};
        if (!p.SupportAdj[pin]) continue;
        const uint32_t n = pin - firstDacPin(b, unit);
        if (n / 4 >= groups) continue;
        const uint16_t* e = &w[6 + (n / 4) * 16 + (n % 4) * 4];
        const auto& level = p.AdjTrgLevel[pin];
        if (level.Low > level.High || level.Low < 1000 * minV || level.High > 1000 * maxV)
            throw SimFail{QlError::InvalidValue};
        p.AdjDacVal[pin] = {dacCode(level.High, minV, maxV, e[0], e[1]),
                            dacCode(level.Low, minV, maxV, e[2], e[3])};
    }
}

void applySupport(const Board& b, uint32_t unit, TQlBoardAdjChannelProp& p) {
    for (uint32_t pin = 0; pin < kPins; ++pin) {
        const PinSupport s = pinSupport(b, unit, pin);
        p.SupportAdj[pin] = s.adj;
        p.SupportAcDc[pin] = s.acDc;
    }
}

} // namespace

bool hasCntAdj(const Board& b, uint32_t unit) {
    if (!b.def.ctrAdj) return false;
    const Program program = isDaq(b) ? Program::Daq : Program::Dsa;
    return unit == kAdjExpansion ? IsExpCntAdjModel(program, b.def.model)
                                 : IsMainCntAdjModel(program, b.def.model);
}

uint32_t CntAdjBlock::address(uint32_t k) const {
    // Two unused words follow the header.
    return base + 2 * k + (k >= 6 ? 4 : 0);
}

CntAdjBlock cntAdjBlock(Flavour flavour, uint32_t unit) {
    const bool daq = flavour == Flavour::Daq;
    if (unit == kAdjExpansion) return {daq ? 0x101u : 3u, 0x80, 8};
    return {daq ? 1u : 0u, 0x800, 2};
}

uint16_t cntAdjDefault(uint32_t k) {
    static constexpr uint16_t header[6] = {uint16_t(-35), 60, 0, 40, 10, 5000};
    if (k < 6) return header[k];
    return (k - 6) % 2 == 0 ? 15 : 1000;
}

void shipCntAdjDefaults(Board& b) {
    for (uint32_t unit : {kAdjMain, kAdjExpansion}) {
        if (!hasCntAdj(b, unit)) continue;
        const CntAdjBlock block = cntAdjBlock(b.flavour, unit);
        for (uint32_t k = 0; k < block.wordCount(); ++k)
            b.eeprom[block.device][block.address(k)] = cntAdjDefault(k);
        b.adjustment[unit] = defaultAdjustment(b, unit);
    }
}

std::vector<uint16_t> readCntAdj(const Board& b, uint32_t unit) {
    requireUnit(b, unit);
    const CntAdjBlock block = cntAdjBlock(b.flavour, unit);
    std::vector<uint16_t> words(block.wordCount());
    for (uint32_t k = 0; k < block.wordCount(); ++k)
        words[k] = word(b, block.device, block.address(k));
    return words;
}

void writeCntAdj(SimLibrary& s, Board& b, uint32_t unit, const uint16_t* words) {
    requireUnit(b, unit);
    const CntAdjBlock block = cntAdjBlock(b.flavour, unit);
    const auto previous = b.eeprom;
    for (uint32_t k = 0; k < block.wordCount(); ++k)
        b.eeprom[block.device][block.address(k)] = words[k];
    try {
        s.persist(b);
    } catch (const SimFail&) {
        b.eeprom = previous;
        throw;
    }
}

TQlBoardAdjChannelProp adjustment(const Board& b, uint32_t unit) {
    requireUnit(b, unit);
    TQlBoardAdjChannelProp p{};
    std::memcpy(&p, b.adjustment[unit].data(), sizeof p);
    applySupport(b, unit, p);
    return p;
}

void setAdjustment(SimLibrary& s, Board& b, uint32_t unit, const TQlBoardAdjChannelProp& in) {
    requireUnit(b, unit);
    TQlBoardAdjChannelProp p{};
    applySupport(b, unit, p);
    for (uint32_t pin = 0; pin < kPins; ++pin) {
        if (!p.SupportAdj[pin]) continue;
        p.AdjAcCoupling[pin] = p.SupportAcDc[pin] && in.AdjAcCoupling[pin];
        p.AdjTrgLevel[pin] = in.AdjTrgLevel[pin];
    }
    deriveDacs(b, unit, p);
    const auto previous = b.adjustment[unit];
    std::memcpy(b.adjustment[unit].data(), &p, sizeof p);
    try {
        s.persist(b);
    } catch (const SimFail&) {
        b.adjustment[unit] = previous;
        throw;
    }
}

std::vector<uint8_t> defaultAdjustment(const Board& b, uint32_t unit) {
    TQlBoardAdjChannelProp p{};
    applySupport(b, unit, p);
    for (uint32_t pin = 0; pin < kPins; ++pin)
        if (p.SupportAdj[pin]) p.AdjTrgLevel[pin] = {2000, 800};
    deriveDacs(b, unit, p);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&p);
    return {bytes, bytes + sizeof p};
}

bool Comparator::passesSquareWave() const {
    const double top = ac ? kPinHighMv / 2 : kPinHighMv, bottom = ac ? -kPinHighMv / 2 : 0;
    return highMv < top && lowMv > bottom;
}

std::optional<bool> Comparator::switchesTo(bool high) const {
    // Lines 0..15 carry square waves (the scan count), lines 16..31 steady levels, of which
    // AC coupling leaves 0 V.
    double mv = high ? kPinHighMv : 0;
    if (ac) mv = bit < 16 ? mv - kPinHighMv / 2 : 0;
    if (mv > highMv) return true;
    if (mv < lowMv) return false;
    return std::nullopt;
}

bool sourcePassesEdges(const Board& b, uint32_t counter) {
    const auto at = sourcePin(b, counter);
    if (!at) return true;
    const auto c = loadedComparator(b, *at);
    return !c || c->passesSquareWave();
}

std::vector<Comparator> diComparators(const Board& b, uint32_t channel) {
    std::vector<Comparator> all;
    if (channel != 0) return all;
    // Lines 0..15 on the main board's pins where it has a circuit, the rest (and all without
    // one) on the expansion module's.
    const bool main = hasCntAdj(b, kAdjMain), expansion = hasCntAdj(b, kAdjExpansion);
    for (uint32_t line = 0; line < 32; ++line) {
        const uint32_t unit = main && line < 16 ? kAdjMain : kAdjExpansion;
        if (unit == kAdjExpansion && !expansion) continue;
        if (auto c = loadedComparator(b, {unit, line})) all.push_back(*c);
    }
    return all;
}

uint32_t calModeCount(const Board& b) {
    if (b.registers.latch(BoardConfig::Bar, BoardConfig::Address) & BoardConfig::PxiVariant)
        return 10;
    if (hasCntAdj(b, kAdjMain)) return 8;
    return 5;
}

} // namespace sim
