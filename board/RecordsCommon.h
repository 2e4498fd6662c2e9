#pragma once

// Records exchanged with the board library whose layout is the same for both libraries.
// They are little-endian wire images: every byte is a declared member (padding included),
// so `T rec{}` is all zeros and a record can be copied to and from the library as bytes.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// What every wire record must be: copyable as bytes, with a C layout.
template <class T>
concept QlWireRecord = std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>;

// Identity of one printed-circuit board.
struct TQlBoardCalInfo {
    uint16_t Reserved;
    uint16_t PcbVer;
    uint16_t BoardType;
    uint16_t SeqNo;
};
static_assert(QlWireRecord<TQlBoardCalInfo>);
static_assert(std::has_unique_object_representations_v<TQlBoardCalInfo>); // no hidden padding
static_assert(sizeof(TQlBoardCalInfo) == 8);
static_assert(offsetof(TQlBoardCalInfo, Reserved) == 0);
static_assert(offsetof(TQlBoardCalInfo, PcbVer) == 2);
static_assert(offsetof(TQlBoardCalInfo, BoardType) == 4);
static_assert(offsetof(TQlBoardCalInfo, SeqNo) == 6);

struct TQlBoardCalDate {
    uint16_t Year;
    uint8_t Month;
    uint8_t Day;
};
static_assert(QlWireRecord<TQlBoardCalDate>);
static_assert(std::has_unique_object_representations_v<TQlBoardCalDate>);
static_assert(sizeof(TQlBoardCalDate) == 4);
static_assert(offsetof(TQlBoardCalDate, Year) == 0);
static_assert(offsetof(TQlBoardCalDate, Month) == 2);
static_assert(offsetof(TQlBoardCalDate, Day) == 3);

struct TQlBoardConfigInfo {
    uint8_t EnabledCan;       // boolean
    uint8_t EnabledMultiplex; // boolean
    uint8_t Reserved[6];
};
static_assert(QlWireRecord<TQlBoardConfigInfo>);
static_assert(std::has_unique_object_representations_v<TQlBoardConfigInfo>);
static_assert(sizeof(TQlBoardConfigInfo) == 8);
static_assert(offsetof(TQlBoardConfigInfo, EnabledCan) == 0);
static_assert(offsetof(TQlBoardConfigInfo, EnabledMultiplex) == 1);
static_assert(offsetof(TQlBoardConfigInfo, Reserved) == 2);

// Identity, calibration and configuration block kept on the board. Text fields are
// zero-terminated when shorter than their array.
struct TQlBoardMiscInfoEx {
    TQlBoardCalInfo MainBoard;
    TQlBoardCalInfo SubBoard;
    TQlBoardCalDate CalDate;
    char CalBoxSerial[16];
    char UserName[40];
    char UserLocation[40];
    TQlBoardConfigInfo Config;
};
static_assert(QlWireRecord<TQlBoardMiscInfoEx>);
static_assert(std::has_unique_object_representations_v<TQlBoardMiscInfoEx>);
static_assert(sizeof(TQlBoardMiscInfoEx) == 124);
static_assert(offsetof(TQlBoardMiscInfoEx, MainBoard) == 0);
static_assert(offsetof(TQlBoardMiscInfoEx, SubBoard) == 8);
static_assert(offsetof(TQlBoardMiscInfoEx, CalDate) == 16);
static_assert(offsetof(TQlBoardMiscInfoEx, CalBoxSerial) == 20);
static_assert(offsetof(TQlBoardMiscInfoEx, UserName) == 36);
static_assert(offsetof(TQlBoardMiscInfoEx, UserLocation) == 76);
static_assert(offsetof(TQlBoardMiscInfoEx, Config) == 116);

// The identity block alone: the misc block without its trailing configuration.
struct TQlBoardIdInfo {
    TQlBoardCalInfo MainBoard;
    TQlBoardCalInfo SubBoard;
    TQlBoardCalDate CalDate;
    char CalBoxSerial[16];
    char UserName[40];
    char UserLocation[40];
};
static_assert(QlWireRecord<TQlBoardIdInfo>);
static_assert(std::has_unique_object_representations_v<TQlBoardIdInfo>);
static_assert(sizeof(TQlBoardIdInfo) == 116);
static_assert(offsetof(TQlBoardIdInfo, MainBoard) == offsetof(TQlBoardMiscInfoEx, MainBoard));
static_assert(offsetof(TQlBoardIdInfo, SubBoard) == offsetof(TQlBoardMiscInfoEx, SubBoard));
static_assert(offsetof(TQlBoardIdInfo, CalDate) == offsetof(TQlBoardMiscInfoEx, CalDate));
static_assert(offsetof(TQlBoardIdInfo, CalBoxSerial) == offsetof(TQlBoardMiscInfoEx, CalBoxSerial));
static_assert(offsetof(TQlBoardIdInfo, UserName) == offsetof(TQlBoardMiscInfoEx, UserName));
static_assert(offsetof(TQlBoardIdInfo, UserLocation) == offsetof(TQlBoardMiscInfoEx, UserLocation));

// Where the board sits. BoardMode values: QlBoardMode in ParamIds.h.
struct TQlBoardPciInfo {
    int32_t SlotNo;
    int32_t BusNo;
    int32_t BoardMode;
    uint8_t Master;  // boolean: wired as the master of a board chain
    uint8_t Term;    // boolean: terminates the chain
    uint8_t Pad0[2]; // padding
};
static_assert(QlWireRecord<TQlBoardPciInfo>);
static_assert(std::has_unique_object_representations_v<TQlBoardPciInfo>);
static_assert(sizeof(TQlBoardPciInfo) == 16);
static_assert(offsetof(TQlBoardPciInfo, SlotNo) == 0);
static_assert(offsetof(TQlBoardPciInfo, BusNo) == 4);
static_assert(offsetof(TQlBoardPciInfo, BoardMode) == 8);
static_assert(offsetof(TQlBoardPciInfo, Master) == 12);
static_assert(offsetof(TQlBoardPciInfo, Term) == 13);

// Adjustable comparator inputs of the main board (unit 0) or of the expansion module
// (unit 1); index i is pin i in every array.
struct TQlBoardAdjChannelProp {
    static constexpr int PinCount = 40;

    struct TTrgLevel { // mV
        int32_t High;
        int32_t Low;
    };
    struct TDacVal {
        uint16_t High;
        uint16_t Low;
    };

    uint8_t SupportAdj[PinCount];    // booleans
    uint8_t SupportAcDc[PinCount];   // booleans
    uint8_t AdjAcCoupling[PinCount]; // booleans
    TTrgLevel AdjTrgLevel[PinCount];
    TDacVal AdjDacVal[PinCount];
};
static_assert(QlWireRecord<TQlBoardAdjChannelProp>);
static_assert(std::has_unique_object_representations_v<TQlBoardAdjChannelProp>);
static_assert(sizeof(TQlBoardAdjChannelProp) == 600);
static_assert(offsetof(TQlBoardAdjChannelProp, SupportAdj) == 0);
static_assert(offsetof(TQlBoardAdjChannelProp, SupportAcDc) == 40);
static_assert(offsetof(TQlBoardAdjChannelProp, AdjAcCoupling) == 80);
static_assert(offsetof(TQlBoardAdjChannelProp, AdjTrgLevel) == 120);
static_assert(offsetof(TQlBoardAdjChannelProp, AdjDacVal) == 440);
static_assert(sizeof(TQlBoardAdjChannelProp::TTrgLevel) == 8);
static_assert(offsetof(TQlBoardAdjChannelProp::TTrgLevel, Low) == 4);
static_assert(sizeof(TQlBoardAdjChannelProp::TDacVal) == 4);
static_assert(offsetof(TQlBoardAdjChannelProp::TDacVal, Low) == 2);

// One CAN frame to send. Only the first DataLength (at most 8) bytes of Data carry data;
// the rest stay zero.
struct TQlBoardCanFrame {
    uint8_t CanNo;
    uint8_t Pad0[3]; // padding
    uint32_t ArbitrationId;
    uint8_t IsRemote;   // boolean
    uint8_t IsExtended; // boolean
    uint8_t DataLength;
    uint8_t Data[13];
    int64_t Timestamp;
    uint8_t Priority;
    uint8_t Pad1[7]; // padding; keeps the size at 40 where int64 aligns to 4 (i386)
};
static_assert(QlWireRecord<TQlBoardCanFrame>);
static_assert(std::has_unique_object_representations_v<TQlBoardCanFrame>);
static_assert(sizeof(TQlBoardCanFrame) == 40);
static_assert(offsetof(TQlBoardCanFrame, CanNo) == 0);
static_assert(offsetof(TQlBoardCanFrame, ArbitrationId) == 4);
static_assert(offsetof(TQlBoardCanFrame, IsRemote) == 8);
static_assert(offsetof(TQlBoardCanFrame, IsExtended) == 9);
static_assert(offsetof(TQlBoardCanFrame, DataLength) == 10);
static_assert(offsetof(TQlBoardCanFrame, Data) == 11);
static_assert(offsetof(TQlBoardCanFrame, Timestamp) == 24);
static_assert(offsetof(TQlBoardCanFrame, Priority) == 32);

// Settings of one CAN bus.
struct TQlBoardCanProp {
    uint8_t Enabled;       // boolean: bus enabled for reception
    uint8_t ListenOnly;    // boolean
    uint8_t Pad0[2];       // padding
    int32_t BaudRate;      // bits per second; 0 = not set
    uint8_t InternalClock; // boolean: internal 100 kHz clock
    uint8_t SyncAI;        // boolean: synchronised with the analog inputs
    uint8_t Pad1[2];       // padding
};
static_assert(QlWireRecord<TQlBoardCanProp>);
static_assert(std::has_unique_object_representations_v<TQlBoardCanProp>);
static_assert(sizeof(TQlBoardCanProp) == 12);
static_assert(offsetof(TQlBoardCanProp, Enabled) == 0);
static_assert(offsetof(TQlBoardCanProp, ListenOnly) == 1);
static_assert(offsetof(TQlBoardCanProp, BaudRate) == 4);
static_assert(offsetof(TQlBoardCanProp, InternalClock) == 8);
static_assert(offsetof(TQlBoardCanProp, SyncAI) == 9);

// One received CAN frame as the library hands them out in bulk.
//  IdWord:   bit 31 bus, bit 30 extended, bit 29 remote; identifier in bits 0..28
//            (extended) or 18..28 (standard).
//  InfoWord: bits 28..31 REC, bits 24..27 data length, bits 0..23 sample-count stamp.
struct TQlCanRawFrame {
    uint32_t IdWord;
    uint32_t InfoWord;
    uint8_t Data[8];
};
static_assert(QlWireRecord<TQlCanRawFrame>);
static_assert(std::has_unique_object_representations_v<TQlCanRawFrame>);
static_assert(sizeof(TQlCanRawFrame) == 16);
static_assert(offsetof(TQlCanRawFrame, IdWord) == 0);
static_assert(offsetof(TQlCanRawFrame, InfoWord) == 4);
static_assert(offsetof(TQlCanRawFrame, Data) == 8);

// Header of a store file written by the library.
struct TQlStoreFileInfo {
    char strTag[8]; // not interpreted
    int32_t nBoardCount;
    float fSampleRate;
    int32_t nScanSize;
    int32_t nTotalBlockCount;
    int32_t nStoreYear;
    int32_t nStoreMonth;
    int32_t nStoreDay;
    int32_t nStoreHour;
    int32_t nStoreMin;
    int32_t nStoreSec;
};
static_assert(QlWireRecord<TQlStoreFileInfo>);
static_assert(sizeof(TQlStoreFileInfo) == 48);
static_assert(offsetof(TQlStoreFileInfo, strTag) == 0);
static_assert(offsetof(TQlStoreFileInfo, nBoardCount) == 8);
static_assert(offsetof(TQlStoreFileInfo, fSampleRate) == 12);
static_assert(offsetof(TQlStoreFileInfo, nScanSize) == 16);
static_assert(offsetof(TQlStoreFileInfo, nTotalBlockCount) == 20);
static_assert(offsetof(TQlStoreFileInfo, nStoreYear) == 24);
static_assert(offsetof(TQlStoreFileInfo, nStoreMonth) == 28);
static_assert(offsetof(TQlStoreFileInfo, nStoreDay) == 32);
static_assert(offsetof(TQlStoreFileInfo, nStoreHour) == 36);
static_assert(offsetof(TQlStoreFileInfo, nStoreMin) == 40);
static_assert(offsetof(TQlStoreFileInfo, nStoreSec) == 44);

// Counter-adjustment calibration blocks in the EEPROM: main board (2 DAC groups) and
// expansion module (8 groups). DacGainOffset[g][d][w]: group g, DAC d, word w.
struct TQlBoardCntAdjCalData {
    int16_t MinInputVlotage;
    int16_t MaxInputVlotage;
    int16_t TriggerLevelMin;
    int16_t TriggerLevelMax;
    uint16_t TriggerResolution;
    uint16_t BandWidth;
    uint16_t DacGainOffset[2][4][4];
};
static_assert(QlWireRecord<TQlBoardCntAdjCalData>);
static_assert(std::has_unique_object_representations_v<TQlBoardCntAdjCalData>);
static_assert(sizeof(TQlBoardCntAdjCalData) == 76);
static_assert(offsetof(TQlBoardCntAdjCalData, MinInputVlotage) == 0);
static_assert(offsetof(TQlBoardCntAdjCalData, MaxInputVlotage) == 2);
static_assert(offsetof(TQlBoardCntAdjCalData, TriggerLevelMin) == 4);
static_assert(offsetof(TQlBoardCntAdjCalData, TriggerLevelMax) == 6);
static_assert(offsetof(TQlBoardCntAdjCalData, TriggerResolution) == 8);
static_assert(offsetof(TQlBoardCntAdjCalData, BandWidth) == 10);
static_assert(offsetof(TQlBoardCntAdjCalData, DacGainOffset) == 12);

struct TQlBoardExpCntAdjCalData {
    int16_t MinInputVlotage;
    int16_t MaxInputVlotage;
    int16_t TriggerLevelMin;
    int16_t TriggerLevelMax;
    uint16_t TriggerResolution;
    uint16_t BandWidth;
    uint16_t DacGainOffset[8][4][4];
};
static_assert(QlWireRecord<TQlBoardExpCntAdjCalData>);
static_assert(std::has_unique_object_representations_v<TQlBoardExpCntAdjCalData>);
static_assert(sizeof(TQlBoardExpCntAdjCalData) == 268);
static_assert(offsetof(TQlBoardExpCntAdjCalData, MinInputVlotage) == 0);
static_assert(offsetof(TQlBoardExpCntAdjCalData, MaxInputVlotage) == 2);
static_assert(offsetof(TQlBoardExpCntAdjCalData, TriggerLevelMin) == 4);
static_assert(offsetof(TQlBoardExpCntAdjCalData, TriggerLevelMax) == 6);
static_assert(offsetof(TQlBoardExpCntAdjCalData, TriggerResolution) == 8);
static_assert(offsetof(TQlBoardExpCntAdjCalData, BandWidth) == 10);
static_assert(offsetof(TQlBoardExpCntAdjCalData, DacGainOffset) == 12);

// Program-side copies of the blocks last read or written; the EEPROM tools leave DacVal
// alone.
struct TCntAdjCalRec {
    uint8_t DacVal[512];
    TQlBoardCntAdjCalData CntAdjEepromVal;
};
static_assert(QlWireRecord<TCntAdjCalRec>);
static_assert(std::has_unique_object_representations_v<TCntAdjCalRec>);
static_assert(sizeof(TCntAdjCalRec) == 588);
static_assert(offsetof(TCntAdjCalRec, CntAdjEepromVal) == 512);

struct TExpDiffCalRec {
    uint8_t DacVal[512];
    TQlBoardExpCntAdjCalData CntAdjEepromVal;
};
static_assert(QlWireRecord<TExpDiffCalRec>);
static_assert(std::has_unique_object_representations_v<TExpDiffCalRec>);
static_assert(sizeof(TExpDiffCalRec) == 780);
static_assert(offsetof(TExpDiffCalRec, CntAdjEepromVal) == 512);

// Analog-input adjustment range of one channel (data-acquisition boards only).
struct TQlChannelCalAdj {
    uint16_t Gain;
    uint16_t Offset;
};
static_assert(QlWireRecord<TQlChannelCalAdj>);
static_assert(std::has_unique_object_representations_v<TQlChannelCalAdj>);
static_assert(sizeof(TQlChannelCalAdj) == 4);
static_assert(offsetof(TQlChannelCalAdj, Gain) == 0);
static_assert(offsetof(TQlChannelCalAdj, Offset) == 2);

// Extra analog-input properties (data-acquisition boards only). A channel with a pair
// carries the DAC values of channel n + 8 as well.
struct TQlChannelPropEx {
    uint8_t HasPair;  // boolean
    uint8_t GainMode; // gain code
};
static_assert(QlWireRecord<TQlChannelPropEx>);
static_assert(std::has_unique_object_representations_v<TQlChannelPropEx>);
static_assert(sizeof(TQlChannelPropEx) == 2);
static_assert(offsetof(TQlChannelPropEx, HasPair) == 0);
static_assert(offsetof(TQlChannelPropEx, GainMode) == 1);

// Digital-input channel. BitFilter[b] is the filter code of input bit b (0 = bypass,
// 1..7 = 100 ns .. 5 us).
struct TQlChannelDI {
    uint8_t Use32bit;    // boolean: read as 32 bits, else 16
    uint8_t Reserved[3]; // passed through unchanged
    int32_t BitFilter[32];
};
static_assert(QlWireRecord<TQlChannelDI>);
static_assert(std::has_unique_object_representations_v<TQlChannelDI>);
static_assert(sizeof(TQlChannelDI) == 132);
static_assert(offsetof(TQlChannelDI, Use32bit) == 0);
static_assert(offsetof(TQlChannelDI, Reserved) == 1);
static_assert(offsetof(TQlChannelDI, BitFilter) == 4);
