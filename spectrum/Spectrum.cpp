/*
 * Builds the spectrum of one block of samples. A window table, indexed by the combo item, gives
 * each window's weights. WindowCorrection scales those weights so that a sine keeps its amplitude.
 * TSpectrum keeps one factor per sample and recomputes them only when the window changes. It then
 * runs either the packed real transform or the plain complex one, writes one-sided amplitudes and
 * frequencies, and takes the highest line as the peak.
 */
#include "spectrum/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The angle 2 pi i / (N - 1) of the cosine windows.
double Angle(int N, int i) {
    return 2 * std::numbers::pi * i / (N - 1);
}

// i / N of the windows written over the unit interval.
double Fraction(int N, int i) {
    return double(i) / N;
}

int AllPoints(int N) {
    return N;
}

// exp(-2 a^2 (x - 1/2)^2), k = 2 a^2.
double Gaussian(double k, int N, int i) {
    const double x = Fraction(N, i);
    return std::exp(-k * (x * x - x + 0.25));
}

// Bartlett rises over the first floor(N/2) points and falls over as many; with N odd the
// last point is left out. Each pair i, floor(N/2) + i weighs i / (N/2) + 1 - i / (N/2) = 1,
// so the weights add up to exactly floor(N/2).
double BartlettWeight(int N, int i) {
    const int h = N / 2;
    const double half = N / 2.0;
    return i < h ? i / half : 1 - (i - h) / half;
}

// Rectangular has no Weight, so Weighting refuses it just like an index outside the table.
// Bartlett weights only the even part of N and gives its sum in closed form.
const WindowFunction kWindowFunctions[] = {
    {"Rectangular", nullptr, AllPoints, nullptr},
    {"Bartlett", BartlettWeight, [](int N) { return N / 2 * 2; },
     [](int N) { return double(N / 2); }},
    {"Hamming", [](int N, int i) { return 0.54 - 0.46 * std::cos(Angle(N, i)); }, AllPoints,
     nullptr},
    {"Hanning", [](int N, int i) { return 0.5 - 0.5 * std::cos(Angle(N, i)); }, AllPoints, nullptr},
    {"Blackman",
     [](int N, int i) {
         const double a = Angle(N, i);
         return 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a);
     },
     AllPoints, nullptr},
    {"Blackman-Harris",
     [](int N, int i) {
         const double a = Angle(N, i);
         return 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) -
                0.01168 * std::cos(3 * a);
     },
     AllPoints, nullptr},
    {"Welch",
     [](int N, int i) {
         const double x = Fraction(N, i);
         return 4 * x * (1 - x);
     },
     AllPoints, nullptr},
    {"Gaussian(a=2.5)",
     [](int N, int i) {
         // At i = 0, u = 12.5 * (-N/2) / (2N) = -3.125, whatever N is.
         const double u = 12.5 * (i - N / 2.0) / (2.0 * N);
         return std::exp(-0.5 * u * u);
     },
     AllPoints, nullptr},
    {"Gaussian(a=3.5)", [](int N, int i) { return Gaussian(24.5, N, i); }, AllPoints, nullptr},
    {"Gaussian(a=4.5)", [](int N, int i) { return Gaussian(40.5, N, i); }, AllPoints, nullptr},
    {"Flat Top",
     [](int N, int i) {
         const double a = Angle(N, i);
         return 1 - 1.93 * std::cos(a) + 1.29 * std::cos(2 * a) - 0.388 * std::cos(3 * a) +
                0.028 * std::cos(4 * a);
     },
     AllPoints, nullptr},
};
// Keeps the table in step with the header's count, which callers use to loop over the items.
static_assert(std::size(kWindowFunctions) == cWindowCount);

// The window of item w when it weights anything.
const WindowFunction* Weighting(int w) {
    // Returning nullptr covers both cases that weight nothing: an index outside 0 .. cWindowCount
    // - 1 and a window whose Weight is nullptr.
    if (w < 0 || w >= cWindowCount || !kWindowFunctions[w].Weight) return nullptr;
    return &kWindowFunctions[w];
}

} // namespace

std::span<const WindowFunction> WindowFunctions() {
    return kWindowFunctions;
}

double WindowCorrection(int N, int w) {
    const WindowFunction* f = Weighting(w);
    if (!f) return 1;
    double sum = 0;
    if (f->WeightSum) {
        sum = f->WeightSum(N);
    } else {
        for (int i = 0, n = f->Points(N); i < n; ++i)
            sum += f->Weight(N, i);
    }
    // A zero sum leaves the correction at 1. For example, Bartlett with N = 1 weights no points
    // and sums to 0, so c = 1.
    return sum != 0 ? N / sum : 1;
}

double WindowFactor(int N, int w, double c, int i) {
    const WindowFunction* f = Weighting(w);
    // Points past Points(N) get 1, not c. With Bartlett and N = 5 the factors are 0, 1, 2.5, 1.5,
    // then 1 for the last point.
    if (!f || i >= f->Points(N)) return 1;
    return c * f->Weight(N, i);
}

void ApplyWindow(TComplex* data, int N, int w, double c) {
    if (!Weighting(w)) return;
    for (int i = 0; i < N; ++i) {
        const double f = WindowFactor(N, w, c, i);
        data[i].Re *= f;
        data[i].Im *= f;
    }
}

std::optional<TSpectrumPeak> SpectrumPeak(const double* amplitude, const double* frequency,
                                          int count) {
    if (count < 1) return std::nullopt;
    TSpectrumPeak peak{amplitude[0], 0};
    for (int k = 1; k < count; ++k)
        if (amplitude[k] > peak.Amplitude) peak = {amplitude[k], frequency[k]};
    return peak;
}

TSpectrum::TSpectrum(int n0, Path path, FftIsa isa)
    : FSize(n0), FPath(n0 % 2 ? Path::Complex : path), FIsa(isa),
      FFactors(std::size_t(std::max(n0, 0)), 1.0) {
    if (FPath == Path::Complex) FData.resize(FFactors.size());
}

void TSpectrum::PrepareWindow(int window) {
    const bool weighted = Weighting(window) != nullptr;
    // The factors are rebuilt only when they would change. A repeated window, or a switch between
    // two unweighted indices, leaves them alone because Compute ignores them while FWeighted is
    // false.
    if (window == FWindow || (!weighted && !FWeighted)) {
        FWindow = window;
        return;
    }
    FWindow = window;
    FWeighted = weighted;
    const double c = WindowCorrection(FSize, window);
    for (int i = 0; i < FSize; ++i)
        FFactors[i] = WindowFactor(FSize, window, c, i);
}

std::optional<TSpectrumPeak> TSpectrum::Compute(const double* samples, int window, float fs,
                                                double* amplitude, double* frequency) {
    if (FSize < 1) return std::nullopt;
    PrepareWindow(window);
    // Unweighted runs pass nullptr, so no multiplication by 1 is done.
    const double* factors = FWeighted ? FFactors.data() : nullptr;
    const TComplex* X;
    if (FPath == Path::RealInput) {
        // The transform objects are made on the first Compute, so a refused length throws here
        // rather than in the constructor.
        if (!FReal) FReal.emplace(FSize, FIsa);
        FReal->Run(samples, factors);
        X = FReal->Spectrum();
    } else {
        if (!FPlan) {
            // Only the best ISA uses the shared cached plan; any other ISA gets a plan of its own.
            FPlan = FIsa == FftBestIsa() ? FftPlanFor(FSize) : MakeFftPlan(FSize, FIsa);
            FScratch.resize(FftScratchSize(*FPlan));
        }
        TComplex* z = FData.data();
        if (factors)
            for (int i = 0; i < FSize; ++i)
                z[i] = {samples[i] * factors[i], 0};
        else
            for (int i = 0; i < FSize; ++i)
                z[i] = {samples[i], 0};
        Fft(*FPlan, z, FScratch.data());
        X = z;
    }
    const int lines = LineCount();
    // For example, fs = 10000 and N0 = 1000 give steps of 10 Hz, 500 lines, and a last line at
    // 4990 Hz.
    const double step = double(fs) / FSize;
    for (int k = 0; k < lines; ++k) {
        const double re = X[k].Re, im = k ? X[k].Im : 0;
        amplitude[k] = 2 * std::sqrt(re * re + im * im) / FSize;
        frequency[k] = step * k;
    }
    return SpectrumPeak(amplitude, frequency, lines);
}
