/*
 * Keeps one board's parameters as a map from identifier to an entry holding the value, its kind
 * and the checks a write must pass. The constructor adds the entries the board family knows, with
 * their defaults. It then narrows clock and trigger registers with ranges and bit masks, lays the
 * board description's power-on values over them, and derives the rate divisor. Writes go through
 * set(), which runs check() and then rateChanged(), keeping divisor_ in step with whichever rate
 * parameter was written last; get() reports rates as the timebase and divisor actually produce
 * them. kept() and restore() carry the writable values and the divisor as 8-byte little-endian
 * pairs.
 */
#include "simulator/core/SimParams.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace sim {

using namespace QlParam;

namespace {
// Not a parameter: the key the kept rate divisor is stored under.
constexpr uint32_t kDivisorKey = 0xFFFFFFFF;
// The signal on a data-acquisition board's external clock input, and the source bits of the
// external clock word that select it.
constexpr double kExtClockInputHz = 1e6;
constexpr uint32_t kExtClockSourceMask = 0xF70000;
constexpr uint32_t kExtClockInput = 0x110000;
} // namespace

// noise_ keeps its low byte clear, so bit 0 of a flag read is the flag itself, and it always has
// bit 24 set, so it is never zero.
ParamStore::ParamStore(Flavour flavour, const BoardDef& def)
    : def_(def), noise_(((def.serial() * 0x9E3779B1u) | 0x01000000u) & 0xFFFFFF00u) {
    const bool daq = flavour == Flavour::Daq;
    const uint32_t rate = 1000;

    // Each add() replaces any earlier entry for the id with default limits, so every add() must
    // come before the limit() and bits() calls for that id further down.
    add(ScanSize, 1000, Kind::Value);
    add(ExtTriggerWord, daq ? 0x20000 : 0x1A0000, Kind::Value);
    add(DmaBlockCount, daq ? 64 : 32, Kind::Value);
    // Stored as the bit pattern of a float; check(), get() and the divisor code read it back the
    // same way.
    add(SampleRateFloat, std::bit_cast<uint32_t>(float(rate)), Kind::Float);
    for (uint32_t k = 0; k < 2; ++k) {
        add(ClkOutDivisor(k), 1, Kind::Value);
        add(ClkOutMode(k), daq ? 0x200000 : 0x80000, Kind::Value);
    }
    add(ExtClockMode, daq ? 0x100000 : 0x180000, Kind::Value);
    for (uint32_t k = 0; k < 2; ++k) {
        add(CtrClkOutHigh(k), 1, Kind::Value);
        add(CtrClkOutLow(k), 1, Kind::Value);
        add(CtrClkOutFlags(k), 0, Kind::Value);
    }
    // Capability-gated flags: writing 1 is refused when the board description lacks the hardware,
    // while 0 is always accepted.
    add(ExtTriggerEnable, 0, Kind::Flag, def.extTrigger, true);
    add(ExtClockEnable, 0, Kind::Flag, def.extClock, true);
    add(ClkOut0Enable, 0, Kind::Flag);
    add(ClkOut1Enable, 0, Kind::Flag);
    add(DioOutput, 0, Kind::Flag);
    add(CtrClkOut0Enable, 0, Kind::Flag, def.ctrClkOut, true);
    add(CtrClkOut1Enable, 0, Kind::Flag, def.ctrClkOut, true);
    add(ExtraCtrEnable, 0, Kind::Flag, def.extraCtr, true);
    add(CanPollingTime, 10, Kind::Value);
    for (uint32_t bus = 0; bus < 2; ++bus) {
        add(CanStatus(bus), 0, Kind::ReadOnly);
        add(CanErrorCount(bus), 0, Kind::ReadOnly);
    }
    add(GroupStatus, 0, Kind::ReadOnly);
    add(ReadTimeout, daq ? 10000 : 600000, Kind::Value);

    // Each of these ids is added for only one family, so known() on them tells the families apart;
    // externalClock() and followsClock() rely on that.
    if (daq) {
        add(SampleRateNumerator, rate, Kind::Value);
        add(SampleRateDivisor, 1, Kind::Value);
        for (uint32_t g = 0; g < 4; ++g) {
            add(SenseGain(g), 0, Kind::Value);
            add(SenseExtGnd(g), 0, Kind::Flag);
        }
        add(ExtClockDivisor, 1, Kind::Value);
        add(MultiplexMode, 0, Kind::Flag, def.multiplex, true);
        add(ActAsMaster, def.master ? 1 : 0, Kind::Flag);
        add(ResetCounter, 0, Kind::WriteOnly);
        add(SupportCounterAdjust, def.ctrAdj, Kind::ReadOnly);
        add(SupportSubCounter, def.subCtrSupport, Kind::ReadOnly);
        add(SubCounterChannelCount, def.subCtr, Kind::ReadOnly);
    } else {
        add(SlaveClockDivisor, 1, Kind::Value);
        add(ClkOut1Multiplier, 1, Kind::Value);
        for (uint32_t k = 0; k < 3; ++k) {
            add(DivSigDivisor(k), 1, Kind::Value);
            add(DivSigMode(k), 0x80000, Kind::Value);
            add(DivSigMultiplier(k), 0, Kind::Value);
        }
        add(AdcSyncMode, 0x80000, Kind::Value);
        add(PackedDataMode, def.packed, Kind::Flag);
        add(AiSkipBlockCount, 0, Kind::Value);
        add(ClkOut1UseInternal, 0, Kind::Flag);
        add(ExtPllClockEnable, 0, Kind::Flag, def.extPll, true);
        for (uint32_t i = 0; i < 4; ++i)
            add(SenseSelect(i), 0, Kind::Flag);
        add(BoardFlag, def.master, Kind::ReadOnly);
        add(EventHandle, 0, Kind::WriteOnly);
    }
    // What the clock and trigger registers take (simulator/Parameters.md).
    if (daq) {
        // limit() and bits() use map::at, so naming an id that was not added above throws
        // std::out_of_range.
        limit(ClkOutDivisor(0), 1, 16777217);
        limit(ClkOutDivisor(1), 1, 65537);
        limit(ExtClockDivisor, 1, 268435456);
        for (uint32_t k = 0; k < 2; ++k)
            bits(ClkOutMode(k), 0x281103);
        bits(ExtClockMode, 0xFF70F1F);
        bits(ExtTriggerWord, 0x120117);
        for (uint32_t g = 0; g < 4; ++g)
            limit(SenseGain(g), 0, 3);
    } else {
        for (uint32_t k = 0; k < 2; ++k) {
            limit(ClkOutDivisor(k), 1, 6777216);
            bits(ClkOutMode(k), 0x28F09F);
        }
        limit(ClkOut1Multiplier, 1, 5);
        for (uint32_t k = 0; k < 3; ++k) {
            limit(DivSigDivisor(k), 1, 6777216);
            limit(DivSigMultiplier(k), 1, 5);
            bits(DivSigMode(k), 0x8F090);
        }
        limit(SlaveClockDivisor, 1, 256);
        bits(ExtClockMode, 0x18F710);
        bits(AdcSyncMode, 0x80700);
        bits(ExtTriggerWord, 0xF01AF713);
    }
    // Power-on values from the board description; identifiers the library lacks stay unknown.
    for (const auto& [id, value] : def.params)
        if (const auto it = values_.find(id); it != values_.end()) it->second.value = value;
    // Computed after the power-on values and from the float rate only; with the default 1000 and a
    // 1e7 timebase it is 10000.
    divisor_ = divisorFor(std::bit_cast<float>(raw(SampleRateFloat)));
}

// Rounds the timebase over the wanted rate to a whole divisor of at least 1. At a 1e7 timebase,
// 3000 gives 3333.33, rounded to 3333, for an actual rate of about 3000.3. A wanted rate above
// twice the timebase rounds to 0 and is lifted to 1.
double ParamStore::divisorFor(double wanted) const {
    return std::max(1.0, std::round(internalTimebase() / wanted));
}

// True only on a board that has ExtClockDivisor, with the external clock enabled and the source
// bits selecting the clock input.
bool ParamStore::externalClock() const {
    return known(ExtClockDivisor) && raw(ExtClockEnable) != 0 &&
           (raw(ExtClockMode) & kExtClockSourceMask) == kExtClockInput;
}

double ParamStore::timebase() const {
    return externalClock() ? kExtClockInputHz : internalTimebase();
}

double ParamStore::clockDivisor() const {
    // An external divisor of 0 is taken as 1, so the divisor rate() uses is at least 1.
    return externalClock() ? double(std::max(1u, raw(ExtClockDivisor))) : divisor_;
}

bool ParamStore::followsClock(double leaderDivisor) const {
    // A board without a slave clock divider follows any leader.
    if (!known(SlaveClockDivisor)) return true;
    // Example: a leader divisor of 10000 with a divider of 100 leaves no remainder and follows;
    // with 256 it leaves 16 and does not.
    return std::fmod(leaderDivisor, double(raw(SlaveClockDivisor))) == 0;
}

void ParamStore::add(uint32_t id, uint32_t value, Kind kind, bool capable, bool needsCapability) {
    values_[id] = Entry{value, kind, needsCapability, capable};
}

void ParamStore::limit(uint32_t id, uint32_t min, uint32_t max) {
    Entry& e = values_.at(id);
    e.min = min;
    e.max = max;
}

void ParamStore::bits(uint32_t id, uint32_t mask) {
    values_.at(id).bits = mask;
}

// Read-only entries fail as an unknown id (773), not as a bad value. Flags take only 0 or 1. A
// float must be finite and above zero, and skips the range and mask checks.
void ParamStore::check(uint32_t id, const Entry& e, uint32_t value) const {
    const auto refuse = [] { throw SimFail{QlError::InvalidValue}; };
    switch (e.kind) {
    case Kind::ReadOnly:
        throw SimFail{QlError::InvalidParamId};
    case Kind::Flag:
        if (value > 1) refuse();
        if (value && e.needsCapability && !e.capable) refuse();
        return;
    case Kind::Float: {
        const float f = std::bit_cast<float>(value);
        if (!std::isfinite(f) || f <= 0) refuse();
        return;
    }
    case Kind::Value:
    case Kind::WriteOnly:
        break;
    }
    // Value and WriteOnly entries must lie in [min, max] and set no bit outside the mask; without
    // limit() or bits() the defaults let every value through.
    if (value < e.min || value > e.max || (value & ~e.bits)) refuse();
    switch (id) {
    case SampleRateNumerator:
    case ScanSize:
    case DmaBlockCount:
        if (value == 0) refuse();
        break;
    case SampleRateDivisor: {
        uint32_t p = 1;
        // Accepts only powers of ten: 1000 climbs 1, 10, 100, 1000 and matches, 50 stops at 100
        // and fails, and 0 fails at p=1. The guard stops p at 1000000000 so it never overflows,
        // and larger values fail.
        while (p < value && p <= 100000000u)
            p *= 10;
        if (p != value) refuse();
        break;
    }
    case ResetCounter:
        // A counter number must be below the board's counter count, and this case fails with
        // InvalidChannelNo rather than InvalidValue.
        if (value >= def_.ctr) throw SimFail{QlError::InvalidChannelNo};
        break;
    default:
        break;
    }
}

// A refused value throws from check() before the store, leaving the old value and divisor_
// untouched.
void ParamStore::set(uint32_t id, uint32_t value) {
    const auto it = values_.find(id);
    if (it == values_.end()) throw SimFail{QlError::InvalidParamId};
    check(id, it->second, value);
    it->second.value = value;
    rateChanged(id);
}

// Whichever rate form was written last sets divisor_: numerator 1000 over divisor 10 asks for 100,
// which at a 1e7 timebase gives 100000.
void ParamStore::rateChanged(uint32_t id) {
    if (id == SampleRateFloat) divisor_ = divisorFor(std::bit_cast<float>(raw(SampleRateFloat)));
    if (id == SampleRateNumerator || id == SampleRateDivisor)
        divisor_ = divisorFor(double(raw(SampleRateNumerator)) /
                              double(std::max(1u, raw(SampleRateDivisor))));
}

// Emits entries in ascending id order, each as id then value, both little-endian, with the divisor
// pair last.
std::vector<uint8_t> ParamStore::kept() const {
    std::vector<uint8_t> bytes;
    const auto pair = [&bytes](uint32_t id, uint32_t value) {
        for (uint32_t word : {id, value})
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(uint8_t(word >> shift));
    };
    // Only entries that are neither read-only nor write-only are kept.
    for (const auto& [id, e] : values_)
        if (e.kind != Kind::ReadOnly && e.kind != Kind::WriteOnly) pair(id, e.value);
    // The rate divisor in use, whichever rate parameter set it last.
    pair(kDivisorKey, uint32_t(std::min(divisor_, double(UINT32_MAX))));
    return bytes;
}

// Stops at the last whole 8-byte pair and ignores a shorter tail. Values pass through check() but
// not rateChanged(), so divisor_ comes only from the kept divisor pair, lifted to at least 1.
// Unknown ids are skipped.
void ParamStore::restore(const std::vector<uint8_t>& bytes) {
    // Assembles bytes at..at+3 as a little-endian word, the inverse of kept().
    const auto word = [&bytes](size_t at) {
        uint32_t w = 0;
        for (int i = 3; i >= 0; --i)
            w = w << 8 | bytes[at + size_t(i)];
        return w;
    };
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        const uint32_t id = word(at);
        if (id == kDivisorKey) {
            divisor_ = std::max(1u, word(at + 4));
            continue;
        }
        const auto it = values_.find(id);
        if (it == values_.end()) continue;
        try {
            check(id, it->second, word(at + 4));
        } catch (const SimFail&) {
            continue; // a board described differently now: the power-on value stands
        }
        it->second.value = word(at + 4);
    }
}

uint32_t ParamStore::get(uint32_t id) const {
    const auto it = values_.find(id);
    // Read-only entries can be read; unknown and write-only ones fail with InvalidParamId.
    if (it == values_.end() || it->second.kind == Kind::WriteOnly)
        throw SimFail{QlError::InvalidParamId};
    // Rates read back as the board makes them.
    if (id == SampleRateFloat) return std::bit_cast<uint32_t>(float(rate()));
    // The numerator reads back as the produced rate times the stored divisor, rounded: a produced
    // rate of 3000.3 with divisor 1 reads 3000.
    if (id == SampleRateNumerator)
        return uint32_t(std::llround(rate() * double(std::max(1u, raw(SampleRateDivisor)))));
    // Flag registers come back with whatever the neighbouring bits hold.
    return it->second.kind == Kind::Flag ? (it->second.value | noise_) : it->second.value;
}

// Unknown ids read 0 instead of throwing.
uint32_t ParamStore::raw(uint32_t id) const {
    const auto it = values_.find(id);
    return it == values_.end() ? 0 : it->second.value;
}

// Board-side write: skips check() and the rate update, accepts an entry of any kind, and ignores
// unknown ids.
void ParamStore::setReadOnly(uint32_t id, uint32_t value) {
    const auto it = values_.find(id);
    if (it != values_.end()) it->second.value = value;
}

} // namespace sim
