#pragma once

// Where the calibration tools keep each record's words in an EEPROM backup, so that a
// restore finds them again: the channels' calibration at 0x100 per channel, the adjustment
// ranges and the identity block above them.

#include "calibration/EepromBackup.h"

#include <QString>

#include <cstdint>
#include <cstring>

inline constexpr uint32_t kIdentityBase = 0x10000; // backup addresses of the identity block's words
inline constexpr uint32_t kCalAdjBase = 0x8000;    // backup addresses of the adjustment ranges

inline QString adjBlockName(bool expansion) {
    return expansion ? QStringLiteral("adjust-exp") : QStringLiteral("adjust-main");
}

template <class Record> void addRecordWords(TEepromBackup& b, uint32_t base, const Record& r) {
    static_assert(sizeof(Record) % 2 == 0);
    uint16_t words[sizeof(Record) / 2];
    std::memcpy(words, &r, sizeof r);
    for (uint32_t k = 0; k < sizeof(Record) / 2; ++k)
        b.Words.emplace_back(base + k, words[k]);
}

// The record whose words a backup holds from `base` on; false when one is missing.
template <class Record> bool recordFromWords(const TEepromBackup& b, uint32_t base, Record& r) {
    uint16_t words[sizeof(Record) / 2];
    uint32_t found = 0;
    for (const auto& [address, word] : b.Words)
        if (address >= base && address < base + sizeof(Record) / 2) {
            words[address - base] = word;
            ++found;
        }
    if (found != sizeof(Record) / 2) return false;
    std::memcpy(&r, words, sizeof r);
    return true;
}
