#pragma once

#include "board/Program.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// A failed board library call, carrying the text the user is shown.
class BoardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message for a library error code; the two libraries disagree on 519 and 2562.
std::string BoardErrorText(Program program, int32_t code);

// What a failed library call leaves for the user: the text naming the missing entry it went
// through, or the text of the library's last error for `group`. None when the library gives
// no reason, in which case the caller carries on as if the call had succeeded.
struct CallFailure {
    bool missingEntry = false;
    std::string text;
};
std::optional<CallFailure> LastCallFailure(Program program, int32_t group);
