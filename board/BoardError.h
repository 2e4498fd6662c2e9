#pragma once

#include "board/Program.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// A failed board library call, carrying the text the user is shown.
class BoardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message for a library error code; the two libraries disagree on 519 and 2562.
std::string BoardErrorText(Program program, int32_t code);
