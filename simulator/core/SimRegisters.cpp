/*
 * Defines the register table and gives each board a RegisterFile of 32-bit latches, one per dword
 * of each of the three regions. A per-family decoder maps every dword to the row covering it,
 * built once from the table plus that family's flash rows, with later rows winning. Bus reads and
 * writes decode the offset, apply the row's access rule, pass through its handler if it has one,
 * and mask to the implemented bits; byte accesses go through the dword path. The board's own side
 * sets and reads latches directly, bypassing access rules and handlers.
 */
#include "simulator/core/SimRegisters.h"

#include "simulator/core/SimBoard.h"
#include "simulator/core/SimCan.h"
#include "simulator/core/SimFlash.h"
#include "simulator/core/SimParams.h"

namespace sim {
namespace {

// Counts microseconds from power-on or from its last restart, wrapping at 32 bits.
struct TickCounter final : RegisterHandler {
    // Ignores the latch; the count is truncated to 32 bits, so it wraps after about 71.6 minutes.
    uint32_t read(Board& b, uint32_t, uint32_t) override {
        const auto elapsed = std::chrono::steady_clock::now() - b.registers.ticksSince;
        return uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    }
};

// Any write restarts the tick counter from 0.
struct TickRestart final : RegisterHandler {
    uint32_t write(Board& b, uint32_t, uint32_t) override {
        b.registers.ticksSince = std::chrono::steady_clock::now();
        // Returning 0 makes the latch hold 0 after a restart.
        return 0;
    }
};

TickCounter gTickCounter;
TickRestart gTickRestart;

constexpr uint32_t kAllBits = 0xFFFFFFFF;
using enum RegAccess;

// Mirrors simulator/RegisterMap.md row by row.
const RegisterDef kMap[] = {
    {0, Reg::BoardId, 1, "board id", ReadOnly, 0, 0xFFFF, nullptr},
    {0, Reg::FirmwareVersion, 1, "firmware version", ReadOnly, 0, kAllBits, nullptr},
    {0, Reg::SerialNumber, 1, "serial number", ReadOnly, 0, kAllBits, nullptr},
    {DiagRegister::Bar, DiagRegister::Pointer, 1, "diagnostic pointer", ReadWrite,
     Reg::FailureRecord, 0x7FFF, nullptr},
    {0, 0x040, 16, "scratch", ReadWrite, 0, kAllBits, nullptr},
    {0, Reg::FailureRecord, 4, "failure record", ReadOnly, 0, kAllBits, nullptr},
    {0, Reg::TickCounter, 1, "tick counter", ReadOnly, 0, kAllBits, &gTickCounter},
    {0, Reg::TickRestart, 1, "tick counter restart", WriteOnly, 0, kAllBits, &gTickRestart},
    {BoardConfig::Bar, BoardConfig::Address, 1, "board configuration", ReadOnly, 0, 0xFFFF,
     nullptr},
    {1, 0x040, 16, "scratch", ReadWrite, 0, kAllBits, nullptr},
    {CanBridge::Bar, CanBridge::Command, 1, "CAN bridge command", ReadWrite, 0, kAllBits,
     &canBridgeHandler()},
    {CanBridge::Bar, CanBridge::Data, 1, "CAN bridge data", ReadWrite, 0, kAllBits,
     &canBridgeHandler()},
    {CanBridge::Bar, CanBridge::IntStatus0, 2, "CAN interrupt status", ReadOnly, 0, kAllBits,
     &canBridgeHandler()},
    {2, 0x0000, kRegionBytes / 4, "memory window", ReadWrite, 0, kAllBits, nullptr},
};

// The rows of the table, then those of the devices that sit at different offsets in each
// board family; a later row decodes an offset an earlier one covers too.
template <class Each> void forEachRow(Flavour flavour, Each each) {
    for (const RegisterDef& r : kMap)
        each(r);
    for (const RegisterDef& r : flashRegisters(flavour))
        each(r);
}

using Decoder = std::array<std::vector<const RegisterDef*>, kRegionCount>;

// Which register decodes each dword of each region; built once per board family.
const Decoder& decoder(Flavour flavour) {
    // The decoder keeps pointers to the rows themselves, so every row forEachRow hands out must
    // outlive it. Each row's bar must be below 3 and its run must end inside the region, since
    // this indexing is unchecked.
    static const auto build = [](Flavour f) {
        Decoder t;
        for (auto& region : t)
            region.assign(kRegionBytes / 4, nullptr);
        forEachRow(f, [&](const RegisterDef& r) {
            for (uint32_t i = 0; i < r.count; ++i)
                t[r.bar][r.offset / 4 + i] = &r;
        });
        return t;
    };
    // Function-local statics: both tables are built on the first call, once.
    static const Decoder daq = build(Flavour::Daq);
    static const Decoder dsa = build(Flavour::Dsa);
    return flavour == Flavour::Daq ? daq : dsa;
}

} // namespace

std::span<const RegisterDef> registerMap() {
    return kMap;
}

// Each latch starts at its row's power-on value masked to the implemented bits, and undecoded
// dwords start at 0; where rows overlap, the later row's value stands, matching the decoder.
RegisterFile::RegisterFile(Board& board)
    : ticksSince(std::chrono::steady_clock::now()), board_(board) {
    for (auto& region : latches_)
        region.assign(kRegionBytes / 4, 0);
    forEachRow(board.flavour, [&](const RegisterDef& r) {
        for (uint32_t i = 0; i < r.count; ++i)
            latches_[r.bar][r.offset / 4 + i] = r.powerOn & r.bits;
    });
}

const RegisterDef* RegisterFile::decode(uint32_t bar, uint32_t offset, uint32_t width) const {
    // A dword access must be 4-aligned while a byte access may fall at any offset; either way the
    // offset indexes the dword that contains it.
    if (bar >= kRegionCount || offset >= kRegionBytes || offset % width != 0)
        throw SimFail{QlError::InvalidValue};
    return decoder(board_.flavour)[bar][offset / 4];
}

uint32_t RegisterFile::readDword(uint32_t bar, uint32_t offset) {
    const RegisterDef* r = decode(bar, offset, 4);
    // A write-only register and an undecoded offset both read 0, and a write-only register's
    // handler read is not run.
    if (!r || r->access == RegAccess::WriteOnly) return 0;
    const uint32_t held = latchOf(bar, offset);
    return (r->handler ? r->handler->read(board_, offset, held) : held) & r->bits;
}

void RegisterFile::writeDword(uint32_t bar, uint32_t offset, uint32_t value) {
    const RegisterDef* r = decode(bar, offset, 4);
    if (!r) return;
    if (r->access == RegAccess::ReadOnly) throw SimFail{QlError::InvalidValue};
    value &= r->bits;
    // A handler that throws leaves the latch as it was; what it returns is masked again before it
    // is held.
    latchOf(bar, offset) = r->handler ? r->handler->write(board_, offset, value) & r->bits : value;
}

uint8_t RegisterFile::readByte(uint32_t bar, uint32_t offset) {
    decode(bar, offset, 1);
    // The handler's read runs for the whole dword: offset 0x42, for instance, reads the dword at
    // 0x40 and returns bits 16 to 23.
    return uint8_t(readDword(bar, offset & ~3u) >> 8 * (offset % 4));
}

void RegisterFile::writeByte(uint32_t bar, uint32_t offset, uint8_t value) {
    const RegisterDef* r = decode(bar, offset, 1);
    if (!r) return;
    // The other lanes keep what the register holds (a write-only one: what was last written).
    const uint32_t aligned = offset & ~3u;
    const uint32_t shift = 8 * (offset % 4);
    // Example: with latch 0x11223344, byte 0xAB at offset 0x41 gives shift 8 and merged
    // 0x1122AB44, which then passes through writeDword's access check, mask and handler.
    const uint32_t merged = (latchOf(bar, aligned) & ~(0xFFu << shift)) | uint32_t(value) << shift;
    writeDword(bar, aligned, merged);
}

// Rejects misaligned offsets like a bus access, but ignores the access rule and handler; an
// undecoded offset is left alone.
void RegisterFile::set(uint32_t bar, uint32_t offset, uint32_t value) {
    const RegisterDef* r = decode(bar, offset, 4);
    if (r) latchOf(bar, offset) = value & r->bits;
}

// Returns the held value without the handler read or mask that a bus read applies.
uint32_t RegisterFile::latch(uint32_t bar, uint32_t offset) const {
    decode(bar, offset, 4);
    return latches_[bar][offset / 4];
}

} // namespace sim
