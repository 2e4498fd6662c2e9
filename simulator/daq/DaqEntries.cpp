// The entries of the data-acquisition library whose records or arguments are its own.

#include "simulator/common/AcquisitionAccess.h"
#include "simulator/common/ChannelAccess.h"
#include "simulator/common/SerialAccess.h"
#include "simulator/common/StoreAccess.h"
#include "simulator/core/SimRecords.h"

QL_ENTRIES(QLSIM_DECLARE_DAQ)

using namespace sim;

// Reports the data-acquisition flavour for this library's entries.
Flavour sim::libraryFlavour() {
    return Flavour::Daq;
}

namespace {

// Valid gain codes are 0 to 3; aiChannel rejects any higher code.
constexpr uint8_t kGainCodes = 4; // x1, x2, x4, x8
// A pairable channel's partner is its local number plus 8.
constexpr uint32_t kPairOffset = 8;
// setSuper accepts SubCtrSigType values 0 to 3 and SubCtrMode values 0 to 3.
constexpr uint32_t kSubCtrSignals = 4;
constexpr uint32_t kSubCtrModes = 4; // off, 1..3

// The gain code is checked before the channel is resolved, so a bad code fails with InvalidValue
// even when the channel number is also bad.
ChannelRef aiChannel(SimLibrary& s, uint32_t board, bool group, uint32_t channel,
                     uint8_t gainCode) {
    if (gainCode >= kGainCodes) throw SimFail{QlError::InvalidValue};
    return s.channel(board, group, ChannelKind::AI, channel);
}

// Example: a board with aiPair and 16 AI channels gives channel 3 the partner 11. Channel 8 has no
// partner, and neither does any channel on a board with 12 AI channels.
bool hasPair(const ChannelRef& ref) {
    return ref.board.def.aiPair && ref.local < kPairOffset && ref.board.def.ai >= 2 * kPairOffset;
}

// Returns the stored gain code as it is; reading does not check it.
bool getGain(const char* entry, uint32_t board, bool group, uint32_t channel, uint8_t* gainCode) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, group, ChannelKind::AI, channel);
        deref(gainCode) = ref.board.ai[ref.local].gain;
    });
}

// Takes a pointer so the by-value and by-reference entries share one path. The code is checked
// before it is stored.
bool setGain(const char* entry, uint32_t board, bool group, uint32_t channel,
             const uint8_t* gainCode) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const uint8_t code = deref(gainCode);
        const ChannelRef ref = aiChannel(s, board, group, channel, code);
        ref.board.ai[ref.local].gain = code;
    });
}

// Starts from a zeroed record, so every field other than HasPair and GainMode reads 0.
bool getPropEx(const char* entry, uint32_t board, bool group, uint32_t channel,
               TQlChannelPropEx* prop) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, group, ChannelKind::AI, channel);
        TQlChannelPropEx p{};
        p.HasPair = hasPair(ref);
        p.GainMode = ref.board.ai[ref.local].gain;
        deref(prop) = p;
    });
}

// The calibration DAC values of a channel, or of its partner channel when pair is set.
CalDac3& calDac(SimLibrary& s, uint32_t board, bool group, uint32_t channel, uint8_t gainCode,
                bool pair) {
    const ChannelRef ref = aiChannel(s, board, group, channel, gainCode);
    if (pair && !hasPair(ref)) throw SimFail{QlError::InvalidChannelNo};
    const uint32_t physical = ref.local + (pair ? kPairOffset : 0);
    return ref.board.calDacCache[physical * kCalRanges + gainCode];
}

bool getCalDac(const char* entry, uint32_t board, bool group, uint32_t channel, uint8_t gainCode,
               bool pair, daq::TQlChannelCalDac* cal) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const CalDac3& c = calDac(s, board, group, channel, gainCode, pair);
        deref(cal) = daq::TQlChannelCalDac{c.reference, c.offsetGnd, c.offsetSen};
    });
}

bool setCalDac(const char* entry, uint32_t board, bool group, uint32_t channel, uint8_t gainCode,
               bool pair, const daq::TQlChannelCalDac* cal) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const daq::TQlChannelCalDac& c = deref(cal);
        calDac(s, board, group, channel, gainCode, pair) =
            CalDac3{c.Reference, c.OffsetGnd, c.OffsetSen};
    });
}

// Returns the stored record, but SubCtrSupported is always recomputed from the board definition,
// overriding whatever was stored.
bool getSuper(const char* entry, uint32_t board, bool group, uint32_t channel,
              daq::TQlChannelPropSuperCTR* prop) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, group, ChannelKind::CTR, channel);
        auto p = loadBytes<daq::TQlChannelPropSuperCTR>(ref.board.ctr[ref.local].super);
        p.SubCtrSupported = ref.board.def.subCtrSupport && ref.local < ref.board.def.subCtr;
        deref(prop) = p;
    });
}

// SelectSubCTR must be 0 or 1, and 1 only when the board supports a sub-counter on this channel.
// The record is stored as given, and makeCounters later reads SelectSubCTR and SubCtrMode from it.
// Mode 3 is accepted here, but makeCounters writes a zero column for it.
bool setSuper(const char* entry, uint32_t board, bool group, uint32_t channel,
              const daq::TQlChannelPropSuperCTR* prop) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const auto& p = deref(prop);
        const ChannelRef ref = s.channel(board, group, ChannelKind::CTR, channel);
        const bool supported = ref.board.def.subCtrSupport && ref.local < ref.board.def.subCtr;
        if (p.SelectSubCTR > 1 || (p.SelectSubCTR && !supported) ||
            p.SubCtrSigType >= kSubCtrSignals || p.SubCtrMode >= kSubCtrModes)
            throw SimFail{QlError::InvalidValue};
        storeBytes(ref.board.ctr[ref.local].super, p);
    });
}

// The plain DI property setters take a copy of the record's first six bytes: its
// capabilities and the high-byte output enable and mask.
constexpr size_t kPropDIHeadBytes = 6;

// The short counter property: the two capability bytes, then a reset request.
bool getShortProp(const char* entry, uint32_t board, bool group, uint32_t channel, uint8_t* prop) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, group, ChannelKind::CTR, channel);
        uint8_t* out = &deref(prop);
        out[0] = ref.board.def.ctrFilter;
        out[1] = ref.board.def.ctrClkOut;
        out[2] = 0;
    });
}

// Only byte 2 is used, and it must be 0 or 1. A 1 raises the counter's reset count; the next block
// CounterStream writes then restarts that counter from 0.
bool setShortProp(const char* entry, uint32_t board, bool group, uint32_t channel,
                  const uint8_t* prop) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const uint8_t* in = &deref(prop);
        const ChannelRef ref = s.channel(board, group, ChannelKind::CTR, channel);
        if (in[2] > 1) throw SimFail{QlError::InvalidValue};
        if (in[2]) ref.board.ctr[ref.local].requestReset();
    });
}

// Serial devices: the EEPROM and register devices of the main and sub board, and the chips.
uint32_t deviceKey(uint32_t device, uint8_t side) {
    if (side > 1) throw SimFail{QlError::InvalidValue};
    return i2cDaqKey(device, side);
}

} // namespace

QL_EXPORT bool QlGetSpecInfoEx(uint32_t board, daq::TQlBoardSpecInfoEx* info) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { deref(info) = daqSpec(s.board(board)); });
}

QL_EXPORT bool QlSetBoardInfoEx(uint32_t board, const TQlBoardMiscInfoEx* info) {
    return simSetBoardInfoEx(__func__, board, info);
}

QL_EXPORT bool QlCheckDllLoadSt() {
    return SimLibrary::loadedByAnotherProcess();
}

using ReadData = daq::TQlBoardReadData;
// The template argument is explicit because the nullptr arguments give nothing to deduce ReadData
// from. The third argument is true only for the Sync entries.
QL_EXPORT bool QlGetData(uint32_t b, ReadData* ai) {
    return readPositions<ReadData>(__func__, b, false, false, ai, nullptr, nullptr);
}
QL_EXPORT bool QlGetDataEx(uint32_t b, ReadData* ai, ReadData* ctr, ReadData* di) {
    return readPositions(__func__, b, false, false, ai, ctr, di);
}
QL_EXPORT bool QlSyncGetData(uint32_t b, ReadData* ai) {
    return readPositions<ReadData>(__func__, b, true, false, ai, nullptr, nullptr);
}
QL_EXPORT bool QlSyncGetDataEx(uint32_t b, ReadData* ai, ReadData* ctr, ReadData* di) {
    return readPositions(__func__, b, true, false, ai, ctr, di);
}

// Each Sync entry differs from its plain twin only in passing true for group.
QL_EXPORT bool QlGetChannelProp(uint32_t b, uint32_t ch, uint8_t* g) {
    return getGain(__func__, b, false, ch, g);
}
QL_EXPORT bool QlSyncGetChannelProp(uint32_t b, uint32_t ch, uint8_t* g) {
    return getGain(__func__, b, true, ch, g);
}
QL_EXPORT bool QlSetChannelProp(uint32_t b, uint32_t ch, uint8_t g) {
    return setGain(__func__, b, false, ch, &g);
}
QL_EXPORT bool QlSyncSetChannelProp(uint32_t b, uint32_t ch, uint8_t g) {
    return setGain(__func__, b, true, ch, &g);
}
QL_EXPORT bool QlSetChannelPropByRef(uint32_t b, uint32_t ch, const uint8_t* g) {
    return setGain(__func__, b, false, ch, g);
}
QL_EXPORT bool QlSyncSetChannelPropByRef(uint32_t b, uint32_t ch, const uint8_t* g) {
    return setGain(__func__, b, true, ch, g);
}
QL_EXPORT bool QlGetChannelPropEx(uint32_t b, uint32_t ch, TQlChannelPropEx* p) {
    return getPropEx(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncGetChannelPropEx(uint32_t b, uint32_t ch, TQlChannelPropEx* p) {
    return getPropEx(__func__, b, true, ch, p);
}

// The plain and ByRef entries behave the same, since both receive the record through a pointer.
QL_EXPORT bool QlAddChannelCTR(uint32_t b, uint32_t ch, const daq::TQlChannelCTR* r) {
    return addCounter(__func__, b, false, ch, r);
}
QL_EXPORT bool QlAddChannelCTRByRef(uint32_t b, uint32_t ch, const daq::TQlChannelCTR* r) {
    return addCounter(__func__, b, false, ch, r);
}
QL_EXPORT bool QlSyncAddChannelCTR(uint32_t b, uint32_t ch, const daq::TQlChannelCTR* r) {
    return addCounter(__func__, b, true, ch, r);
}
QL_EXPORT bool QlSyncAddChannelCTRByRef(uint32_t b, uint32_t ch, const daq::TQlChannelCTR* r) {
    return addCounter(__func__, b, true, ch, r);
}
QL_EXPORT bool QlGetChannelCTR(uint32_t b, uint32_t ch, daq::TQlChannelCTR* r) {
    return getCounter(__func__, b, false, ch, r);
}
QL_EXPORT bool QlSyncGetChannelCTR(uint32_t b, uint32_t ch, daq::TQlChannelCTR* r) {
    return getCounter(__func__, b, true, ch, r);
}
QL_EXPORT bool QlGetChannelPropCTR(uint32_t b, uint32_t ch, daq::TQlChannelPropCTR* p) {
    return getCounterProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncGetChannelPropCTR(uint32_t b, uint32_t ch, daq::TQlChannelPropCTR* p) {
    return getCounterProp(__func__, b, true, ch, p);
}
QL_EXPORT bool QlSetChannelPropCTR(uint32_t b, uint32_t ch, const daq::TQlChannelPropCTR* p) {
    return setCounterProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSetChannelPropCTRByRef(uint32_t b, uint32_t ch, const daq::TQlChannelPropCTR* p) {
    return setCounterProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncSetChannelPropCTR(uint32_t b, uint32_t ch, const daq::TQlChannelPropCTR* p) {
    return setCounterProp(__func__, b, true, ch, p);
}
QL_EXPORT bool QlSyncSetChannelPropCTRByRef(uint32_t b, uint32_t ch,
                                            const daq::TQlChannelPropCTR* p) {
    return setCounterProp(__func__, b, true, ch, p);
}

QL_EXPORT bool QlGetChannelPropSuperCTR(uint32_t b, uint32_t ch, daq::TQlChannelPropSuperCTR* p) {
    return getSuper(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncGetChannelPropSuperCTR(uint32_t b, uint32_t ch,
                                            daq::TQlChannelPropSuperCTR* p) {
    return getSuper(__func__, b, true, ch, p);
}
QL_EXPORT bool QlSetChannelPropSuperCTR(uint32_t b, uint32_t ch,
                                        const daq::TQlChannelPropSuperCTR* p) {
    return setSuper(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSetChannelPropSuperCTRByRef(uint32_t b, uint32_t ch,
                                             const daq::TQlChannelPropSuperCTR* p) {
    return setSuper(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncSetChannelPropSuperCTR(uint32_t b, uint32_t ch,
                                            const daq::TQlChannelPropSuperCTR* p) {
    return setSuper(__func__, b, true, ch, p);
}

QL_EXPORT bool QlGetChannelPropCTRUpTo10073(uint32_t b, uint32_t ch, uint8_t* p) {
    return getShortProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncGetChannelPropCTRUpTo10073(uint32_t b, uint32_t ch, uint8_t* p) {
    return getShortProp(__func__, b, true, ch, p);
}
QL_EXPORT bool QlSetChannelPropCTRUpTo10073(uint32_t b, uint32_t ch, const uint8_t* p) {
    return setShortProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSetChannelPropCTRUpTo10073ByRef(uint32_t b, uint32_t ch, const uint8_t* p) {
    return setShortProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncSetChannelPropCTRUpTo10073(uint32_t b, uint32_t ch, const uint8_t* p) {
    return setShortProp(__func__, b, true, ch, p);
}
QL_EXPORT bool QlSyncSetChannelPropCTRUpTo10073ByRef(uint32_t b, uint32_t ch, const uint8_t* p) {
    return setShortProp(__func__, b, true, ch, p);
}

QL_EXPORT bool QlGetChannelPropDI(uint32_t b, uint32_t ch, daq::TQlChannelPropDI* p) {
    return getDiProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncGetChannelPropDI(uint32_t b, uint32_t ch, daq::TQlChannelPropDI* p) {
    return getDiProp(__func__, b, true, ch, p);
}
// The plain setters copy only the record's first six bytes; the ByRef setters copy the whole
// record.
QL_EXPORT bool QlSetChannelPropDI(uint32_t b, uint32_t ch, const uint8_t* p) {
    return setDiProp(__func__, b, false, ch, p, kPropDIHeadBytes);
}
QL_EXPORT bool QlSetChannelPropDIByRef(uint32_t b, uint32_t ch, const daq::TQlChannelPropDI* p) {
    return setDiProp(__func__, b, false, ch, p, sizeof(daq::TQlChannelPropDI));
}
QL_EXPORT bool QlSyncSetChannelPropDI(uint32_t b, uint32_t ch, const uint8_t* p) {
    return setDiProp(__func__, b, true, ch, p, kPropDIHeadBytes);
}
QL_EXPORT bool QlSyncSetChannelPropDIByRef(uint32_t b, uint32_t ch,
                                           const daq::TQlChannelPropDI* p) {
    return setDiProp(__func__, b, true, ch, p, sizeof(daq::TQlChannelPropDI));
}

QL_EXPORT bool QlGetChannelCalDac(uint32_t b, uint32_t ch, uint8_t g, daq::TQlChannelCalDac* c) {
    return getCalDac(__func__, b, false, ch, g, false, c);
}
QL_EXPORT bool QlSetChannelCalDac(uint32_t b, uint32_t ch, uint8_t g,
                                  const daq::TQlChannelCalDac* c) {
    return setCalDac(__func__, b, false, ch, g, false, c);
}
QL_EXPORT bool QlSyncGetChannelCalDac(uint32_t b, uint32_t ch, uint8_t g,
                                      daq::TQlChannelCalDac* c) {
    return getCalDac(__func__, b, true, ch, g, false, c);
}
QL_EXPORT bool QlSyncSetChannelCalDac(uint32_t b, uint32_t ch, uint8_t g,
                                      const daq::TQlChannelCalDac* c) {
    return setCalDac(__func__, b, true, ch, g, false, c);
}
// Only the Sync entries can reach a channel's pair.
QL_EXPORT bool QlSyncGetChannelCalDacPair(uint32_t b, uint32_t ch, uint8_t g,
                                          daq::TQlChannelCalDac* c) {
    return getCalDac(__func__, b, true, ch, g, true, c);
}
QL_EXPORT bool QlSyncSetChannelCalDacPair(uint32_t b, uint32_t ch, uint8_t g,
                                          const daq::TQlChannelCalDac* c) {
    return setCalDac(__func__, b, true, ch, g, true, c);
}

// The cache packs Gain into the low 16 bits and Offset into the high 16, so Gain 0x1234 and Offset
// 0x0010 are stored as 0x00101234. Gain codes play no part here.
QL_EXPORT bool QlGetChannelCalAdj(uint32_t board, uint32_t channel, TQlChannelCalAdj* adj) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, false, ChannelKind::AI, channel);
        const uint32_t v = ref.board.calAdjCache[ref.local];
        deref(adj) = TQlChannelCalAdj{uint16_t(v), uint16_t(v >> 16)};
    });
}

QL_EXPORT bool QlSetChannelCalAdj(uint32_t board, uint32_t channel, TQlChannelCalAdj adj) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, false, ChannelKind::AI, channel);
        ref.board.calAdjCache[ref.local] = uint32_t(adj.Gain) | uint32_t(adj.Offset) << 16;
    });
}

// Loads a channel's DAC values into the converter; the model has nothing further to load.
QL_EXPORT bool QlUpdateAiDacForTest(uint32_t board, uint32_t channel, uint8_t gainCode) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { aiChannel(s, board, false, channel, gainCode); });
}

// The unnamed argument is ignored, and the side is checked before any read.
QL_EXPORT bool QlReadEepromEx(uint32_t board, uint32_t device, uint8_t side, uint32_t,
                              uint32_t address, uint32_t* value) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        deref(value) = s.readI2c(board, deviceKey(device, side), address);
    });
}

QL_EXPORT bool QlWriteEepromEx(uint32_t board, uint32_t device, uint8_t side, uint32_t,
                               uint32_t address, uint32_t value) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        s.writeI2c(board, deviceKey(device, side), address, value);
    });
}

// Chips share the serial device space with the EEPROMs, keyed by kI2cChip combined with the chip
// number.
QL_EXPORT bool QlReadChip(uint32_t board, uint32_t chip, uint32_t address, uint32_t* value) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        deref(value) = s.readI2c(board, kI2cChip | chip, address);
    });
}

QL_EXPORT bool QlWriteChip(uint32_t board, uint32_t chip, uint32_t address, uint32_t value) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { s.writeI2c(board, kI2cChip | chip, address, value); });
}

// The data-acquisition boards' RS-485 port runs at 9600 baud; only its route is set.
QL_EXPORT bool QlGetPropRS485(uint32_t board, daq::TQlBoardRs485Prop* prop) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        deref(prop).SelSubBoard = s.serialPort(board, PortKind::Rs485).subBoard();
    });
}
// The value and ByRef setters both store only whether SelSubBoard is non-zero.
QL_EXPORT bool QlSetPropRS485(uint32_t board, daq::TQlBoardRs485Prop prop) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        setPortProps(s, board, PortKind::Rs485, 0, prop.SelSubBoard != 0);
    });
}
QL_EXPORT bool QlSetPropRS485ByRef(uint32_t board, const daq::TQlBoardRs485Prop* prop) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        setPortProps(s, board, PortKind::Rs485, 0, deref(prop).SelSubBoard != 0);
    });
}
// CAN properties go through the shared setter, not through a data-acquisition record.
QL_EXPORT bool QlSetPropCAN(uint32_t board, uint32_t canNo, const TQlBoardCanProp* prop) {
    return simSetPropCAN(__func__, board, canNo, prop);
}
// Board and channel information from the stored file is filled in through the shared store
// helpers.
QL_EXPORT bool QlSyncGetBoardInfoFromFile(daq::TQlStoreBoardInfo* boards) {
    return storeBoards(__func__, boards);
}
QL_EXPORT bool QlSyncGetChannelInfoFromFile(daq::TQlStoreChannelInfo* channels) {
    return storeChannels(__func__, channels);
}
