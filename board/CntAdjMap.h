#pragma once

// Where the counter-adjustment calibration blocks lie in a board's EEPROM, word by word. The
// blocks carry no checksum.

#include <cstdint>

enum class TAdjUnit { Main, Expansion };

namespace CntAdjMap {
inline constexpr uint32_t HeaderWords = 6;
// Byte address of the first header word.
constexpr uint32_t Base(TAdjUnit unit) {
    return unit == TAdjUnit::Main ? 0x800 : 0x80;
}
// Words in record order: six header words, then the DAC words by group, DAC and word.
constexpr uint32_t WordCount(TAdjUnit unit) {
    return unit == TAdjUnit::Main ? 38 : 134;
}
// The EEPROM leaves a gap of two words after the header; they belong to no block.
constexpr uint32_t Address(TAdjUnit unit, uint32_t k) {
    return Base(unit) + 2 * k + (k >= HeaderWords ? 4 : 0);
}
} // namespace CntAdjMap
