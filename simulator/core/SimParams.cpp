#include "simulator/core/SimParams.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace sim {

using namespace QlParam;

ParamStore::ParamStore(Flavour flavour, const BoardDef& def)
    : def_(def), noise_(((def.serial() * 0x9E3779B1u) | 0x01000000u) & 0xFFFFFF00u) {
    const bool daq = flavour == Flavour::Daq;
    const uint32_t rate = 1000;

    add(ScanSize, 1000, Kind::Value);
    add(ExtTriggerWord, daq ? 0x20000 : 0x1A0000, Kind::Value);
    add(DmaBlockCount, daq ? 64 : 32, Kind::Value);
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
    // Power-on values from the board description; identifiers the library lacks stay unknown.
    for (const auto& [id, value] : def.params)
        if (const auto it = values_.find(id); it != values_.end()) it->second.value = value;
    divisor_ = divisorFor(std::bit_cast<float>(raw(SampleRateFloat)));
}

double ParamStore::divisorFor(double wanted) const {
    return std::max(1.0, std::round(timebase() / wanted));
}

void ParamStore::add(uint32_t id, uint32_t value, Kind kind, bool capable, bool needsCapability) {
    values_[id] = Entry{value, kind, needsCapability, capable};
}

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
    switch (id) {
    case SampleRateNumerator:
    case ScanSize:
    case DmaBlockCount:
        if (value == 0) refuse();
        break;
    case SampleRateDivisor: {
        uint32_t p = 1;
        while (p < value && p <= 100000000u)
            p *= 10;
        if (p != value) refuse();
        break;
    }
    case SlaveClockDivisor:
        if (value < 1 || value > 256) refuse();
        break;
    case ResetCounter:
        if (value >= def_.ctr) throw SimFail{QlError::InvalidChannelNo};
        break;
    default:
        break;
    }
}

void ParamStore::set(uint32_t id, uint32_t value) {
    const auto it = values_.find(id);
    if (it == values_.end()) throw SimFail{QlError::InvalidParamId};
    check(id, it->second, value);
    it->second.value = value;
    if (id == SampleRateFloat) divisor_ = divisorFor(std::bit_cast<float>(value));
    if (id == SampleRateNumerator || id == SampleRateDivisor)
        divisor_ = divisorFor(double(raw(SampleRateNumerator)) /
                              double(std::max(1u, raw(SampleRateDivisor))));
}

uint32_t ParamStore::get(uint32_t id) const {
    const auto it = values_.find(id);
    if (it == values_.end() || it->second.kind == Kind::WriteOnly)
        throw SimFail{QlError::InvalidParamId};
    // Rates read back as the board makes them.
    if (id == SampleRateFloat) return std::bit_cast<uint32_t>(float(rate()));
    if (id == SampleRateNumerator)
        return uint32_t(std::llround(rate() * double(std::max(1u, raw(SampleRateDivisor)))));
    // Flag registers come back with whatever the neighbouring bits hold.
    return it->second.kind == Kind::Flag ? (it->second.value | noise_) : it->second.value;
}

uint32_t ParamStore::raw(uint32_t id) const {
    const auto it = values_.find(id);
    return it == values_.end() ? 0 : it->second.value;
}

void ParamStore::setReadOnly(uint32_t id, uint32_t value) {
    const auto it = values_.find(id);
    if (it != values_.end()) it->second.value = value;
}

} // namespace sim
