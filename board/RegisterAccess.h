#pragma once

// The one access to a board's 32-bit registers: QlReadDword / QlWriteDword, or their Ex forms
// in the dynamic-signal program.

#include "board/Program.h"

#include <cstdint>
#include <optional>
#include <string>

// The register's value, unchecked: a failed read gives all ones.
uint32_t RegisterValue(Program program, uint32_t board, uint32_t bar, uint32_t address);

bool WriteRegister(Program program, uint32_t board, uint32_t bar, uint32_t address, uint32_t value);

struct TRegisterRead {
    uint32_t value = 0;
    std::optional<std::string> error; // the library's reason when the read failed
};

// The read entry returns the value itself, so a failure is told apart by what a failed read
// returns (all ones) together with a reason this very call left: a register that really holds
// all ones reads as a value.
TRegisterRead ReadRegister(Program program, uint32_t board, uint32_t bar, uint32_t address);
