#pragma once

// The configuration flash a board loads its FPGA from, as simulator/ConfigFlash.md describes
// it: a control register whose command bits clear themselves, a busy flag that lasts the
// configured time per command, a 256-byte page buffer filled through the data register, page
// programming that ANDs into erased bytes, and the board's byte sum over what was programmed.
// Everything here runs under the library's lock.

#include "board/Registers.h"
#include "simulator/core/SimConfig.h"
#include "simulator/core/SimDeviceClock.h"
#include "simulator/core/SimRegisters.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

class ConfigFlash {
public:
    // Size, busy times and faults; content past a smaller size is gone.
    void configure(const FlashDef& def);

    // The register side.
    uint32_t control() const { return busy() ? FlashControl::Busy : 0; }
    void command(uint32_t bits);
    void dataByte(uint8_t byte);
    uint32_t checksum() const { return sum_; }
    uint32_t size() const { return def_.size; }

    // What the flash holds from address 0 to the end of the last byte programmed since the
    // erase; the rest is erased (0xFF).
    std::span<const uint8_t> content() const { return content_; }
    // A power-on with stored content.
    void restore(std::span<const uint8_t> content);
    // Changed since it was last stored.
    bool unsaved() const { return unsaved_; }
    void saved() { unsaved_ = false; }

private:
    bool busy() const { return stuck_ || deviceClock().now() < busyUntil_; }
    void startBusy(uint32_t us) { busyUntil_ = deviceClock().now() + us; }
    void erase();
    void programPage();

    FlashDef def_;
    std::vector<uint8_t> content_;
    std::vector<uint8_t> buffer_; // bytes written since the last page command
    uint32_t address_ = 0;        // where the next page goes
    uint32_t pages_ = 0;          // page commands since the erase
    uint32_t sum_ = 0;
    int64_t busyUntil_ = 0;
    bool stuck_ = false;
    bool unsaved_ = false;
};

// The flash's registers at the offsets of the board family, in the register map's form.
std::span<const RegisterDef> flashRegisters(Flavour flavour);

} // namespace sim
