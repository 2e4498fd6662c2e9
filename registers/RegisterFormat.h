#pragma once

// How the register windows show a register's value.

#include "board/RegisterAccess.h"

#include <QString>

#include <cstdint>

// The width the register windows show a value in.
enum class TRegDataType { Byte, Word, Dword };

// The value cut to the data type's width.
uint32_t MaskToType(uint32_t value, TRegDataType type);
// The value cut to the data type, as 2, 4 or 8 upper-case hex digits.
QString FormatRegister(uint32_t value, TRegDataType type);
