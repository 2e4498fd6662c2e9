#pragma once

// Window functions of the spectrum page and the spectrum of one channel's block: weight the
// samples, transform, one-sided amplitude 2 |X[k]| / N0 at f = Fs / N0 * k for k < N0 / 2.

#include "spectrum/Fft.h"

#include <optional>
#include <span>
#include <vector>

// One window function of the spectrum page. Its index in WindowFunctions() is the item index of
// cmbWinFunc; any other index (no item selected) weights nothing.
struct WindowFunction {
    const char* Name; // the item's text
    // w(i) of the first Points(N) points; nullptr for the window that weights nothing.
    double (*Weight)(int N, int i);
    // How many points from the first it weights; the others keep their value.
    int (*Points)(int N);
    // S, the sum of the weights, where it has a closed form; nullptr sums Weight.
    double (*WeightSum)(int N);
};

// The windows in the order of cmbWinFunc: "Rectangular", "Bartlett", "Hamming", "Hanning",
// "Blackman", "Blackman-Harris", "Welch", "Gaussian(a=2.5/3.5/4.5)", "Flat Top".
std::span<const WindowFunction> WindowFunctions();
inline constexpr int cWindowCount = 11;

// The amplitude correction c = N / S, S the sum of the weights over the points the window
// weights, so a sine keeps its amplitude in the spectrum. 1 where nothing is weighted.
double WindowCorrection(int N, int w);

// Multiplies Re and Im of every point the window weights by c * w(i). Nothing for w = 0 or an
// index outside the list; with Bartlett and N odd the last point keeps its value.
void ApplyWindow(TComplex* data, int N, int w, double c);

// What ApplyWindow multiplies point i by: c * w(i), or 1 for a point it leaves alone.
double WindowFactor(int N, int w, double c, int i);

struct TSpectrumPeak {
    double Amplitude = 0; // P
    double Frequency = 0; // F
};

// The highest of `count` lines, the first of equal ones winning; nothing when count is 0.
std::optional<TSpectrumPeak> SpectrumPeak(const double* amplitude, const double* frequency,
                                          int count);

// The spectrum of one channel per call, for every channel of every pass of a run at one block
// length N0. Buffers and window factors are kept, so a call allocates nothing (the first one
// makes the transform's plan).
class TSpectrum {
public:
    // RealInput transforms an even N0 as N0 / 2 complex points (odd N0 always go through the
    // complex transform); Complex is the plain way, kept to check the other against.
    enum class Path { RealInput, Complex };

    // A length the transform refuses is only reported by Compute, so a run fails on the
    // spectrum page alone.
    explicit TSpectrum(int n0, Path path = Path::RealInput, FftIsa isa = FftBestIsa());

    int Size() const { return FSize; }
    int LineCount() const { return FSize / 2; }

    // `samples`: N0 values in volts; `window`: the item index of cmbWinFunc; `fs` in Hz.
    // Writes LineCount() amplitudes and frequencies. Throws MathError for a refused N0.
    std::optional<TSpectrumPeak> Compute(const double* samples, int window, float fs,
                                         double* amplitude, double* frequency);

private:
    void PrepareWindow(int window);

    int FSize;
    Path FPath;
    FftIsa FIsa;
    std::optional<TRealFft> FReal;        // RealInput, even N0
    std::shared_ptr<const FftPlan> FPlan; // Complex or odd N0
    std::vector<TComplex> FData, FScratch;
    int FWindow = 0; // what FFactors hold
    bool FWeighted = false;
    std::vector<double> FFactors;
};
