#pragma once

// Where the counter-adjustment calibration blocks lie in a board's EEPROM, word by word, and
// the checksum word that guards each.

#include <cstdint>
#include <span>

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
// The EEPROM leaves two words after the header: the first holds the checksum, the second is
// unused.
constexpr uint32_t Address(TAdjUnit unit, uint32_t k) {
    return Base(unit) + 2 * k + (k >= HeaderWords ? 4 : 0);
}
constexpr uint32_t ChecksumAddress(TAdjUnit unit) {
    return Base(unit) + 2 * HeaderWords;
}
// The word that makes the 16-bit sum of the block's words and itself zero.
constexpr uint16_t Checksum(std::span<const uint16_t> words) {
    uint16_t sum = 0;
    for (const uint16_t w : words)
        sum = uint16_t(sum + w);
    return uint16_t(-sum);
}
} // namespace CntAdjMap
