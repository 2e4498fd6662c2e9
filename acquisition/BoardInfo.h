#pragma once

// The per-board settings object of the main window. It holds the union of both programs'
// fields; each program fills and uses its own.

#include "board/Program.h"
#include "board/Records.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// A board's capabilities, under the field names of both libraries' SpecInfo records.
struct TSpecInfo {
    uint16_t FpgaMainVer = 0;
    uint16_t FpgaSubVer = 0;
    uint32_t ModelNo = 0;
    uint32_t MaxChannelCountAI = 0;
    uint32_t MaxChannelCountCTR = 0;
    uint32_t MaxChannelCountSubCTR = 0;
    uint32_t MaxChannelCountDI = 0;
    uint32_t MaxChannelCountCAN = 0;
    uint32_t MaxSampleRate = 0;
    uint32_t MinSampleRate = 0;
    uint32_t Resolution = 0;
    uint32_t InputVoltageRange = 0;
    bool SupportRs485 = false;
    bool SupportCTR = false;
    bool SupportDI = false;
    bool SupportCAN = false;
    bool SupportExtTrigger = false;
    bool SupportExtClock = false;
    bool SupportCTR_ClkOut = false;
    bool SupportCTR_SharedDI = false;
    bool SupportMultiplex = false; // data-acquisition boards
    bool EnabledMultiplex = false; // data-acquisition boards
    bool SupportExtraCtr = false;
    bool EnabledExtraCtr = false;
    bool SupportCTR_ADJ = false;
    bool SupportSubCTR = false;
    bool SupportAI_AMP = false;      // dynamic-signal boards
    bool SupportExtPLLClock = false; // dynamic-signal boards
    bool SupportUart = false;        // dynamic-signal boards
};

TSpecInfo SpecInfoOf(const daq::TQlBoardSpecInfoEx& spec);
TSpecInfo SpecInfoOf(const dsa::TQlBoardSpecInfoEx& spec);

// Reads a board's SpecInfo record through the program's form of the entry.
bool QlGetSpecInfoExFor(Program program, uint32_t board, TSpecInfo& spec);

// One clock divider or clock output. Integer fields hold parameter bit patterns.
struct TClkDivRec {
    bool Enable = false;
    bool UseOutput = false;
    int32_t Divisor = 0;
    bool UseAsync = false; // data-acquisition boards
    int32_t AsyncSel = 0;
    int32_t Timebase = 0;
    int32_t Mode = 0;
    int32_t OutputMuxSel = 0;   // data-acquisition boards
    int32_t OutputMode = 0;     // data-acquisition boards
    bool UseMultiplier = false; // dynamic-signal boards, from here on
    int32_t Multiplier = 0;
    int32_t StartHigh = 0;
    bool Reverse = false;
    bool UseInternal = false;
};

struct TExtTriggerRec {
    int32_t Mode = 0;
    bool UseOutput = false;
    bool Invert = false;  // data-acquisition boards
    int32_t IselMode = 0; // dynamic-signal boards, from here on
    int32_t Timebase = 0;
    int32_t OutputMode = 0;
};

struct TSenseInfo {
    bool UseExtGND = false;
    int32_t Gain = 0;
};

struct TCtrClkOut {
    bool Enable = false;
    int32_t High = 0;
    int32_t Low = 0;
    int32_t Reserved = 0;
    uint32_t Flags = 0;
};

class TBoardInfo {
public:
    uint32_t BoardNo = 0;
    uint32_t ModelType = 0;
    bool Master = false; // wired as the master of a board chain
    bool Term = false;
    int32_t SlotNo = 0;
    int32_t BusNo = 0;
    int32_t BoardMode = 0;
    QString SerialNo;
    int32_t MaxChannelCountAI = 0;
    int32_t MaxChannelCountCTR = 0;
    int32_t MaxChannelCountDI = 0;
    int32_t AdcSyncMode = 0;
    TClkDivRec DivSig[3];
    TClkDivRec ClkOut[2];
    TClkDivRec ExtClock;
    bool UseExtTrigger = false;
    TExtTriggerRec ExtTrigger;
    bool UseDioOutput = false;
    bool UseMultiplex = false;
    bool UsePacked = false;
    bool UseExtraCtr = false;
    bool UseExtPLLClock = false;
    TSenseInfo SenseInfo[4];
    TCtrClkOut CtrClkOut[2];
    bool UseSlaveClkDiv = false;
    int32_t SlaveClkDiv = 0;
    bool UseSlaveMaster = false;
    TSpecInfo SpecInfo;
    QWidget* CanTermForm = nullptr; // the board's CAN terminal once opened
    bool SupportCTR_ADJ = false;
    bool SupportSubCTR = false;
    uint32_t MaxChannelCountSubCTR = 0;
};

// A flag parameter's value: set when its low byte is not zero.
bool ParamFlag(uint32_t value);

// Reads one board parameter, raising the board error when the library refuses.
using ParamReader = std::function<uint32_t(uint32_t id)>;

// Raw words the window also shows for diagnosis.
struct TBoardSettingWords {
    uint32_t ExtClock = 0;
    uint32_t ClkOut0 = 0;
};

// The board's clock, trigger and miscellaneous settings as its parameters hold them.
TBoardSettingWords ReadBoardSettings(Program program, TBoardInfo& info, const ParamReader& read);

// The two counter clock outputs.
void ReadCtrClockOuts(TBoardInfo& info, const ParamReader& read);

// "%4.4x%4.4x" of the main board's type and sequence number.
QString SerialNoText(const TQlBoardCalInfo& mainBoard);

// The board's place and role from its PCI record (Master, Term, SlotNo, BusNo, BoardMode)
// and its serial number from its ID record.
void SetBoardIdentity(TBoardInfo& info, const TQlBoardPciInfo& pci, const TQlBoardIdInfo& ids);
