#pragma once

// Records of the dynamic-signal library ("VXdsa_api.dll", QLdsaTest) that differ from the
// data-acquisition library's, or that only this library has.

#include "board/RecordsCommon.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace dsa {

// Board capabilities.
struct TQlBoardSpecInfoEx {
    uint32_t Reserved;
    uint16_t FpgaMainVer;
    uint16_t FpgaSubVer;
    uint32_t ModelNo;
    uint32_t MaxChannelCountAI;
    uint32_t MaxChannelCountCTR;
    uint32_t MaxChannelCountSubCTR;
    uint32_t MaxChannelCountDI;
    uint32_t MaxChannelCountCAN;
    uint32_t MaxSampleRate;
    uint32_t MinSampleRate;
    uint32_t Resolution;
    uint32_t InputVoltageRange;
    uint8_t SupportRs485;        // boolean
    uint8_t SupportCTR;          // boolean
    uint8_t SupportDI;           // boolean
    uint8_t SupportCAN;          // boolean
    uint8_t SupportExtTrigger;   // boolean
    uint8_t SupportExtClock;     // boolean
    uint8_t SupportCTR_ClkOut;   // boolean
    uint8_t SupportCTR_SharedDI; // boolean
    uint8_t SupportAI_AMP;       // boolean: input amplifier control (ICP, AC coupling)
    uint8_t FreeParam1;          // boolean, unused
    uint8_t FreeParam2;          // boolean, unused
    uint8_t SupportSubCTR;       // boolean
    uint8_t SupportExtPLLClock;  // boolean
    uint8_t SupportCTR_ADJ;      // boolean: trigger-level DACs on the counter inputs
    uint8_t SupportUart;         // boolean
    uint8_t SupportExtraCtr;     // boolean
    uint8_t EnabledExtraCtr;     // boolean
    uint8_t Pad0[3];             // padding
};
static_assert(QlWireRecord<TQlBoardSpecInfoEx>);
static_assert(std::has_unique_object_representations_v<TQlBoardSpecInfoEx>); // no hidden padding
static_assert(sizeof(TQlBoardSpecInfoEx) == 68);
static_assert(offsetof(TQlBoardSpecInfoEx, Reserved) == 0);
static_assert(offsetof(TQlBoardSpecInfoEx, FpgaMainVer) == 4);
static_assert(offsetof(TQlBoardSpecInfoEx, FpgaSubVer) == 6);
static_assert(offsetof(TQlBoardSpecInfoEx, ModelNo) == 8);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxChannelCountAI) == 12);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxChannelCountCTR) == 16);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxChannelCountSubCTR) == 20);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxChannelCountDI) == 24);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxChannelCountCAN) == 28);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxSampleRate) == 32);
static_assert(offsetof(TQlBoardSpecInfoEx, MinSampleRate) == 36);
static_assert(offsetof(TQlBoardSpecInfoEx, Resolution) == 40);
static_assert(offsetof(TQlBoardSpecInfoEx, InputVoltageRange) == 44);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportRs485) == 48);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportCTR) == 49);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportDI) == 50);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportCAN) == 51);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportExtTrigger) == 52);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportExtClock) == 53);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportCTR_ClkOut) == 54);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportCTR_SharedDI) == 55);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportAI_AMP) == 56);
static_assert(offsetof(TQlBoardSpecInfoEx, FreeParam1) == 57);
static_assert(offsetof(TQlBoardSpecInfoEx, FreeParam2) == 58);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportSubCTR) == 59);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportExtPLLClock) == 60);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportCTR_ADJ) == 61);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportUart) == 62);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportExtraCtr) == 63);
static_assert(offsetof(TQlBoardSpecInfoEx, EnabledExtraCtr) == 64);

// Analog-input channel properties; passed by value to the set entries.
struct TQlChannelProp {
    uint8_t Packed;       // non-zero: the channel's samples arrive as 16-bit values
    uint8_t SupportAiAmp; // boolean: the channel has an input amplifier
    uint8_t GainMode;
    uint8_t Reserved;     // passed through unchanged
    uint16_t AcCoupling;  // 0 = 3.4 Hz, 1 = 0.15 Hz, 2 = DC
    uint16_t AmpGain;     // 0..3 = x1, x5, x20, x100
    uint8_t CurrentOnOff; // ICP current: 0 = on, 1 = off
    uint8_t SingleEnded;  // 0 = differential, 1 = single ended
};
static_assert(QlWireRecord<TQlChannelProp>);
static_assert(std::has_unique_object_representations_v<TQlChannelProp>);
static_assert(sizeof(TQlChannelProp) == 10);
static_assert(offsetof(TQlChannelProp, Packed) == 0);
static_assert(offsetof(TQlChannelProp, SupportAiAmp) == 1);
static_assert(offsetof(TQlChannelProp, GainMode) == 2);
static_assert(offsetof(TQlChannelProp, Reserved) == 3);
static_assert(offsetof(TQlChannelProp, AcCoupling) == 4);
static_assert(offsetof(TQlChannelProp, AmpGain) == 6);
static_assert(offsetof(TQlChannelProp, CurrentOnOff) == 8);
static_assert(offsetof(TQlChannelProp, SingleEnded) == 9);

// ICP excitation of an amplifier channel.
struct TQlChannelPropICP {
    uint16_t ICPControl; // 0 = 4 mV, 1 = 8 mV; one setting for the whole board
    uint16_t IcpStatus;  // reported by the library, shown only
};
static_assert(QlWireRecord<TQlChannelPropICP>);
static_assert(std::has_unique_object_representations_v<TQlChannelPropICP>);
static_assert(sizeof(TQlChannelPropICP) == 4);
static_assert(offsetof(TQlChannelPropICP, ICPControl) == 0);
static_assert(offsetof(TQlChannelPropICP, IcpStatus) == 2);

// Read positions of one channel kind, one array element per channel. The arrays belong to
// the caller; the library fills their elements at every group read.
struct TQlBoardReadData {
    int32_t* BufferPosArr;
    int32_t* BufferIncArr;
    int32_t* ReadBlockArr;
};
static_assert(QlWireRecord<TQlBoardReadData>);
static_assert(offsetof(TQlBoardReadData, BufferPosArr) == 0);
#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(TQlBoardReadData) == 24);
static_assert(offsetof(TQlBoardReadData, BufferIncArr) == 8);
static_assert(offsetof(TQlBoardReadData, ReadBlockArr) == 16);
#endif

// Read positions for the skipping reads: also the bounds of each element's ring buffer.
struct TQlBoardReadDataAdv {
    int32_t* BufferPosArr;
    int32_t* BufferIncArr;
    int32_t* ReadBlockArr;
    int32_t* BufferAbsStartPosArr;
    int32_t* BufferAbsEndPosArr;
};
static_assert(QlWireRecord<TQlBoardReadDataAdv>);
static_assert(offsetof(TQlBoardReadDataAdv, BufferPosArr) == 0);
#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(TQlBoardReadDataAdv) == 40);
static_assert(offsetof(TQlBoardReadDataAdv, BufferIncArr) == 8);
static_assert(offsetof(TQlBoardReadDataAdv, ReadBlockArr) == 16);
static_assert(offsetof(TQlBoardReadDataAdv, BufferAbsStartPosArr) == 24);
static_assert(offsetof(TQlBoardReadDataAdv, BufferAbsEndPosArr) == 32);
#endif

// One stored board of a store file.
struct TQlStoreBoardInfo {
    int32_t nBoardType;
    int32_t nPackedMode;
    int32_t nSupportAiAmp;
    int32_t nSupportSubCTR;
    int32_t nTotalChannelCount;
    int32_t nChannelCountAI;
    int32_t nChannelCountCTR;
    int32_t nChannelCountDI;
    int32_t nBlockSize;
};
static_assert(QlWireRecord<TQlStoreBoardInfo>);
static_assert(std::has_unique_object_representations_v<TQlStoreBoardInfo>);
static_assert(sizeof(TQlStoreBoardInfo) == 36);
static_assert(offsetof(TQlStoreBoardInfo, nBoardType) == 0);
static_assert(offsetof(TQlStoreBoardInfo, nPackedMode) == 4);
static_assert(offsetof(TQlStoreBoardInfo, nSupportAiAmp) == 8);
static_assert(offsetof(TQlStoreBoardInfo, nSupportSubCTR) == 12);
static_assert(offsetof(TQlStoreBoardInfo, nTotalChannelCount) == 16);
static_assert(offsetof(TQlStoreBoardInfo, nChannelCountAI) == 20);
static_assert(offsetof(TQlStoreBoardInfo, nChannelCountCTR) == 24);
static_assert(offsetof(TQlStoreBoardInfo, nChannelCountDI) == 28);
static_assert(offsetof(TQlStoreBoardInfo, nBlockSize) == 32);

// One stored channel of a store file.
struct TQlStoreChannelInfo {
    int32_t nIndex;
    int32_t nChannelType;
    int32_t nChannelIndex;
    int32_t nChannelNo;
    int32_t nSyncChannelIndex;
    int32_t GainMode;
    float Factor;
    int32_t Offset;
    int32_t CurrentOnOff;
    int32_t AcCoupling;
    int32_t AmpGain;
    int32_t SingleEnded;
    int32_t ICPControl;
    int32_t nCounterMode;
    int32_t nEncoderPulseCount;
    int32_t nCounterBaseClock;
};
static_assert(QlWireRecord<TQlStoreChannelInfo>);
static_assert(sizeof(TQlStoreChannelInfo) == 64);
static_assert(offsetof(TQlStoreChannelInfo, nIndex) == 0);
static_assert(offsetof(TQlStoreChannelInfo, nChannelType) == 4);
static_assert(offsetof(TQlStoreChannelInfo, nChannelIndex) == 8);
static_assert(offsetof(TQlStoreChannelInfo, nChannelNo) == 12);
static_assert(offsetof(TQlStoreChannelInfo, nSyncChannelIndex) == 16);
static_assert(offsetof(TQlStoreChannelInfo, GainMode) == 20);
static_assert(offsetof(TQlStoreChannelInfo, Factor) == 24);
static_assert(offsetof(TQlStoreChannelInfo, Offset) == 28);
static_assert(offsetof(TQlStoreChannelInfo, CurrentOnOff) == 32);
static_assert(offsetof(TQlStoreChannelInfo, AcCoupling) == 36);
static_assert(offsetof(TQlStoreChannelInfo, AmpGain) == 40);
static_assert(offsetof(TQlStoreChannelInfo, SingleEnded) == 44);
static_assert(offsetof(TQlStoreChannelInfo, ICPControl) == 48);
static_assert(offsetof(TQlStoreChannelInfo, nCounterMode) == 52);
static_assert(offsetof(TQlStoreChannelInfo, nEncoderPulseCount) == 56);
static_assert(offsetof(TQlStoreChannelInfo, nCounterBaseClock) == 60);

// Calibration of one analog channel in one calibration mode; neutral is {0, 1.0f}.
struct TQlChannelCalDac {
    int32_t Offset;
    float Gain;
};
static_assert(QlWireRecord<TQlChannelCalDac>);
static_assert(sizeof(TQlChannelCalDac) == 8);
static_assert(offsetof(TQlChannelCalDac, Offset) == 0);
static_assert(offsetof(TQlChannelCalDac, Gain) == 4);

// Counter channel: the common counter layout followed by the sub-counter selection.
// Selection codes come from the pin and signal tables, filter codes from the filter table;
// reserved bytes go back to the library as they came.
struct TQlChannelCTR {
    int32_t Kind;
    int32_t AuxSel;
    int32_t GateSel;
    int32_t SourceSel;
    uint8_t UseCountDown; // boolean
    uint8_t UseUpdownAux; // boolean
    uint8_t InvertAux;    // boolean
    uint8_t InvertGate;   // boolean
    uint8_t InvertSource; // boolean
    uint8_t UseAutoReset; // boolean
    uint8_t Reserved0[2];
    int32_t AuxFilter;
    int32_t GateFilter;
    int32_t SourceFilter;
    uint8_t EncZReload;      // boolean
    uint8_t EncChannelAHigh; // boolean
    uint8_t EncChannelBHigh; // boolean
    uint8_t Reserved1;
    int32_t TransferMode;  // 0..3: 80, 40, 20, 10 MHz counter value
    uint8_t SelectMainCTR; // boolean
    uint8_t SelectSubCTR;  // boolean
    uint16_t SubCtrSigType;
    uint16_t SubCtrMode; // 0 = no sub counter, else 1..3
    uint8_t Reserved2[2];
};
static_assert(QlWireRecord<TQlChannelCTR>);
static_assert(std::has_unique_object_representations_v<TQlChannelCTR>);
static_assert(sizeof(TQlChannelCTR) == 52);
static_assert(offsetof(TQlChannelCTR, Kind) == 0);
static_assert(offsetof(TQlChannelCTR, AuxSel) == 4);
static_assert(offsetof(TQlChannelCTR, GateSel) == 8);
static_assert(offsetof(TQlChannelCTR, SourceSel) == 12);
static_assert(offsetof(TQlChannelCTR, UseCountDown) == 16);
static_assert(offsetof(TQlChannelCTR, UseUpdownAux) == 17);
static_assert(offsetof(TQlChannelCTR, InvertAux) == 18);
static_assert(offsetof(TQlChannelCTR, InvertGate) == 19);
static_assert(offsetof(TQlChannelCTR, InvertSource) == 20);
static_assert(offsetof(TQlChannelCTR, UseAutoReset) == 21);
static_assert(offsetof(TQlChannelCTR, Reserved0) == 22);
static_assert(offsetof(TQlChannelCTR, AuxFilter) == 24);
static_assert(offsetof(TQlChannelCTR, GateFilter) == 28);
static_assert(offsetof(TQlChannelCTR, SourceFilter) == 32);
static_assert(offsetof(TQlChannelCTR, EncZReload) == 36);
static_assert(offsetof(TQlChannelCTR, EncChannelAHigh) == 37);
static_assert(offsetof(TQlChannelCTR, EncChannelBHigh) == 38);
static_assert(offsetof(TQlChannelCTR, Reserved1) == 39);
static_assert(offsetof(TQlChannelCTR, TransferMode) == 40);
static_assert(offsetof(TQlChannelCTR, SelectMainCTR) == 44);
static_assert(offsetof(TQlChannelCTR, SelectSubCTR) == 45);
static_assert(offsetof(TQlChannelCTR, SubCtrSigType) == 46);
static_assert(offsetof(TQlChannelCTR, SubCtrMode) == 48);
static_assert(offsetof(TQlChannelCTR, Reserved2) == 50);

// Counter channel properties as the library reports them; sent back unchanged apart from
// what the program edits.
struct TQlChannelPropCTR {
    uint8_t FilterSupported; // boolean: the input filters can be set
    uint8_t ExtraSignals;    // boolean: internal board signals can be routed to the inputs
    uint8_t Reserved0;
    uint8_t SpareFlags[3]; // mirrored into the main window's spare check boxes, nothing more
    uint8_t Reserved1[54];
};
static_assert(QlWireRecord<TQlChannelPropCTR>);
static_assert(std::has_unique_object_representations_v<TQlChannelPropCTR>);
static_assert(sizeof(TQlChannelPropCTR) == 60);
static_assert(offsetof(TQlChannelPropCTR, FilterSupported) == 0);
static_assert(offsetof(TQlChannelPropCTR, ExtraSignals) == 1);
static_assert(offsetof(TQlChannelPropCTR, SpareFlags) == 3);

// Digital-input channel properties; filled by the library and never written back.
struct TQlChannelPropDI {
    uint8_t DiFilterSupported; // boolean
    uint8_t Reserved0;
    uint8_t Support32bit; // boolean
    uint8_t Reserved1[489];
};
static_assert(QlWireRecord<TQlChannelPropDI>);
static_assert(std::has_unique_object_representations_v<TQlChannelPropDI>);
static_assert(sizeof(TQlChannelPropDI) == 492);
static_assert(offsetof(TQlChannelPropDI, DiFilterSupported) == 0);
static_assert(offsetof(TQlChannelPropDI, Support32bit) == 2);

// RS-485 port settings; the set entry takes the record by value (two 32-bit words).
struct TQlBoardRs485Prop {
    int32_t BaudRate;    // index: 0..4 = 9600, 19200, 38400, 57600, 115200
    uint8_t SelSubBoard; // boolean: route the port to the sub-board
    uint8_t Pad0[3];     // padding
};
static_assert(QlWireRecord<TQlBoardRs485Prop>);
static_assert(std::has_unique_object_representations_v<TQlBoardRs485Prop>);
static_assert(sizeof(TQlBoardRs485Prop) == 8);
static_assert(offsetof(TQlBoardRs485Prop, BaudRate) == 0);
static_assert(offsetof(TQlBoardRs485Prop, SelSubBoard) == 4);

// UART port settings.
struct TQlBoardUartProp {
    int32_t BaudRate; // index as in TQlBoardRs485Prop
};
static_assert(QlWireRecord<TQlBoardUartProp>);
static_assert(std::has_unique_object_representations_v<TQlBoardUartProp>);
static_assert(sizeof(TQlBoardUartProp) == 4);
static_assert(offsetof(TQlBoardUartProp, BaudRate) == 0);

// Per-board entry of the channel dialog's counter page.
struct TBoardInfo4CTR {
    uint32_t BoardNo;
    int32_t MaxChannelCountCTR;
    uint8_t UseExtraCtr; // boolean
    uint8_t Pad0[3];     // padding
    TQlBoardSpecInfoEx SpecInfo;
};
static_assert(QlWireRecord<TBoardInfo4CTR>);
static_assert(std::has_unique_object_representations_v<TBoardInfo4CTR>);
static_assert(sizeof(TBoardInfo4CTR) == 80);
static_assert(offsetof(TBoardInfo4CTR, BoardNo) == 0);
static_assert(offsetof(TBoardInfo4CTR, MaxChannelCountCTR) == 4);
static_assert(offsetof(TBoardInfo4CTR, UseExtraCtr) == 8);
static_assert(offsetof(TBoardInfo4CTR, SpecInfo) == 12);

// Front-end settings of the shift-register boards as the shift-register dialog shows
// them; every field is a signed 16-bit word.
struct TShiftRegRec {
    struct TChannelVal {
        int16_t AcFreq;     // 0 = 3.4 Hz, 1 = 0.15 Hz, 2 = DC
        int16_t AmpGainIdx; // 0..3 = x1, x5, x20, x100
        int16_t IcpOnOff;   // 0 = on, 1 = off
        int16_t SingleDiff; // 0 = differential, 1 = single ended
        int16_t AcDcDio;    // AC/DC coupling of DIO pin n (channels 0..5)
        int16_t IcpLevel;   // 0 = 4 mV, 1 = 8 mV
        int16_t IcpState;   // ICP status word
    };

    int16_t IsExtClkOutput;
    int16_t IsExtClk1Output;
    int16_t IsExtClk2Output;
    int16_t IsCanListenOnly[2];
    int16_t IsCanRecvEnable;
    int16_t IsDioInput;
    int16_t OverSample;
    TChannelVal AnalogAndDioVal[8];
};
static_assert(QlWireRecord<TShiftRegRec>);
static_assert(std::has_unique_object_representations_v<TShiftRegRec>);
static_assert(sizeof(TShiftRegRec::TChannelVal) == 14);
static_assert(sizeof(TShiftRegRec) == 128);
static_assert(offsetof(TShiftRegRec, IsExtClkOutput) == 0);
static_assert(offsetof(TShiftRegRec, IsExtClk1Output) == 2);
static_assert(offsetof(TShiftRegRec, IsExtClk2Output) == 4);
static_assert(offsetof(TShiftRegRec, IsCanListenOnly) == 6);
static_assert(offsetof(TShiftRegRec, IsCanRecvEnable) == 10);
static_assert(offsetof(TShiftRegRec, IsDioInput) == 12);
static_assert(offsetof(TShiftRegRec, OverSample) == 14);
static_assert(offsetof(TShiftRegRec, AnalogAndDioVal) == 16);

// Channel-table entries of the channel dialog. The AI entry keeps the library's records as
// last read so that fields the dialog does not edit go back unchanged; the counter and DI
// entries are the library's records back to back, kept byte for byte.
struct TChannelEntryAI {
    int32_t GainMode;     // only the low byte travels to the library
    uint8_t SupportAiAmp; // boolean
    uint8_t Pad0;         // padding
    uint16_t AcCoupling;
    uint16_t AmpGain;
    uint8_t CurrentOnOff;
    uint8_t SingleEnded;
    uint16_t ICPControl;
    uint16_t IcpStatus;
    TQlChannelProp Prop;
    TQlChannelPropICP PropICP;
    uint8_t Pad1[2]; // padding
};
static_assert(QlWireRecord<TChannelEntryAI>);
static_assert(std::has_unique_object_representations_v<TChannelEntryAI>);
static_assert(sizeof(TChannelEntryAI) == 32);
static_assert(offsetof(TChannelEntryAI, Prop) == 16);
static_assert(offsetof(TChannelEntryAI, PropICP) == 26);

struct TChannelEntryCTR {
    TQlChannelCTR ChannelCTR;
    TQlChannelPropCTR PropCTR;
    uint8_t Reserved[28]; // unused by the program
};
static_assert(QlWireRecord<TChannelEntryCTR>);
static_assert(std::has_unique_object_representations_v<TChannelEntryCTR>);
static_assert(sizeof(TChannelEntryCTR) == 140);
static_assert(offsetof(TChannelEntryCTR, PropCTR) == 52);
static_assert(offsetof(TChannelEntryCTR, Reserved) == 112);

struct TChannelEntryDI {
    TQlChannelDI ChannelDI;
    TQlChannelPropDI PropDI;
};
static_assert(QlWireRecord<TChannelEntryDI>);
static_assert(std::has_unique_object_representations_v<TChannelEntryDI>);
static_assert(sizeof(TChannelEntryDI) == 624);
static_assert(offsetof(TChannelEntryDI, PropDI) == 132);

// The dynamic-signal library's DI property setters take only the first 40 bytes of
// TQlChannelPropDI, by value.
struct TQlChannelPropDIHead {
    uint8_t Bytes[40];
};
static_assert(QlWireRecord<TQlChannelPropDIHead>);
static_assert(sizeof(TQlChannelPropDIHead) == 40);

} // namespace dsa
