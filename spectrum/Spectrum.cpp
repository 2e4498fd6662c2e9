#include "spectrum/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool Weights(int w) {
    return w >= 1 && w < cWindowCount;
}

// w(i) of the windows other than Bartlett.
double Weight(int N, int w, int i) {
    const double x = double(i) / N;
    const double a = 2 * std::numbers::pi * i / (N - 1);
    switch (w) {
    case 2:
        return 0.54 - 0.46 * std::cos(a);
    case 3:
        return 0.5 - 0.5 * std::cos(a);
    case 4:
        return 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a);
    case 5:
        return 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) -
               0.01168 * std::cos(3 * a);
    case 6:
        return 4 * x * (1 - x);
    case 7: {
        const double u = 12.5 * (i - N / 2.0) / (2.0 * N);
        return std::exp(-0.5 * u * u);
    }
    case 8:
        return std::exp(-24.5 * (x * x - x + 0.25));
    case 9:
        return std::exp(-40.5 * (x * x - x + 0.25));
    case 10:
        return 1 - 1.93 * std::cos(a) + 1.29 * std::cos(2 * a) - 0.388 * std::cos(3 * a) +
               0.028 * std::cos(4 * a);
    default:
        return 1;
    }
}

} // namespace

double WindowCorrection(int N, int w) {
    if (!Weights(w)) return 1;
    double sum = 0;
    if (w == 1) {
        // Points i and floor(N/2) + i weigh i / (N/2) and 1 - i / (N/2): each pair adds 1.
        sum = N / 2;
    } else {
        for (int i = 0; i < N; ++i)
            sum += Weight(N, w, i);
    }
    return sum != 0 ? N / sum : 1;
}

double WindowFactor(int N, int w, double c, int i) {
    if (!Weights(w)) return 1;
    if (w == 1) {
        const int h = N / 2;
        const double half = N / 2.0;
        if (i < h) return c * (i / half);
        if (i < 2 * h) return c * (1 - (i - h) / half);
        return 1; // the odd point out of an odd length
    }
    return c * Weight(N, w, i);
}

void ApplyWindow(TComplex* data, int N, int w, double c) {
    if (!Weights(w)) return;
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
    const bool weighted = Weights(window);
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
    const double* factors = FWeighted ? FFactors.data() : nullptr;
    const TComplex* X;
    if (FPath == Path::RealInput) {
        if (!FReal) FReal.emplace(FSize, FIsa);
        FReal->Run(samples, factors);
        X = FReal->Spectrum();
    } else {
        if (!FPlan) {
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
    const double step = double(fs) / FSize;
    for (int k = 0; k < lines; ++k) {
        const double re = X[k].Re, im = k ? X[k].Im : 0;
        amplitude[k] = 2 * std::sqrt(re * re + im * im) / FSize;
        frequency[k] = step * k;
    }
    return SpectrumPeak(amplitude, frequency, lines);
}
