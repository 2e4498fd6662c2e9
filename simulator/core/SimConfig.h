#pragma once

// The description of a substitute board set: which boards exist and which entries are made
// to fail. Read from the file named by QLSIM_CONFIG, or the built-in set of each library.

#include "board/ErrorCodes.h"
#include "board/ParamIds.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class Flavour { Daq, Dsa };

struct BoardDef {
    uint32_t model = 0;
    uint16_t boardType = 0x0101; // serial number, high half
    uint16_t seqNo = 1;          // serial number, low half
    uint16_t subBoardType = 0;
    uint16_t subSeqNo = 0;
    int32_t slot = 0;
    int32_t bus = 1;
    int32_t mode = QlBoardMode::Standalone;
    bool master = false;
    bool term = false;
    uint16_t fpgaMain = 0x100;
    uint16_t fpgaSub = 0x1;
    uint32_t ai = 16;
    uint32_t ctr = 0;
    uint32_t subCtr = 0;
    uint32_t di = 0;
    uint32_t can = 0;
    uint32_t maxRate = 100000;
    uint32_t minRate = 1;
    uint32_t resolution = 16;
    uint32_t inputRange = 10;
    uint32_t timebase = 10000000; // sample clock the rate divisor works on, Hz
    bool rs485 = false;
    bool uart = false;
    bool extTrigger = true;
    bool extClock = true;
    bool ctrClkOut = false;
    bool ctrSharedDi = false;
    bool multiplex = false;
    bool extraCtr = false;
    bool ctrAdj = false;
    bool subCtrSupport = false;
    bool aiAmp = false;
    bool extPll = false;
    bool di32 = false;      // DI expansion module fitted: 32-bit inputs
    bool ctrFilter = true;  // counter input filters can be set
    bool diFilter = true;   // per-bit DI filters can be set
    bool dioOut = false;    // DI channels can drive their high byte as outputs
    bool aiPair = false;    // daq: channel i has a partner channel i + 8
    bool packed = false;    // dsa: samples arrive packed as 16-bit values
    bool pxi = false;       // PXI form factor: slot ID and trigger bus devices
    uint32_t ctrPreset = 0; // the value every counter starts an acquisition from
    uint32_t variant = 0;   // dsa: the variant word, register 0 of BAR 1 (bit 6: ten cal. modes)
    // Hardware faults (SimSignals.h, CounterAdjustment.md): every counter's source switch stuck
    // at this selection (-1: works), DI lines stuck low, the calibration reference off by ppm.
    int32_t ctrSourceStuck = -1;
    uint32_t diStuckLow = 0;
    int32_t calRefErrorPpm = 0;
    std::map<uint32_t, uint32_t> params; // power-on parameter values that differ from the usual
    // What sits on the serial ports: responder, loopback, fpga, pty or none (SerialDevices.md).
    std::string rs485Device = "responder";
    std::string uartDevice = "loopback";

    uint32_t serial() const { return uint32_t(boardType) << 16 | seqNo; }
};

struct FaultDef {
    std::string entry;             // export name
    std::optional<uint32_t> board; // only calls addressed to this board
    int32_t code = 0;              // last error reported
    uint32_t skip = 0;             // matching calls that still succeed first
    std::optional<uint32_t> count; // failures before the entry works again; empty: always
};

// How the sample clock of a running acquisition advances.
struct Pacing {
    bool manual = false; // blocks only when a test asks for them (QlSimAdvanceBlocks)
    double speed = 1.0;  // otherwise: multiple of real time
};

// Makes a running acquisition overflow as a board does whose reader fell behind.
struct OverflowDef {
    int32_t code = QlError::BufferOverwrite; // 2306 FIFO full or 2308 buffer overwrite
    std::optional<uint32_t> board;           // only the acquisition this board leads
    uint64_t after = 0;                      // blocks the board still produces first
};

// The data store's queue and disk (simulator/StoreFile.md).
struct StoreDef {
    uint32_t queueBlocks = 0; // blocks the write queue holds; 0: what fits 64 MiB, at least 4
    bool stall = false;       // the disk takes no write until the recording ends
};

// The configuration flash of a board: its size, how long its commands keep it busy, and
// the faults it shows.
struct FlashDef {
    std::optional<uint32_t> board;     // only this board's flash; every board's when absent
    uint32_t size = 0x400000;          // bytes, a multiple of the 256-byte page
    uint32_t eraseUs = 1000000;        // busy time of an erase
    uint32_t pageUs = 500;             // of a page command
    uint32_t checksumUs = 20000;       // of a checksum command
    bool stuckErase = false;           // busy never ends after an erase
    std::optional<uint32_t> stuckPage; // nor after this page command (0: the first after an erase)
    std::optional<uint32_t> flipByte;  // this flash byte is programmed with flipBit inverted
    uint32_t flipBit = 0;
};

// Buses of several boards on one CAN cable, as (board, bus) pairs.
struct CableDef {
    std::vector<std::pair<uint32_t, uint32_t>> buses;
};

// A CAN bus with a fault: its frames are destroyed on the wire (bus), or its controller does
// not answer the bridge (silent).
struct CanFaultDef {
    uint32_t board = 0;
    uint32_t bus = 0;
    bool silent = false;
};

struct SimConfig {
    std::vector<BoardDef> boards;
    std::vector<CableDef> cables;
    std::vector<CanFaultDef> canFaults;
    std::vector<FaultDef> faults;
    std::vector<OverflowDef> overflows;
    std::vector<FlashDef> flashes;
    Pacing pacing;
    StoreDef store;

    // The flash of a board: the last [flash] section that applies to it, else the usual one.
    FlashDef flashOf(uint32_t board) const;
};

// Parses the configuration text; throws std::runtime_error naming the line on bad input.
SimConfig parseSimConfig(const std::string& text);

// The built-in board set of a library.
SimConfig defaultSimConfig(Flavour flavour);

// The configuration in force: the file named by QLSIM_CONFIG, else the built-in set.
SimConfig loadSimConfig(Flavour flavour);

} // namespace sim
