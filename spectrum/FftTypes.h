#pragma once

// The sample type of the spectrum engine and the error its transform raises.

#include <stdexcept>

// One complex sample; laid out as two doubles so arrays of it can be handed around as
// interleaved re/im pairs.
struct TComplex {
    double Re = 0;
    double Im = 0;
};
static_assert(sizeof(TComplex) == 2 * sizeof(double));

// A length the transform cannot handle. It ends a run like any other error of the read loop,
// so the message is what the user sees.
class MathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lengths whose largest prime factor exceeds this are refused.
inline constexpr int cMaxPrimeFactor = 1021;

inline constexpr const char* cFftPrimeTooLargeText =
    "Prime factor for FFT length too large. Change value for cMaxPrimeFactor in FFTs unit";
