#pragma once

// The registers a board decodes in its three PCI memory regions, as simulator/RegisterMap.md
// lists them: per region and offset a 32-bit register with its power-on value, implemented
// bits and access, and where a device sits behind it, that device's handler. An access the
// board does not decode (outside a region, not on a 4-byte boundary) fails with 772; a write
// to a read-only register fails with 772 and leaves it as it was. Offsets inside a region
// that no register decodes read 0 and drop writes, as the bus does.
//
// Devices plug in by adding their rows to the table in SimRegisters.cpp with a handler.
// Everything here runs under the library's lock.

#include "board/Registers.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

struct Board;

inline constexpr uint32_t kRegionCount = 3;
inline constexpr uint32_t kRegionBytes = 0x8000;

// Registers the model itself sets.
namespace Reg {
inline constexpr uint32_t BoardId = 0x000;         // BAR0
inline constexpr uint32_t FirmwareVersion = 0x004; // BAR0
inline constexpr uint32_t SerialNumber = 0x008;    // BAR0
inline constexpr uint32_t FailureRecord = 0x400;   // BAR0, four words
inline constexpr uint32_t TickCounter = 0x500;     // BAR0
inline constexpr uint32_t TickRestart = 0x504;     // BAR0
} // namespace Reg

enum class RegAccess { ReadOnly, WriteOnly, ReadWrite };

// A device behind a register; by default it reads what the register holds and keeps what
// is written.
struct RegisterHandler {
    virtual ~RegisterHandler() = default;
    // What a read returns; `latch` is what the register holds.
    virtual uint32_t read(Board&, uint32_t /*offset*/, uint32_t latch) { return latch; }
    // Acts on a write; returns what the register then holds. May throw SimFail to refuse.
    virtual uint32_t write(Board&, uint32_t /*offset*/, uint32_t value) { return value; }
};

struct RegisterDef {
    uint32_t bar;
    uint32_t offset;
    uint32_t count; // a run of registers alike, 4 bytes apart
    const char* name;
    RegAccess access;
    uint32_t powerOn; // the board's own values (identity, configuration) are set on top
    uint32_t bits;    // implemented bits; the others read 0 and ignore writes
    RegisterHandler* handler;
};

// The table, in region and offset order.
std::span<const RegisterDef> registerMap();

// One board's registers: the latches of every decoded register.
class RegisterFile {
public:
    explicit RegisterFile(Board& board);

    // Bus accesses from the library's register entries.
    uint32_t readDword(uint32_t bar, uint32_t offset);
    void writeDword(uint32_t bar, uint32_t offset, uint32_t value);
    uint8_t readByte(uint32_t bar, uint32_t offset);
    void writeByte(uint32_t bar, uint32_t offset, uint8_t value);

    // The board's own side: sets what a register holds, whatever its bus access.
    void set(uint32_t bar, uint32_t offset, uint32_t value);
    uint32_t latch(uint32_t bar, uint32_t offset) const;

    // The tick counter's start: power-on, or its last restart.
    std::chrono::steady_clock::time_point ticksSince;

private:
    // The register decoding an aligned offset; null for a reserved one. Throws 772 for an
    // access the board does not decode.
    const RegisterDef* decode(uint32_t bar, uint32_t offset, uint32_t width) const;
    uint32_t& latchOf(uint32_t bar, uint32_t offset) { return latches_[bar][offset / 4]; }

    Board& board_;
    std::array<std::vector<uint32_t>, kRegionCount> latches_;
};

} // namespace sim
