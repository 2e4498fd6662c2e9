/*
 * Cuts a register value to the chosen width and shows it in a matching number of hex digits.
 */
#include "registers/RegisterFormat.h"

#include "platform/Convert.h"

uint32_t MaskToType(uint32_t value, TRegDataType type) {
    switch (type) {
    case TRegDataType::Byte:
        return value & 0xFF;
    case TRegDataType::Word:
        return value & 0xFFFF;
    case TRegDataType::Dword:
        break;
    }
    return value;
}

QString FormatRegister(uint32_t value, TRegDataType type) {
    const int digits = type == TRegDataType::Byte ? 2 : type == TRegDataType::Word ? 4 : 8;
    // For example, 0x12345678 as Word masks to 0x5678 and prints as four digits.
    return IntToHex(MaskToType(value, type), digits);
}
