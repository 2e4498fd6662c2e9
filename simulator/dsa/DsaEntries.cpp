// The entries of the dynamic-signal library whose records or arguments are its own.

#include "board/ModelBits.h"
#include "simulator/common/AcquisitionAccess.h"
#include "simulator/common/ChannelAccess.h"
#include "simulator/common/SerialAccess.h"
#include "simulator/common/StoreAccess.h"
#include "simulator/core/SimAdjust.h"
#include "simulator/core/SimClocks.h"
#include "simulator/core/SimRecords.h"
#include "simulator/core/SimScaling.h"

#include <bit>
#include <cmath>
#include <iterator>

QL_ENTRIES(QLSIM_DECLARE_DSA)

using namespace sim;

// Shared simulator code asks this to learn that the loaded library is the DSA flavour.
Flavour sim::libraryFlavour() {
    return Flavour::Dsa;
}

namespace {

// Gain codes 0 to 4 are accepted; setProp rejects a GainMode of 5 or more with InvalidValue.
constexpr uint8_t kGainCodes = 5;     // x1 .. x16
// An AcCoupling from 0 to 2 is valid on boards with the amplifier.
constexpr uint16_t kAcCouplings = 3;  // 3.4 Hz, 0.15 Hz, DC
// setIcp accepts an ICPControl of 0 or 1 only.
constexpr uint16_t kIcpLevels = 2;    // 4 mV, 8 mV
// getIcp reports this value when the channel's icpCurrent is set, and 0 otherwise.
constexpr uint16_t kIcpCurrentOk = 1; // ICP status: current flows (simulator/Parameters.md)

// The lambda adds one for each board whose IsOlderModel result equals older. With one older and
// two newer boards, QlGetOldBoardCount gives 1 and QlGetNewBoardCount gives 2.
int32_t countBoards(const char* entry, bool older) {
    return lib().count(entry, 0, [&](SimLibrary& s) {
        int32_t n = 0;
        for (uint32_t b = 0; b < s.boardCount(); ++b)
            n += IsOlderModel(s.board(b).def.model) == older;
        return n;
    });
}

// Builds the channel record from the board's packing, its amplifier flag and the channel's stored
// settings.
dsa::TQlChannelProp aiProp(const ChannelRef& ref) {
    const AiChannel& c = ref.board.ai[ref.local];
    // p{} zeroes every field, so on a board without the amplifier the four amplifier fields read
    // as 0.
    dsa::TQlChannelProp p{};
    p.Packed = ref.board.packed();
    p.SupportAiAmp = ref.board.def.aiAmp;
    p.GainMode = c.gain;
    p.Reserved = c.reserved;
    if (ref.board.def.aiAmp) {
        p.AcCoupling = c.acCoupling;
        p.AmpGain = c.ampGain;
        p.CurrentOnOff = c.currentOnOff;
        p.SingleEnded = c.singleEnded;
    }
    return p;
}

// group is true for the Sync entries and false for the rest, and s.channel resolves the board's AI
// channel with it.
bool getProp(const char* entry, uint32_t board, bool group, uint32_t channel,
             dsa::TQlChannelProp* prop) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        deref(prop) = aiProp(s.channel(board, group, ChannelKind::AI, channel));
    });
}

// Amplifier settings are taken only from boards that have the amplifier.
bool setProp(const char* entry, uint32_t board, bool group, uint32_t channel,
             const dsa::TQlChannelProp* prop) {
    // Every field is checked before anything is written, so a rejected record leaves the channel
    // unchanged.
    return lib().call(entry, board, [&](SimLibrary& s) {
        const dsa::TQlChannelProp& p = deref(prop);
        const ChannelRef ref = s.channel(board, group, ChannelKind::AI, channel);
        const bool amp = ref.board.def.aiAmp;
        // The gain code is checked on every board, with or without the amplifier.
        if (p.GainMode >= kGainCodes) throw SimFail{QlError::InvalidValue};
        // The amplifier fields are checked only when the board has the amplifier. On a board
        // without it, an AcCoupling of 7 is accepted and then ignored. The AmpGain bound is the
        // size of kAmpGains.
        if (amp && (p.AcCoupling >= kAcCouplings || p.AmpGain >= std::size(kAmpGains) ||
                    p.CurrentOnOff > 1 || p.SingleEnded > 1))
            throw SimFail{QlError::InvalidValue};
        AiChannel& c = ref.board.ai[ref.local];
        c.gain = p.GainMode;
        c.reserved = p.Reserved;
        if (amp) {
            c.acCoupling = p.AcCoupling;
            c.ampGain = p.AmpGain;
            c.currentOnOff = p.CurrentOnOff;
            c.singleEnded = p.SingleEnded;
        }
    });
}

// Fails with NotSupported for a board without the amplifier, so the ICP entries return an error
// instead of touching its fields.
ChannelRef ampChannel(SimLibrary& s, uint32_t board, bool group, uint32_t channel) {
    const ChannelRef ref = s.channel(board, group, ChannelKind::AI, channel);
    if (!ref.board.def.aiAmp) throw SimFail{QlError::NotSupported};
    return ref;
}

bool getIcp(const char* entry, uint32_t board, bool group, uint32_t channel,
            dsa::TQlChannelPropICP* icp) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const ChannelRef ref = ampChannel(s, board, group, channel);
        const AiChannel& c = ref.board.ai[ref.local];
        // The status pairs the stored control level with kIcpCurrentOk or 0, depending on
        // icpCurrent.
        deref(icp) =
            dsa::TQlChannelPropICP{c.icpControl, uint16_t(c.icpCurrent ? kIcpCurrentOk : 0)};
    });
}

bool setIcp(const char* entry, uint32_t board, bool group, uint32_t channel,
            const dsa::TQlChannelPropICP* icp) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const dsa::TQlChannelPropICP& p = deref(icp);
        const ChannelRef ref = ampChannel(s, board, group, channel);
        // Only ICPControl is stored; the current status in the caller's record is ignored.
        if (p.ICPControl >= kIcpLevels) throw SimFail{QlError::InvalidValue};
        ref.board.ai[ref.local].icpControl = p.ICPControl;
    });
}

// The mode must be below the board's calModeCount. The cache holds kCalModesDsa entries per
// channel, so channel 2, mode 1 maps to index 2 * kCalModesDsa + 1. It returns a reference, and
// setCalDac writes through it into the cache.
CalDacDsa& calDac(SimLibrary& s, uint32_t board, bool group, uint32_t channel, uint32_t mode) {
    const ChannelRef ref = s.channel(board, group, ChannelKind::AI, channel);
    if (mode >= calModeCount(ref.board)) throw SimFail{QlError::InvalidValue};
    return ref.board.calDacDsaCache[ref.local * kCalModesDsa + mode];
}

bool getCalDac(const char* entry, uint32_t board, bool group, uint32_t channel, uint32_t mode,
               dsa::TQlChannelCalDac* cal) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const CalDacDsa& c = calDac(s, board, group, channel, mode);
        deref(cal) = dsa::TQlChannelCalDac{c.offset, c.gain};
    });
}

bool setCalDac(const char* entry, uint32_t board, bool group, uint32_t channel, uint32_t mode,
               const dsa::TQlChannelCalDac& cal) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        // The gain must be finite and above zero, so NaN, infinities, 0 and negative gains are
        // rejected; the offset is not checked.
        if (!std::isfinite(cal.Gain) || cal.Gain <= 0) throw SimFail{QlError::InvalidValue};
        calDac(s, board, group, channel, mode) = CalDacDsa{cal.Offset, cal.Gain};
    });
}

float getFactor(const char* entry, uint32_t board, bool group, uint32_t channel) {
    // 0.0f is passed to lib().value together with the lambda that computes the channel's factor.
    return lib().value<float>(entry, board, 0.0f, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, group, ChannelKind::AI, channel);
        return dsaFactor(ref.board, ref.local);
    });
}

int32_t getOffset(const char* entry, uint32_t board, bool group, uint32_t channel) {
    return lib().value<int32_t>(entry, board, 0, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, group, ChannelKind::AI, channel);
        // Only the offset part of the channel's calibration is returned.
        return dsaCalibration(ref.board, ref.local).offset;
    });
}

} // namespace

QL_EXPORT int32_t QlGetNewBoardCount() {
    return countBoards(__func__, false);
}
QL_EXPORT int32_t QlGetOldBoardCount() {
    return countBoards(__func__, true);
}

QL_EXPORT bool QlGetSpecInfoEx(uint32_t board, dsa::TQlBoardSpecInfoEx* info) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { deref(info) = dsaSpec(s.board(board)); });
}

// The shared setter gets the address of this by-value copy of the caller's record.
QL_EXPORT bool QlSetBoardInfoEx(uint32_t board, TQlBoardMiscInfoEx info) {
    return simSetBoardInfoEx(__func__, board, &info);
}

// The rates travel as raw float bits in a uint32_t. The wanted bits are read as a float,
// possibleRate gives a double, and that double is narrowed to float and returned as bits.
QL_EXPORT bool QlSampleRateCheck(uint32_t board, uint32_t wantedRateBits,
                                 uint32_t* possibleRateBits) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        const double possible = s.possibleRate(board, std::bit_cast<float>(wantedRateBits));
        deref(possibleRateBits) = std::bit_cast<uint32_t>(float(possible));
    });
}
using ReadData = dsa::TQlBoardReadData;
using ReadDataAdv = dsa::TQlBoardReadDataAdv;
// The record type is given explicitly because the null counter and digital pointers give nothing
// to deduce it from. The third argument picks the Sync path, and the fourth picks the Adv records.
QL_EXPORT bool QlGetData(uint32_t b, ReadData* ai) {
    return readPositions<ReadData>(__func__, b, false, false, ai, nullptr, nullptr);
}
QL_EXPORT bool QlGetDataEx(uint32_t b, ReadData* ai, ReadData* ctr, ReadData* di) {
    return readPositions(__func__, b, false, false, ai, ctr, di);
}
QL_EXPORT bool QlGetDataEx1(uint32_t b, ReadDataAdv* ai, ReadDataAdv* ctr, ReadDataAdv* di) {
    return readPositions(__func__, b, false, true, ai, ctr, di);
}
QL_EXPORT bool QlSyncGetData(uint32_t b, ReadData* ai) {
    return readPositions<ReadData>(__func__, b, true, false, ai, nullptr, nullptr);
}
QL_EXPORT bool QlSyncGetDataEx(uint32_t b, ReadData* ai, ReadData* ctr, ReadData* di) {
    return readPositions(__func__, b, true, false, ai, ctr, di);
}
QL_EXPORT bool QlSyncGetDataEx1(uint32_t b, ReadDataAdv* ai, ReadDataAdv* ctr, ReadDataAdv* di) {
    return readPositions(__func__, b, true, true, ai, ctr, di);
}

// Scans the reader has moved past, and scans the clock has made (also those of the block not
// complete yet); QlGetCurrentPos gives the scans written.
QL_EXPORT int64_t QlGetCurrentPosEx(uint32_t b) {
    // Position::Taken and Position::Clocked choose which of the two counts scanPosition returns.
    return scanPosition(__func__, b, Position::Taken);
}
QL_EXPORT int64_t QlGetCurrentPosTest(uint32_t b) {
    return scanPosition(__func__, b, Position::Clocked);
}

// What these would add to the reads above is not known; they answer like a board without them.
QL_EXPORT bool QlGetDataSkipEx(uint32_t, ReadDataAdv*, ReadDataAdv*, ReadDataAdv*) {
    // All three entries return the library's unsupported result without reading their arguments.
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlSyncGetDataEx3(uint32_t, ReadData*, ReadData*, ReadData*) {
    return SimLibrary::unsupported();
}
QL_EXPORT bool QlSyncGetDataSkipEx(uint32_t, ReadDataAdv*, ReadDataAdv*, ReadDataAdv*) {
    return SimLibrary::unsupported();
}

QL_EXPORT bool QlGetChannelProp(uint32_t b, uint32_t ch, dsa::TQlChannelProp* p) {
    return getProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncGetChannelProp(uint32_t b, uint32_t ch, dsa::TQlChannelProp* p) {
    return getProp(__func__, b, true, ch, p);
}
// The by-value entries pass the address of their own copy, and the ByRef entries pass the caller's
// pointer, so both reach setProp in the same way.
QL_EXPORT bool QlSetChannelProp(uint32_t b, uint32_t ch, dsa::TQlChannelProp p) {
    return setProp(__func__, b, false, ch, &p);
}
QL_EXPORT bool QlSyncSetChannelProp(uint32_t b, uint32_t ch, dsa::TQlChannelProp p) {
    return setProp(__func__, b, true, ch, &p);
}
QL_EXPORT bool QlSetChannelPropByRef(uint32_t b, uint32_t ch, const dsa::TQlChannelProp* p) {
    return setProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncSetChannelPropByRef(uint32_t b, uint32_t ch, const dsa::TQlChannelProp* p) {
    return setProp(__func__, b, true, ch, p);
}

QL_EXPORT bool QlGetAIChannelPropICP(uint32_t b, uint32_t ch, dsa::TQlChannelPropICP* p) {
    return getIcp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncGetAIChannelPropICP(uint32_t b, uint32_t ch, dsa::TQlChannelPropICP* p) {
    return getIcp(__func__, b, true, ch, p);
}
QL_EXPORT bool QlSetAIChannelPropICP(uint32_t b, uint32_t ch, const dsa::TQlChannelPropICP* p) {
    return setIcp(__func__, b, false, ch, p);
}
// The ByRef form takes a pointer just like the plain form, so both call setIcp identically.
QL_EXPORT bool QlSetAIChannelPropICPByRef(uint32_t b, uint32_t ch,
                                          const dsa::TQlChannelPropICP* p) {
    return setIcp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncSetAIChannelPropICP(uint32_t b, uint32_t ch, const dsa::TQlChannelPropICP* p) {
    return setIcp(__func__, b, true, ch, p);
}
QL_EXPORT bool QlSyncSetAIChannelPropICPByRef(uint32_t b, uint32_t ch,
                                              const dsa::TQlChannelPropICP* p) {
    return setIcp(__func__, b, true, ch, p);
}

QL_EXPORT float QlGetChannelFactor(uint32_t b, uint32_t ch) {
    return getFactor(__func__, b, false, ch);
}
QL_EXPORT float QlSyncGetChannelFactor(uint32_t b, uint32_t ch) {
    return getFactor(__func__, b, true, ch);
}
QL_EXPORT int32_t QlGetChannelOffset(uint32_t b, uint32_t ch) {
    return getOffset(__func__, b, false, ch);
}
QL_EXPORT int32_t QlSyncGetChannelOffset(uint32_t b, uint32_t ch) {
    return getOffset(__func__, b, true, ch);
}

// Both forms take a pointer and call addCounter with the same arguments.
QL_EXPORT bool QlAddChannelCTR(uint32_t b, uint32_t ch, const dsa::TQlChannelCTR* r) {
    return addCounter(__func__, b, false, ch, r);
}
QL_EXPORT bool QlAddChannelCTRByRef(uint32_t b, uint32_t ch, const dsa::TQlChannelCTR* r) {
    return addCounter(__func__, b, false, ch, r);
}
QL_EXPORT bool QlSyncAddChannelCTR(uint32_t b, uint32_t ch, const dsa::TQlChannelCTR* r) {
    return addCounter(__func__, b, true, ch, r);
}
QL_EXPORT bool QlSyncAddChannelCTRByRef(uint32_t b, uint32_t ch, const dsa::TQlChannelCTR* r) {
    return addCounter(__func__, b, true, ch, r);
}
QL_EXPORT bool QlGetChannelCTR(uint32_t b, uint32_t ch, dsa::TQlChannelCTR* r) {
    return getCounter(__func__, b, false, ch, r);
}
QL_EXPORT bool QlSyncGetChannelCTR(uint32_t b, uint32_t ch, dsa::TQlChannelCTR* r) {
    return getCounter(__func__, b, true, ch, r);
}
QL_EXPORT bool QlGetChannelPropCTR(uint32_t b, uint32_t ch, dsa::TQlChannelPropCTR* p) {
    return getCounterProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncGetChannelPropCTR(uint32_t b, uint32_t ch, dsa::TQlChannelPropCTR* p) {
    return getCounterProp(__func__, b, true, ch, p);
}
QL_EXPORT bool QlSetChannelPropCTR(uint32_t b, uint32_t ch, dsa::TQlChannelPropCTR p) {
    return setCounterProp(__func__, b, false, ch, &p);
}
QL_EXPORT bool QlSetChannelPropCTRByRef(uint32_t b, uint32_t ch, const dsa::TQlChannelPropCTR* p) {
    return setCounterProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncSetChannelPropCTR(uint32_t b, uint32_t ch, dsa::TQlChannelPropCTR p) {
    return setCounterProp(__func__, b, true, ch, &p);
}
QL_EXPORT bool QlSyncSetChannelPropCTRByRef(uint32_t b, uint32_t ch,
                                            const dsa::TQlChannelPropCTR* p) {
    return setCounterProp(__func__, b, true, ch, p);
}

QL_EXPORT bool QlGetChannelPropDI(uint32_t b, uint32_t ch, dsa::TQlChannelPropDI* p) {
    return getDiProp(__func__, b, false, ch, p);
}
QL_EXPORT bool QlSyncGetChannelPropDI(uint32_t b, uint32_t ch, dsa::TQlChannelPropDI* p) {
    return getDiProp(__func__, b, true, ch, p);
}
// The by-value form holds only the head record and passes its size, while the ByRef forms pass the
// size of the full TQlChannelPropDI. setDiProp is told this way how much of the record it may
// read.
QL_EXPORT bool QlSetChannelPropDI(uint32_t b, uint32_t ch, dsa::TQlChannelPropDIHead p) {
    return setDiProp(__func__, b, false, ch, &p, sizeof p);
}
QL_EXPORT bool QlSetChannelPropDIByRef(uint32_t b, uint32_t ch, const dsa::TQlChannelPropDI* p) {
    return setDiProp(__func__, b, false, ch, p, sizeof(dsa::TQlChannelPropDI));
}
QL_EXPORT bool QlSyncSetChannelPropDI(uint32_t b, uint32_t ch, dsa::TQlChannelPropDIHead p) {
    return setDiProp(__func__, b, true, ch, &p, sizeof p);
}
QL_EXPORT bool QlSyncSetChannelPropDIByRef(uint32_t b, uint32_t ch,
                                           const dsa::TQlChannelPropDI* p) {
    return setDiProp(__func__, b, true, ch, p, sizeof(dsa::TQlChannelPropDI));
}

QL_EXPORT bool QlGetChannelCalDac(uint32_t b, uint32_t ch, uint32_t m, dsa::TQlChannelCalDac* c) {
    return getCalDac(__func__, b, false, ch, m, c);
}
QL_EXPORT bool QlSyncGetChannelCalDac(uint32_t b, uint32_t ch, uint32_t m,
                                      dsa::TQlChannelCalDac* c) {
    return getCalDac(__func__, b, true, ch, m, c);
}
QL_EXPORT bool QlSetChannelCalDac(uint32_t b, uint32_t ch, uint32_t m, dsa::TQlChannelCalDac c) {
    return setCalDac(__func__, b, false, ch, m, c);
}
QL_EXPORT bool QlSyncSetChannelCalDac(uint32_t b, uint32_t ch, uint32_t m,
                                      dsa::TQlChannelCalDac c) {
    return setCalDac(__func__, b, true, ch, m, c);
}

// The third argument is unnamed and unused; only the device and the address reach readI2c.
QL_EXPORT bool QlReadEepromEx(uint32_t board, uint32_t device, uint32_t, uint32_t address,
                              uint32_t* value) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { deref(value) = s.readI2c(board, device, address); });
}

QL_EXPORT bool QlWriteEepromEx(uint32_t board, uint32_t device, uint32_t, uint32_t address,
                               uint32_t value) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { s.writeI2c(board, device, address, value); });
}

QL_EXPORT uint32_t QlReadDwordEx(uint32_t b, uint32_t bar, uint32_t a) {
    return simReadDword(__func__, b, bar, a);
}
QL_EXPORT bool QlWriteDwordEx(uint32_t b, uint32_t bar, uint32_t a, uint32_t v) {
    return simWriteDword(__func__, b, bar, a, v);
}

QL_EXPORT bool QlGetPropRS485(uint32_t board, dsa::TQlBoardRs485Prop* prop) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        const SerialPort& port = s.serialPort(board, PortKind::Rs485);
        // The trailing member is value-initialised by {}.
        deref(prop) = dsa::TQlBoardRs485Prop{port.rate(), port.subBoard(), {}};
    });
}
QL_EXPORT bool QlSetPropRS485(uint32_t board, dsa::TQlBoardRs485Prop prop) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        // Any non-zero SelSubBoard counts as selecting the sub-board.
        setPortProps(s, board, PortKind::Rs485, prop.BaudRate, prop.SelSubBoard != 0);
    });
}
QL_EXPORT bool QlSetPropRS485ByRef(uint32_t board, const dsa::TQlBoardRs485Prop* prop) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        // The caller's record is copied before use, then handled like the by-value form.
        const dsa::TQlBoardRs485Prop p = deref(prop);
        setPortProps(s, board, PortKind::Rs485, p.BaudRate, p.SelSubBoard != 0);
    });
}
QL_EXPORT bool QlOpenUart(uint32_t board) {
    // serialOpen opens the UART when its last argument is true and closes it when false.
    return serialOpen(__func__, board, PortKind::Uart, true);
}
QL_EXPORT bool QlCloseUart(uint32_t board) {
    return serialOpen(__func__, board, PortKind::Uart, false);
}
QL_EXPORT bool QlGetPropUart(uint32_t board, dsa::TQlBoardUartProp* prop) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        // Only BaudRate is written; the other fields of the caller's record are left as they were.
        deref(prop).BaudRate = s.serialPort(board, PortKind::Uart).rate();
    });
}
QL_EXPORT bool QlSetPropUart(uint32_t board, dsa::TQlBoardUartProp prop) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        // The UART entries always pass false for the sub-board selection.
        setPortProps(s, board, PortKind::Uart, prop.BaudRate, false);
    });
}
QL_EXPORT bool QlReadyDataUart(uint32_t board) {
    return serialReady(__func__, board, PortKind::Uart);
}
QL_EXPORT int32_t QlReadUart(uint32_t board, uint8_t* buffer, uint32_t size) {
    return serialRead(__func__, board, PortKind::Uart, buffer, size);
}
QL_EXPORT bool QlWriteUart(uint32_t board, const uint8_t* data, uint32_t count) {
    return serialWrite(__func__, board, PortKind::Uart, data, count);
}
QL_EXPORT bool QlSetPropCAN(uint32_t board, uint32_t canNo, TQlBoardCanProp prop) {
    return simSetPropCAN(__func__, board, canNo, &prop);
}
QL_EXPORT bool QlSyncGetBoardInfoFromFile(dsa::TQlStoreBoardInfo* boards) {
    return storeBoards(__func__, boards);
}
QL_EXPORT bool QlSyncGetChannelInfoFromFile(dsa::TQlStoreChannelInfo* channels) {
    return storeChannels(__func__, channels);
}
