#pragma once

// Where a DI channel's property record keeps its high-byte outputs: whether the channel can
// drive them, their enable and their mask (bit k = DIO bit 8 + k).

#include "board/Program.h"

#include <cstddef>

constexpr size_t kOutputCapableByte = 1;
struct TOutputBytes {
    size_t enable, mask;
};
constexpr TOutputBytes outputBytes(Program program) {
    return isDaq(program) ? TOutputBytes{3, 4} : TOutputBytes{4, 5};
}
