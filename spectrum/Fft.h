#pragma once

// The forward discrete Fourier transform of the spectrum page: mixed radix, in place, natural
// order, unnormalised: X[k] = sum over n of x[n] * exp(-2 pi i n k / N).
//
// A length is split into radices 10, 8, 5, 4, 3, 2 (taken in that order as often as they
// divide; a last 2 pairs with an 8 into 4 x 4), then odd primes. Each radix has its own
// butterfly, except that four or more factors of two run as passes of 16; odd primes up to a
// few dozen use a general odd-prime butterfly, larger ones the
// same transform computed as a cyclic convolution of length p - 1 (Rader). Lengths whose
// largest prime factor is above cMaxPrimeFactor are refused with MathError.
//
// Plans (factors, per-stage twiddle tables) are made once per length and shared: the read
// loop transforms every channel of every pass at the same length.

#include "spectrum/FftTypes.h"

#include <cstddef>
#include <memory>
#include <vector>

class FftPlan;

// Instruction sets a plan can be made for. Plans from the cache use the best one the
// processor has; tests make plans for each to check every code path.
enum class FftIsa { Plain, Avx2 };
FftIsa FftBestIsa();

// The radices of n in the order they are taken out (empty for n = 1). Throws MathError
// when the largest prime factor is above cMaxPrimeFactor.
std::vector<int> FftFactors(int n);

// The shared plan for n >= 1, from a small cache. Throws MathError as FftFactors does.
std::shared_ptr<const FftPlan> FftPlanFor(int n);
// A plan of its own for the given instruction set (not cached).
std::shared_ptr<const FftPlan> MakeFftPlan(int n, FftIsa isa);

int FftSize(const FftPlan& plan);
// Complex values of working storage a run of the plan needs beside the data.
std::size_t FftScratchSize(const FftPlan& plan);

// Transforms FftSize(plan) values from `in` into `out`, which may be the same array; the
// input is left alone when it is not. `scratch` holds FftScratchSize(plan) values.
void Fft(const FftPlan& plan, const TComplex* in, TComplex* out, TComplex* scratch);
inline void Fft(const FftPlan& plan, TComplex* data, TComplex* scratch) {
    Fft(plan, data, data, scratch);
}

// Transforms n values in place with the shared plan and a per-thread scratch buffer.
// n < 1 leaves the data alone.
void Fft(int n, TComplex* data);

// The transform of n real values (n even) through a complex transform of n / 2 points:
// the samples are packed as n / 2 pairs (even sample in Re, odd in Im) and unpacked into
// X[0 .. n/2]; the other half is the conjugate mirror. Holds its buffers, so runs don't
// allocate; one object per thread.
class TRealFft {
public:
    // Throws MathError when n is refused; n must be even and positive.
    explicit TRealFft(int n, FftIsa isa = FftBestIsa());

    int Size() const { return FSize; }

    // Transforms Size() samples, each first multiplied by its weight when `weights` is
    // given; the result is Spectrum()[0 .. Size() / 2].
    void Run(const double* samples, const double* weights = nullptr);
    const TComplex* Spectrum() const { return FData.data(); }

private:
    int FSize;
    FftIsa FIsa;
    std::shared_ptr<const FftPlan> FPlan;
    std::vector<TComplex> FData;
    std::vector<TComplex> FScratch;
    std::vector<double> FTurns; // -i/2 * exp(-2 pi i k / n) for the pairs k, n/2 - k, re then im
};
