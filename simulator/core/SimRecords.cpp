/*
 * Builds the records a board reports about itself from its board description and, for the Enabled
 * fields, from the current parameter values. commonSpec fills the fields both library layouts
 * share, and daqSpec and dsaSpec add each layout's own. shortSpec cuts the active family's record
 * down to the older fixed-size form.
 */
#include "simulator/core/SimRecords.h"

#include <cstring>

namespace sim {
namespace {

// Fields both layouts share under the same names.
template <class Spec> Spec commonSpec(const Board& b) {
    const BoardDef& d = b.def;
    Spec s{};
    s.FpgaMainVer = d.fpgaMain;
    s.FpgaSubVer = d.fpgaSub;
    s.ModelNo = d.model;
    s.MaxChannelCountAI = d.ai;
    s.MaxChannelCountCTR = d.ctr;
    s.MaxChannelCountSubCTR = d.subCtr;
    s.MaxChannelCountDI = d.di;
    s.MaxChannelCountCAN = d.can;
    s.MaxSampleRate = d.maxRate;
    s.MinSampleRate = d.minRate;
    s.Resolution = d.resolution;
    s.InputVoltageRange = d.inputRange;
    s.SupportRs485 = d.rs485;
    // The counter, digital input and CAN support flags follow from a nonzero channel count rather
    // than from separate description fields.
    s.SupportCTR = d.ctr > 0;
    s.SupportDI = d.di > 0;
    s.SupportCAN = d.can > 0;
    s.SupportExtTrigger = d.extTrigger;
    s.SupportExtClock = d.extClock;
    s.SupportCTR_ClkOut = d.ctrClkOut;
    s.SupportCTR_SharedDI = d.ctrSharedDi;
    s.SupportExtraCtr = d.extraCtr;
    // Set only when the board has the extra counter and the program has switched it on; raw()
    // leaves out the noise get() would add to the flag.
    s.EnabledExtraCtr = d.extraCtr && b.params.raw(QlParam::ExtraCtrEnable) != 0;
    s.SupportCTR_ADJ = d.ctrAdj;
    s.SupportSubCTR = d.subCtrSupport;
    return s;
}

} // namespace

daq::TQlBoardSpecInfoEx daqSpec(const Board& b) {
    auto s = commonSpec<daq::TQlBoardSpecInfoEx>(b);
    s.SupportMultiplex = b.def.multiplex;
    s.EnabledMultiplex = b.def.multiplex && b.params.raw(QlParam::MultiplexMode) != 0;
    return s;
}

dsa::TQlBoardSpecInfoEx dsaSpec(const Board& b) {
    auto s = commonSpec<dsa::TQlBoardSpecInfoEx>(b);
    s.SupportAI_AMP = b.def.aiAmp;
    s.SupportExtPLLClock = b.def.extPll;
    s.SupportUart = b.def.uart;
    return s;
}

TQlBoardPciInfo pciInfo(const BoardDef& d) {
    TQlBoardPciInfo p{};
    p.SlotNo = d.slot;
    p.BusNo = d.bus;
    p.BoardMode = d.mode;
    p.Master = d.master;
    p.Term = d.term;
    return p;
}

std::array<uint8_t, kShortSpecBytes> shortSpec(const Board& b) {
    std::array<uint8_t, kShortSpecBytes> out{};
    if (b.flavour == Flavour::Daq) {
        const auto s = daqSpec(b);
        // Copies from the start of the record through the 4 bytes at MaxSampleRate's offset; out{}
        // leaves the remaining bytes zero.
        std::memcpy(out.data(), &s, offsetof(daq::TQlBoardSpecInfoEx, MaxSampleRate) + 4);
    } else {
        const auto s = dsaSpec(b);
        std::memcpy(out.data(), &s, offsetof(dsa::TQlBoardSpecInfoEx, MaxSampleRate) + 4);
    }
    return out;
}

} // namespace sim
