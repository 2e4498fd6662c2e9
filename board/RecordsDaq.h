#pragma once

// Records of the data-acquisition library ("VXdaq_api_x64.dll", QLdaqTest) that differ
// from the dynamic-signal library's, or that only this library has.

#include "board/RecordsCommon.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace daq {

// Board capabilities.
struct TQlBoardSpecInfoEx {
    uint32_t Reserved;
    uint16_t FpgaMainVer;
    uint16_t FpgaSubVer;
    uint32_t ModelNo;
    uint32_t MaxChannelCountAI;
    uint32_t MaxChannelCountCTR;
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
    uint8_t SupportMultiplex;    // boolean
    uint8_t EnabledMultiplex;    // boolean
    uint8_t SupportExtraCtr;     // boolean
    uint8_t EnabledExtraCtr;     // boolean
    uint8_t SupportCTR_ADJ;      // boolean: trigger-level DACs on the counter inputs
    uint8_t SupportSubCTR;       // boolean
    uint8_t Pad0[2];             // padding
    uint32_t MaxChannelCountSubCTR;
};
static_assert(QlWireRecord<TQlBoardSpecInfoEx>);
static_assert(std::has_unique_object_representations_v<TQlBoardSpecInfoEx>); // no hidden padding
static_assert(sizeof(TQlBoardSpecInfoEx) == 64);
static_assert(offsetof(TQlBoardSpecInfoEx, Reserved) == 0);
static_assert(offsetof(TQlBoardSpecInfoEx, FpgaMainVer) == 4);
static_assert(offsetof(TQlBoardSpecInfoEx, FpgaSubVer) == 6);
static_assert(offsetof(TQlBoardSpecInfoEx, ModelNo) == 8);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxChannelCountAI) == 12);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxChannelCountCTR) == 16);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxChannelCountDI) == 20);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxChannelCountCAN) == 24);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxSampleRate) == 28);
static_assert(offsetof(TQlBoardSpecInfoEx, MinSampleRate) == 32);
static_assert(offsetof(TQlBoardSpecInfoEx, Resolution) == 36);
static_assert(offsetof(TQlBoardSpecInfoEx, InputVoltageRange) == 40);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportRs485) == 44);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportCTR) == 45);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportDI) == 46);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportCAN) == 47);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportExtTrigger) == 48);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportExtClock) == 49);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportCTR_ClkOut) == 50);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportCTR_SharedDI) == 51);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportMultiplex) == 52);
static_assert(offsetof(TQlBoardSpecInfoEx, EnabledMultiplex) == 53);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportExtraCtr) == 54);
static_assert(offsetof(TQlBoardSpecInfoEx, EnabledExtraCtr) == 55);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportCTR_ADJ) == 56);
static_assert(offsetof(TQlBoardSpecInfoEx, SupportSubCTR) == 57);
static_assert(offsetof(TQlBoardSpecInfoEx, MaxChannelCountSubCTR) == 60);

// Read positions of one channel kind, one array element per channel. The arrays belong to
// the caller; the library fills their elements at every group read. BufferPosArr[k] holds
// a 32-bit buffer address that this 64-bit program sign-extends.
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

// One stored board of a store file.
struct TQlStoreBoardInfo {
    int32_t nTotalChannelCount;
    int32_t nChannelCountAI;
    int32_t nChannelCountCTR;
    int32_t nChannelCountDI;
    int32_t nBlockSize;
};
static_assert(QlWireRecord<TQlStoreBoardInfo>);
static_assert(std::has_unique_object_representations_v<TQlStoreBoardInfo>);
static_assert(sizeof(TQlStoreBoardInfo) == 20);
static_assert(offsetof(TQlStoreBoardInfo, nTotalChannelCount) == 0);
static_assert(offsetof(TQlStoreBoardInfo, nChannelCountAI) == 4);
static_assert(offsetof(TQlStoreBoardInfo, nChannelCountCTR) == 8);
static_assert(offsetof(TQlStoreBoardInfo, nChannelCountDI) == 12);
static_assert(offsetof(TQlStoreBoardInfo, nBlockSize) == 16);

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
};
static_assert(QlWireRecord<TQlStoreChannelInfo>);
static_assert(sizeof(TQlStoreChannelInfo) == 32);
static_assert(offsetof(TQlStoreChannelInfo, nIndex) == 0);
static_assert(offsetof(TQlStoreChannelInfo, nChannelType) == 4);
static_assert(offsetof(TQlStoreChannelInfo, nChannelIndex) == 8);
static_assert(offsetof(TQlStoreChannelInfo, nChannelNo) == 12);
static_assert(offsetof(TQlStoreChannelInfo, nSyncChannelIndex) == 16);
static_assert(offsetof(TQlStoreChannelInfo, GainMode) == 20);
static_assert(offsetof(TQlStoreChannelInfo, Factor) == 24);
static_assert(offsetof(TQlStoreChannelInfo, Offset) == 28);

// Calibration DAC values of one analog channel for one gain. The byte order (reference
// first) is the library's and differs from the channel table's field order.
struct TQlChannelCalDac {
    uint8_t Reference;
    uint8_t OffsetGnd;
    uint8_t OffsetSen;
};
static_assert(QlWireRecord<TQlChannelCalDac>);
static_assert(std::has_unique_object_representations_v<TQlChannelCalDac>);
static_assert(sizeof(TQlChannelCalDac) == 3);
static_assert(offsetof(TQlChannelCalDac, Reference) == 0);
static_assert(offsetof(TQlChannelCalDac, OffsetGnd) == 1);
static_assert(offsetof(TQlChannelCalDac, OffsetSen) == 2);

// Counter channel. Selection codes come from the pin and signal tables, filter codes from
// the filter table; reserved bytes go back to the library as they came.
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
    int32_t TransferMode; // 0..3: 80, 40, 20, 10 MHz counter value
};
static_assert(QlWireRecord<TQlChannelCTR>);
static_assert(std::has_unique_object_representations_v<TQlChannelCTR>);
static_assert(sizeof(TQlChannelCTR) == 44);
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

// Counter channel properties as the library reports them; sent back unchanged apart from
// what the program edits.
struct TQlChannelPropCTR {
    uint8_t FilterSupported; // boolean: the input filters can be set
    uint8_t ExtraSignals;    // boolean: internal board signals can be routed to the inputs
    uint8_t Reserved[54];
};
static_assert(QlWireRecord<TQlChannelPropCTR>);
static_assert(std::has_unique_object_representations_v<TQlChannelPropCTR>);
static_assert(sizeof(TQlChannelPropCTR) == 56);
static_assert(offsetof(TQlChannelPropCTR, FilterSupported) == 0);
static_assert(offsetof(TQlChannelPropCTR, ExtraSignals) == 1);

// Sub-counter of a counter channel.
struct TQlChannelPropSuperCTR {
    uint8_t SubCtrSupported; // boolean
    uint8_t Reserved;
    uint8_t SelectSubCTR; // boolean
    uint8_t Pad0;         // padding
    uint16_t SubCtrSigType;
    uint16_t SubCtrMode; // 0 = off, else 1..3
};
static_assert(QlWireRecord<TQlChannelPropSuperCTR>);
static_assert(std::has_unique_object_representations_v<TQlChannelPropSuperCTR>);
static_assert(sizeof(TQlChannelPropSuperCTR) == 8);
static_assert(offsetof(TQlChannelPropSuperCTR, SubCtrSupported) == 0);
static_assert(offsetof(TQlChannelPropSuperCTR, Reserved) == 1);
static_assert(offsetof(TQlChannelPropSuperCTR, SelectSubCTR) == 2);
static_assert(offsetof(TQlChannelPropSuperCTR, SubCtrSigType) == 4);
static_assert(offsetof(TQlChannelPropSuperCTR, SubCtrMode) == 6);

// Digital-input channel properties; filled by the library and never written back.
struct TQlChannelPropDI {
    uint8_t DiFilterSupported; // boolean
    uint8_t Reserved0;
    uint8_t Support32bit; // boolean
    uint8_t Reserved1[457];
};
static_assert(QlWireRecord<TQlChannelPropDI>);
static_assert(std::has_unique_object_representations_v<TQlChannelPropDI>);
static_assert(sizeof(TQlChannelPropDI) == 460);
static_assert(offsetof(TQlChannelPropDI, DiFilterSupported) == 0);
static_assert(offsetof(TQlChannelPropDI, Support32bit) == 2);

// RS-485 port settings; this library takes the record by value as a single byte.
struct TQlBoardRs485Prop {
    uint8_t SelSubBoard; // boolean: route the port to the sub-board
};
static_assert(QlWireRecord<TQlBoardRs485Prop>);
static_assert(std::has_unique_object_representations_v<TQlBoardRs485Prop>);
static_assert(sizeof(TQlBoardRs485Prop) == 1);
static_assert(offsetof(TQlBoardRs485Prop, SelSubBoard) == 0);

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
static_assert(sizeof(TBoardInfo4CTR) == 76);
static_assert(offsetof(TBoardInfo4CTR, BoardNo) == 0);
static_assert(offsetof(TBoardInfo4CTR, MaxChannelCountCTR) == 4);
static_assert(offsetof(TBoardInfo4CTR, UseExtraCtr) == 8);
static_assert(offsetof(TBoardInfo4CTR, SpecInfo) == 12);

// Analog-input calibration of the eight channels of a 5 MHz board, as the AI DAC dialog
// edits it.
struct TMainAiDacRec {
    TQlChannelCalAdj CalAdj[8];
    TQlChannelCalDac CalDac[8];
};
static_assert(QlWireRecord<TMainAiDacRec>);
static_assert(std::has_unique_object_representations_v<TMainAiDacRec>);
static_assert(sizeof(TMainAiDacRec) == 56);
static_assert(offsetof(TMainAiDacRec, CalAdj) == 0);
static_assert(offsetof(TMainAiDacRec, CalDac) == 32);

// Channel-table entries of the channel dialog. The counter and DI entries are the
// library's records back to back, kept byte for byte as read and edited in place.
struct TChannelEntryAI {
    uint8_t OffsetGnd;
    uint8_t OffsetSen;
    uint8_t Reference;
    uint8_t OffsetGnd2; // partner channel n + 8
    uint8_t OffsetSen2;
    uint8_t Reference2;
    uint8_t GainMode;
    uint8_t HasPair; // boolean
};
static_assert(QlWireRecord<TChannelEntryAI>);
static_assert(std::has_unique_object_representations_v<TChannelEntryAI>);
static_assert(sizeof(TChannelEntryAI) == 8);

struct TChannelEntryCTR {
    TQlChannelCTR ChannelCTR;
    TQlChannelPropCTR PropCTR;
    TQlChannelPropSuperCTR PropSuperCTR;
};
static_assert(QlWireRecord<TChannelEntryCTR>);
static_assert(std::has_unique_object_representations_v<TChannelEntryCTR>);
static_assert(sizeof(TChannelEntryCTR) == 108);
static_assert(offsetof(TChannelEntryCTR, PropCTR) == 44);
static_assert(offsetof(TChannelEntryCTR, PropSuperCTR) == 100);

struct TChannelEntryDI {
    TQlChannelDI ChannelDI;
    TQlChannelPropDI PropDI;
};
static_assert(QlWireRecord<TChannelEntryDI>);
static_assert(std::has_unique_object_representations_v<TChannelEntryDI>);
static_assert(sizeof(TChannelEntryDI) == 592);
static_assert(offsetof(TChannelEntryDI, PropDI) == 132);

} // namespace daq
