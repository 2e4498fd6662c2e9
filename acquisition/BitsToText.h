#pragma once

#include <QString>

#include <cstdint>

// A word as binary digits, most significant first, a blank after every group of digits
// (so also at the end). Non-positive bits count as 32, a non-positive group as 1.
QString BitsToText(uint32_t value, int bits, int group);
