#pragma once

// The board registers the programs use, and the substitute boards model: where each sits and
// what its bits mean.

#include "board/Program.h"

#include <cstdint>

// BAR 0: a pointer to the registers a failure left for inspection (diagnostics).
namespace DiagRegister {
inline constexpr uint32_t Bar = 0;
inline constexpr uint32_t Pointer = 0x10;
// Where the pointer may point: 0x400..0x7FF.
inline constexpr uint32_t First = 0x400;
inline constexpr uint32_t Last = 0x7FF;
} // namespace DiagRegister

// The devices of the serial-device entries (QlReadEepromEx / QlWriteEepromEx) that are the
// board's EEPROM: device 1 (either side) of a data-acquisition board, devices 0 (main board)
// and 3 (sub board) of a dynamic-signal board. The others are register devices, the PLL and
// port controls; they keep nothing across power cycles.
constexpr bool IsEepromDevice(Program program, uint32_t device) {
    return isDsa(program) ? device == 0 || device == 3 : device == 1;
}

// BAR 1 word 0, read-only: the board's configuration.
namespace BoardConfig {
inline constexpr uint32_t Bar = 1;
inline constexpr uint32_t Address = 0;
// PXI form factor (slot and trigger devices instead of the register device and the main
// port); on dynamic-signal boards also the variant with ten calibration modes, whose counter
// clock outputs stay as they are.
inline constexpr uint32_t PxiVariant = 0x40;
} // namespace BoardConfig

// BAR 1 of a dynamic-signal board: bits 14 and up of this word give the oversampling.
namespace OverSampleRegister {
inline constexpr uint32_t Bar = 1;
inline constexpr uint32_t Address = 0x20;
inline constexpr uint32_t Shift = 14;
} // namespace OverSampleRegister

// The configuration flash's programming registers, in BAR 1 from the control register on.
inline constexpr uint32_t kFlashBar = 1;
struct TFlashRegisters {
    uint32_t control;
    uint32_t checksum;
    uint32_t data;
    uint32_t size; // the flash's size in bytes, read-only
};
constexpr TFlashRegisters FlashRegisters(Program program) {
    return isDsa(program) ? TFlashRegisters{0x200C, 0x2010, 0x2014, 0x2018}
                          : TFlashRegisters{0x60, 0x64, 0x68, 0x6C};
}

// Command bits of the flash control register; they clear themselves. Busy is read back.
namespace FlashControl {
inline constexpr uint32_t Erase = 0x1;
inline constexpr uint32_t Page = 0x2;
inline constexpr uint32_t Checksum = 0x4;
inline constexpr uint32_t Busy = 0x80;
inline constexpr uint32_t Reset = 0x80000000;
} // namespace FlashControl

inline constexpr uint32_t kFlashPageBytes = 256;

// The bridge to a board's two CAN controllers, in BAR 1.
namespace CanBridge {
inline constexpr uint32_t Bar = 1;
// Command word: bit 15 the controller, bits 8-14 its register, bits 4-5 the length - 1,
// bits 0-1 the operation. Bit 0 read back: busy.
inline constexpr uint32_t Command = 0x6000;
inline constexpr uint32_t Data = 0x6004;
// Each controller's interrupt status.
inline constexpr uint32_t IntStatus0 = 0x600C;
inline constexpr uint32_t IntStatus1 = 0x6010;
inline constexpr uint32_t OpRead = 1;
inline constexpr uint32_t OpWrite = 3;
inline constexpr uint32_t Busy = 1;
inline constexpr uint32_t ResetAll = 0x10009; // resets both controllers
} // namespace CanBridge

// BAR 0, read-only: what the board says it is.
namespace IdentityRegister {
inline constexpr uint32_t Bar = 0;
inline constexpr uint32_t BoardId = 0x0;  // the model number, 16 bits
inline constexpr uint32_t Firmware = 0x4; // main FPGA version << 16 | sub FPGA version
inline constexpr uint32_t Serial = 0x8;   // board type << 16 | sequence number
} // namespace IdentityRegister

// Sixteen plain storage registers in BAR 0 and again in BAR 1; on data-acquisition boards the
// configuration flash's registers take the place of BAR 1's 0x60 to 0x6C.
namespace ScratchRegister {
inline constexpr uint32_t First = 0x40;
inline constexpr uint32_t Last = 0x7C;
} // namespace ScratchRegister

// BAR 0, read-only: microseconds since power-on or its last restart, wrapping at 2^32.
namespace TickCounter {
inline constexpr uint32_t Bar = 0;
inline constexpr uint32_t Address = 0x500;
} // namespace TickCounter
