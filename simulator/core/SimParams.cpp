#include "simulator/core/SimParams.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace sim {
namespace {

constexpr uint32_t kParamRateNumerator = 257;
constexpr uint32_t kParamRateDivisor = 259;
constexpr uint32_t kParamRate = 272;

} // namespace

ParamStore::ParamStore(Flavour flavour, const BoardDef& def)
    : def_(def), noise_(((def.serial() * 0x9E3779B1u) | 0x01000000u) & 0xFFFFFF00u) {
    const bool daq = flavour == Flavour::Daq;
    const uint32_t rate = 1000;

    add(258, 1000, Kind::Value);                                 // scan size
    add(262, daq ? 0x20000 : 0x1A0000, Kind::Value);             // external trigger word
    add(263, daq ? 64 : 32, Kind::Value);                        // DMA block count
    add(272, std::bit_cast<uint32_t>(float(rate)), Kind::Float); // sample rate
    add(513, 1, Kind::Value);
    add(514, daq ? 0x200000 : 0x80000, Kind::Value);
    add(518, 1, Kind::Value);
    add(519, daq ? 0x200000 : 0x80000, Kind::Value);
    add(524, daq ? 0x100000 : 0x180000, Kind::Value);
    for (uint32_t base : {529u, 545u}) {
        add(base, 1, Kind::Value);     // high count
        add(base + 1, 1, Kind::Value); // low count
        add(base + 2, 0, Kind::Value); // flags
    }
    add(1281, 0, Kind::Flag, def.extTrigger, true);
    add(1282, 0, Kind::Flag, def.extClock, true);
    add(1286, 0, Kind::Flag);
    add(1287, 0, Kind::Flag);
    add(1301, 0, Kind::Flag);
    add(1318, 0, Kind::Flag, def.ctrClkOut, true);
    add(1319, 0, Kind::Flag, def.ctrClkOut, true);
    add(1320, 0, Kind::Flag, def.extraCtr, true);
    add(1363, 10, Kind::Value); // CAN polling time, ms
    for (uint32_t id = 1792; id <= 1795; ++id)
        add(id, 0, Kind::ReadOnly); // CAN status, errors
    add(1827, 0, Kind::ReadOnly);   // group status
    add(2561, daq ? 10000 : 600000, Kind::Value);

    if (daq) {
        add(257, rate, Kind::Value); // rate numerator
        add(259, 1, Kind::Value);    // rate divisor
        for (uint32_t id = 266; id <= 269; ++id)
            add(id, 0, Kind::Value);
        add(522, 1, Kind::Value);
        for (uint32_t id = 1297; id <= 1300; ++id)
            add(id, 0, Kind::Flag);
        add(1302, 0, Kind::Flag, def.multiplex, true);
        add(1303, def.master ? 1 : 0, Kind::Flag);
        add(1362, 0, Kind::WriteOnly); // reset counter
        add(1536, def.ctrAdj, Kind::ReadOnly);
        add(1537, def.subCtrSupport, Kind::ReadOnly);
        add(1538, def.subCtr, Kind::ReadOnly);
    } else {
        add(260, 1, Kind::Value); // slave clock divisor
        add(520, 1, Kind::Value);
        for (uint32_t k = 0; k < 3; ++k) {
            add(561 + 3 * k, 1, Kind::Value);
            add(562 + 3 * k, 0x80000, Kind::Value);
            add(563 + 3 * k, 0, Kind::Value);
        }
        add(576, 0x80000, Kind::Value);
        add(1283, def.packed, Kind::Flag);
        add(1285, 0, Kind::Value); // AI blocks to skip
        add(1288, 0, Kind::Flag);
        add(1321, 0, Kind::Flag, def.extPll, true);
        for (uint32_t id = 1536; id <= 1539; ++id)
            add(id, 0, Kind::Flag); // sense selects
        add(2049, def.master, Kind::ReadOnly);
        add(2563, 0, Kind::WriteOnly); // event handle
    }
    // Power-on values from the board description; identifiers the library lacks stay unknown.
    for (const auto& [id, value] : def.params)
        if (const auto it = values_.find(id); it != values_.end()) it->second.value = value;
    divisor_ = divisorFor(std::bit_cast<float>(raw(272)));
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
    case 257:
    case 258:
    case 263:
        if (value == 0) refuse();
        break;
    case 259: {
        uint32_t p = 1;
        while (p < value && p <= 100000000u)
            p *= 10;
        if (p != value) refuse();
        break;
    }
    case 260:
        if (value < 1 || value > 256) refuse();
        break;
    case 1362:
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
    if (id == kParamRate) divisor_ = divisorFor(std::bit_cast<float>(value));
    if (id == kParamRateNumerator || id == kParamRateDivisor)
        divisor_ = divisorFor(double(raw(kParamRateNumerator)) /
                              double(std::max(1u, raw(kParamRateDivisor))));
}

uint32_t ParamStore::get(uint32_t id) const {
    const auto it = values_.find(id);
    if (it == values_.end() || it->second.kind == Kind::WriteOnly)
        throw SimFail{QlError::InvalidParamId};
    // Rates read back as the board makes them.
    if (id == kParamRate) return std::bit_cast<uint32_t>(float(rate()));
    if (id == kParamRateNumerator)
        return uint32_t(std::llround(rate() * double(std::max(1u, raw(kParamRateDivisor)))));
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
