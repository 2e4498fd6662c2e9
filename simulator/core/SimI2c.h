#pragma once

// The serial (I2C) devices of a board as simulator/I2cDevices.md lists them: per device its
// width, whether it keeps its contents across power cycles, and on which boards it is fitted.
// A device that is not fitted does not answer: its transfers fail with 2561 (Timeout).

#include "simulator/core/SimConfig.h"

#include <cstdint>

namespace sim {

// How the data-acquisition library names a device: QlReadEepromEx's device and board side,
// or QlReadChip's chip. The dynamic-signal library names devices by their code alone.
inline constexpr uint32_t i2cDaqKey(uint32_t device, uint32_t side) {
    return device | side << 8;
}
inline constexpr uint32_t kI2cChip = 0x10000;

struct Board;

enum class Fitted { Always, PxiOnly, NotPxi };

struct I2cDevice {
    Flavour flavour;
    uint32_t key;
    const char* name;
    uint32_t bits;      // width of one register or word
    bool persisted;     // an EEPROM: unwritten words read all ones, written ones survive
    bool readOnly;      // writes fail with 772
    uint32_t addresses; // valid addresses are 0 .. addresses - 1
    Fitted fitted;
    uint32_t (*reading)(const Board&) = nullptr; // what a read-only device reads
};

// The device of the library's flavour under that key; null when the board family has none.
const I2cDevice* findI2cDevice(Flavour flavour, uint32_t key);

} // namespace sim
