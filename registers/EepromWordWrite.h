#pragma once

// How a register window writes a word of a board's EEPROM: not itself, but through the guarded
// writer the main window hands it (which asks, backs up and reads back). Board is the list
// index; device and side as the serial-device entries take them.

#include <cstdint>
#include <functional>

using TEepromWordWrite = std::function<void(int32_t board, uint32_t device, uint8_t side,
                                            uint32_t address, uint16_t value)>;
