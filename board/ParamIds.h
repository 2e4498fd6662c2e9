#pragma once

// Board parameter identifiers (QlGetParam / QlSetParam / QlSyncSetParam), the selectors of
// QlUpdateParams / QlSyncUpdateParams and the board modes of TQlBoardPciInfo.
//
// Both libraries share the numbering but not every meaning. Comments mark the library that
// knows an identifier: [daq] = VXdaq_api_x64.dll, [dsa] = VXdsa_api.dll. Where one number
// means different things to the two libraries there is one constant per meaning.

#include <cstdint>

namespace QlParam {

// Sample rate, block and buffer
inline constexpr uint32_t SampleRateNumerator = 257; // [daq] rate x SampleRateDivisor
inline constexpr uint32_t ScanSize = 258;            // samples per channel per block
inline constexpr uint32_t SampleRateDivisor = 259;   // [daq] power of ten (1, 10, 100, ...)
inline constexpr uint32_t SlaveClockDivisor = 260;   // [dsa] 1..256
inline constexpr uint32_t ExtTriggerWord = 262;      // mode bits of the external trigger
inline constexpr uint32_t DmaBlockCount = 263;
inline constexpr uint32_t SampleRateFloat = 272; // bit pattern of a float; read back = actual

// [daq] sense gain of analog-input group 0..3 (channels 8g .. 8g + 7)
inline constexpr uint32_t SenseGain0 = 266;
inline constexpr uint32_t SenseGain1 = 267;
inline constexpr uint32_t SenseGain2 = 268;
inline constexpr uint32_t SenseGain3 = 269;
constexpr uint32_t SenseGain(uint32_t group) {
    return SenseGain0 + group;
}

// Clock outputs #0 and #1
inline constexpr uint32_t ClkOut0Divisor = 513;
inline constexpr uint32_t ClkOut0Mode = 514;
inline constexpr uint32_t ClkOut1Divisor = 518;
inline constexpr uint32_t ClkOut1Mode = 519;
inline constexpr uint32_t ClkOut1Multiplier = 520; // [dsa]
constexpr uint32_t ClkOutDivisor(uint32_t k) {
    return ClkOut0Divisor + 5 * k;
}
constexpr uint32_t ClkOutMode(uint32_t k) {
    return ClkOut0Mode + 5 * k;
}

// External clock
inline constexpr uint32_t ExtClockDivisor = 522; // [daq]
inline constexpr uint32_t ExtClockMode = 524;

// Counter clock outputs 0 and 1: high count, low count, flags (CtrClkOutFlag...)
inline constexpr uint32_t CtrClkOut0High = 529;
inline constexpr uint32_t CtrClkOut0Low = 530;
inline constexpr uint32_t CtrClkOut0Flags = 531;
inline constexpr uint32_t CtrClkOut1High = 545;
inline constexpr uint32_t CtrClkOut1Low = 546;
inline constexpr uint32_t CtrClkOut1Flags = 547;
constexpr uint32_t CtrClkOutHigh(uint32_t k) {
    return CtrClkOut0High + 16 * k;
}
constexpr uint32_t CtrClkOutLow(uint32_t k) {
    return CtrClkOut0Low + 16 * k;
}
constexpr uint32_t CtrClkOutFlags(uint32_t k) {
    return CtrClkOut0Flags + 16 * k;
}
inline constexpr uint32_t CtrClkOutFlagTimebase80M = 0x1; // count 80 MHz, not the conversion clock
inline constexpr uint32_t CtrClkOutFlagStartHigh = 0x2;

// [dsa] divided-signal clocks k = 0..2
constexpr uint32_t DivSigDivisor(uint32_t k) {
    return 561 + 3 * k;
}
constexpr uint32_t DivSigMode(uint32_t k) {
    return 562 + 3 * k;
}
constexpr uint32_t DivSigMultiplier(uint32_t k) {
    return 563 + 3 * k;
}

inline constexpr uint32_t AdcSyncMode = 576; // [dsa]

// Enables and modes
inline constexpr uint32_t ExtTriggerEnable = 1281;
inline constexpr uint32_t ExtClockEnable = 1282;
inline constexpr uint32_t PackedDataMode = 1283;   // [dsa]
inline constexpr uint32_t AiSkipBlockCount = 1285; // [dsa] analog-input blocks to skip
inline constexpr uint32_t ClkOut0Enable = 1286;
inline constexpr uint32_t ClkOut1Enable = 1287;
constexpr uint32_t ClkOutEnable(uint32_t k) {
    return ClkOut0Enable + k;
}
inline constexpr uint32_t ClkOut1UseInternal = 1288; // [dsa]

// [daq] sense group 0..3 uses external GND
inline constexpr uint32_t SenseExtGnd0 = 1297;
inline constexpr uint32_t SenseExtGnd1 = 1298;
inline constexpr uint32_t SenseExtGnd2 = 1299;
inline constexpr uint32_t SenseExtGnd3 = 1300;
constexpr uint32_t SenseExtGnd(uint32_t group) {
    return SenseExtGnd0 + group;
}

inline constexpr uint32_t DioOutput = 1301;     // digital I/O used as output
inline constexpr uint32_t MultiplexMode = 1302; // [daq]
inline constexpr uint32_t ActAsMaster = 1303;   // [daq]
inline constexpr uint32_t CtrClkOut0Enable = 1318;
inline constexpr uint32_t CtrClkOut1Enable = 1319;
constexpr uint32_t CtrClkOutEnable(uint32_t k) {
    return CtrClkOut0Enable + k;
}
inline constexpr uint32_t ExtraCtrEnable = 1320;
inline constexpr uint32_t ExtPllClockEnable = 1321; // [dsa]
inline constexpr uint32_t ResetCounter = 1362;      // [daq] value = counter channel number
inline constexpr uint32_t CanPollingTime = 1363;    // milliseconds

// 1536..1538: [daq] capability queries
inline constexpr uint32_t SupportCounterAdjust = 1536;
inline constexpr uint32_t SupportSubCounter = 1537;
inline constexpr uint32_t SubCounterChannelCount = 1538;

// 1536..1539: [dsa] sense select 1..4 (TBoardInfo.SenseInfo[0..3])
inline constexpr uint32_t SenseSelect1 = 1536;
inline constexpr uint32_t SenseSelect2 = 1537;
inline constexpr uint32_t SenseSelect3 = 1538;
inline constexpr uint32_t SenseSelect4 = 1539;
constexpr uint32_t SenseSelect(uint32_t index) {
    return SenseSelect1 + index;
} // index 0..3

// CAN controllers (bits 8..15 EFLG, bits 0..7 CANINTF) and their error counters
inline constexpr uint32_t Can0Status = 1792;
inline constexpr uint32_t Can1Status = 1793;
inline constexpr uint32_t Can0ErrorCount = 1794;
inline constexpr uint32_t Can1ErrorCount = 1795;
constexpr uint32_t CanStatus(uint32_t bus) {
    return Can0Status + bus;
}
constexpr uint32_t CanErrorCount(uint32_t bus) {
    return Can0ErrorCount + bus;
}

inline constexpr uint32_t GroupStatus = 1827;
inline constexpr uint32_t BoardFlag = 2049; // [dsa] shown as a check mark, not interpreted
inline constexpr uint32_t ReadTimeout = 2561;
inline constexpr uint32_t LastError = 2562;
inline constexpr uint32_t EventHandle = 2563; // [dsa] event the library signals for reading

} // namespace QlParam

// What QlUpdateParams / QlSyncUpdateParams apply to the running hardware.
namespace QlUpdate {
inline constexpr uint32_t ClockOutputs = 1; // [dsa]
inline constexpr uint32_t ExtClock = 2;     // [dsa]
inline constexpr uint32_t Counters = 4;
inline constexpr uint32_t AiChannelProps = 8;
inline constexpr uint32_t TriggerLevelDacs = 16;
} // namespace QlUpdate

// TQlBoardPciInfo::BoardMode
namespace QlBoardMode {
inline constexpr int32_t Standalone = 0x10000;
inline constexpr int32_t Master = 0x10001;
inline constexpr int32_t Slave = 0x10002;
inline constexpr int32_t SlaveTerm = 0x10003; // slave with termination
inline constexpr int32_t SlaveMaster = 0x10004;
inline constexpr int32_t SlaveMasterTerm = 0x10005; // slave master with termination
} // namespace QlBoardMode
