#pragma once

// One 32-bit register in a board's memory regions, through the program's own entries
// (QlReadDword / QlWriteDword, or their Ex forms in the dynamic-signal program).

#include "board/Program.h"

#include <QString>

#include <cstdint>
#include <optional>

struct TRegisterRead {
    uint32_t value = 0;
    std::optional<QString> error; // the library's reason when the read failed
};

// The read entry returns the value itself, so a failure is told apart by what a failed read
// returns (all ones) together with a reason the library gives: a register that really holds
// all ones reads as a value while the library reports nothing.
TRegisterRead ReadRegister(Program program, uint32_t board, uint32_t bar, uint32_t address);

bool WriteRegister(Program program, uint32_t board, uint32_t bar, uint32_t address, uint32_t value);

// The width the register windows show a value in.
enum class TRegDataType { Byte, Word, Dword };

// The value cut to the data type's width.
uint32_t MaskToType(uint32_t value, TRegDataType type);
// The value cut to the data type, as 2, 4 or 8 upper-case hex digits.
QString FormatRegister(uint32_t value, TRegDataType type);
