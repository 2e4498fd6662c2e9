/*
 * Holds the fixed table of serial devices for both board families and finds one by flavour and
 * key. Each entry gives a device's width, address range, kind and fitting rule. A read-only entry
 * carries a function that works out its value from the board. Read and write calls look a device
 * up here before touching a board's stored words.
 */
#include "simulator/core/SimI2c.h"

#include "simulator/core/SimBoard.h"

namespace sim {
namespace {

// Only the low eight bits of the configured slot are read back, so a slot of 0x123 would read
// 0x23.
uint32_t slotId(const Board& b) {
    return uint32_t(b.def.slot) & 0xFF;
}
// 25.0 degrees in steps of 1/256 degree.
uint32_t temperature(const Board&) {
    return 0x1900;
}

using enum Flavour;
using enum Fitted;

// Mirrors simulator/I2cDevices.md row by row.
const I2cDevice kDevices[] = {
    {Dsa, 0, "main EEPROM", 16, true, false, 0x10000, Always},
    {Dsa, 1, "PLL", 8, false, false, 0x100, Always},
    {Dsa, 2, "main port control", 16, false, false, 8, NotPxi},
    {Dsa, 3, "sub-board EEPROM", 16, true, false, 0x10000, Always},
    {Dsa, 4, "counter module registers", 32, false, false, 0x100, Always},
    {Dsa, 5, "signal / differential select", 8, false, false, 0x10, PxiOnly},
    {Dsa, 6, "slot ID", 8, false, true, 1, PxiOnly, slotId},
    {Dsa, 7, "trigger output", 8, false, false, 0x10, PxiOnly},
    {Dsa, 8, "trigger input", 8, false, false, 0x10, PxiOnly},
    {Daq, i2cDaqKey(0, 0), "main register device", 32, false, false, 0x100, Always},
    {Daq, i2cDaqKey(0, 1), "sub-board register device", 32, false, false, 0x100, Always},
    {Daq, i2cDaqKey(1, 0), "main EEPROM", 16, true, false, 0x10000, Always},
    {Daq, i2cDaqKey(1, 1), "sub-board EEPROM", 16, true, false, 0x10000, Always},
    {Daq, kI2cChip | 5, "temperature sensor", 16, false, true, 1, Always, temperature},
    {Daq, kI2cChip | 6, "trigger", 8, false, false, 0x10, Always},
    {Daq, kI2cChip | 7, "calibration DAC, channels 0-7", 16, false, false, 8, Always},
    {Daq, kI2cChip | 8, "calibration DAC, channels 8-15", 16, false, false, 8, Always},
    {Daq, kI2cChip | 9, "PXI GA select", 8, false, false, 1, Always},
};

} // namespace

// Linear scan where the first match wins. A key is only found under its own flavour. In this table
// the chip keys carry bit 16, so they stay apart from i2cDaqKey values such as i2cDaqKey(1, 1) =
// 0x101.
const I2cDevice* findI2cDevice(Flavour flavour, uint32_t key) {
    for (const I2cDevice& d : kDevices)
        if (d.flavour == flavour && d.key == key) return &d;
    return nullptr;
}

} // namespace sim
