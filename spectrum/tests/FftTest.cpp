#include "spectrum/Fft.h"
#include "spectrum/Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using LongComplex = std::complex<long double>;

std::vector<TComplex> RandomSignal(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<TComplex> x(std::size_t(std::max(n, 0)));
    for (TComplex& v : x)
        v = {value(rng), value(rng)};
    return x;
}

// The definition, summed in long double with exact index reduction, so its own error is far
// below what is asked of the transform.
std::vector<LongComplex> DirectDft(const std::vector<TComplex>& x) {
    const std::size_t n = x.size();
    std::vector<LongComplex> roots(n), X(n);
    for (std::size_t t = 0; t < n; ++t)
        roots[t] = std::polar(1.0L, -2 * std::numbers::pi_v<long double> * t / n);
    for (std::size_t k = 0; k < n; ++k) {
        long double re = 0, im = 0;
        for (std::size_t j = 0, t = 0; j < n; ++j, t = (t + k) % n) {
            const long double wr = roots[t].real(), wi = roots[t].imag();
            re += x[j].Re * wr - x[j].Im * wi;
            im += x[j].Re * wi + x[j].Im * wr;
        }
        X[k] = {re, im};
    }
    return X;
}

// Largest deviation relative to the largest value of the reference.
double RelativeError(const TComplex* got, const std::vector<LongComplex>& want) {
    long double top = 0, err = 0;
    for (std::size_t k = 0; k < want.size(); ++k) {
        top = std::max(top, std::abs(want[k]));
        err = std::max(err, std::abs(LongComplex(got[k].Re, got[k].Im) - want[k]));
    }
    return double(top > 0 ? err / top : err);
}

std::string IsaName(FftIsa isa) {
    return isa == FftIsa::Plain ? "Plain" : "Avx2";
}

void SkipWithoutIsa(FftIsa isa) {
    if (isa == FftIsa::Avx2 && FftBestIsa() != FftIsa::Avx2)
        GTEST_SKIP() << "no AVX2 on this processor";
}

// ---- the transform -------------------------------------------------------------------------

// Each length reaches particular butterflies and pass shapes: every fixed radix alone and in
// combination (four or more factors of two joined into passes of 16, with 2, 4 or 8 left
// over), the direct odd-prime butterfly (7, 11, 13, and 17..47 with the prime known only
// at run time), Rader for larger primes (also nested: 1018 = 2 x 509, 508 = 4 x 127), odd
// butterfly counts in a first pass and odd strides later (prime powers).
const int kLengths[] = {1,   2,   3,    4,    5,   7,    8,    10,   12,   16,   30,   34, 47,
                        49,  53,  64,   100,  360, 1000, 1001, 1018, 1021, 2042, 4096, 27, 125,
                        243, 343, 2000, 1024, 32,  128,  160,  256,  512,  768,  2048};

class FftLength : public ::testing::TestWithParam<std::tuple<FftIsa, int>> {};

// Worst case seen is about 2e-15; a wrong or single-precision twiddle shows as 1e-7 or worse.
TEST_P(FftLength, MatchesTheDirectSum) {
    const auto [isa, n] = GetParam();
    SkipWithoutIsa(isa);
    const std::vector<TComplex> input = RandomSignal(n, unsigned(n));
    const std::vector<LongComplex> want = DirectDft(input);

    auto plan = MakeFftPlan(n, isa);
    ASSERT_EQ(FftSize(*plan), n);
    std::vector<TComplex> data = input, scratch(FftScratchSize(*plan));
    Fft(*plan, data.data(), scratch.data());
    EXPECT_LT(RelativeError(data.data(), want), 1e-14);

    // The same plan again: nothing of the first run may linger in it.
    data = input;
    Fft(*plan, data.data(), scratch.data());
    EXPECT_LT(RelativeError(data.data(), want), 1e-14);

    // Out of place: the same result, and the input as it was.
    const std::vector<TComplex> source = input;
    std::vector<TComplex> out(input.size());
    Fft(*plan, source.data(), out.data(), scratch.data());
    EXPECT_LT(RelativeError(out.data(), want), 1e-14);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), input.begin(),
                           [](TComplex a, TComplex b) { return a.Re == b.Re && a.Im == b.Im; }));
}

INSTANTIATE_TEST_SUITE_P(Fft, FftLength,
                         ::testing::Combine(::testing::Values(FftIsa::Plain, FftIsa::Avx2),
                                            ::testing::ValuesIn(kLengths)),
                         [](const auto& info) {
                             return IsaName(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(Fft, SplitsLengthsIntoTheLargestRadixFirst) {
    const struct {
        int n;
        std::vector<int> factors;
    } cases[] = {
        {1, {}},
        {2000, {10, 10, 10, 2}}, // a last 2 without an 8 stays
        {1024, {8, 8, 4, 4}},    // 8 x 8 x 8 x 2: the last 8 and the 2 become 4 x 4
        {16, {4, 4}},
        {160, {10, 4, 4}},
        {80, {10, 8}},
        {60, {10, 3, 2}},
        {360, {10, 4, 3, 3}},
        {1001, {7, 11, 13}}, // odd primes by trial division, smallest first
        {2042, {2, 1021}},
        {343, {7, 7, 7}},
        {1021 * 1021, {1021, 1021}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FftFactors(c.n), c.factors) << c.n;
}

TEST(Fft, RefusesPrimeFactorsAbove1021) {
    const std::string text =
        "Prime factor for FFT length too large. Change value for cMaxPrimeFactor in FFTs unit";
    for (const int n : {1031, 2053, 2 * 1031, 3 * 1031, 2 * 2053}) {
        const auto refuses = [&](auto&& call) {
            try {
                call();
            } catch (const MathError& e) {
                return e.what() == text;
            }
            return false;
        };
        std::vector<TComplex> data(std::size_t(n), TComplex{1, 0});
        EXPECT_TRUE(refuses([&] { Fft(n, data.data()); })) << n;
        EXPECT_TRUE(refuses([&] { MakeFftPlan(n, FftIsa::Plain); })) << n;
        EXPECT_EQ(data[0].Re, 1) << n << ": refused before touching the data";

        // The spectrum only fails when it is asked for one.
        TSpectrum spectrum(n);
        const std::vector<double> samples(std::size_t(n), 1.0);
        std::vector<double> amplitude(std::size_t(spectrum.LineCount())),
            frequency(amplitude.size());
        EXPECT_TRUE(refuses([&] {
            spectrum.Compute(samples.data(), 0, 1000, amplitude.data(), frequency.data());
        })) << n;
    }
    EXPECT_NO_THROW(FftFactors(1021));
}

TEST(Fft, SharesOnePlanPerLengthAcrossThreads) {
    EXPECT_EQ(FftPlanFor(1000).get(), FftPlanFor(1000).get());

    // More lengths than the cache keeps, from several threads at once: plans get made,
    // evicted and used concurrently, and every result must still be right.
    const std::vector<int> lengths = {60, 64, 100, 128, 210, 256, 360, 500, 512, 1000, 1021, 2042};
    std::vector<std::vector<TComplex>> inputs, wants;
    for (const int n : lengths) {
        inputs.push_back(RandomSignal(n, unsigned(7 * n)));
        wants.push_back(inputs.back());
        auto plan = MakeFftPlan(n, FftBestIsa());
        std::vector<TComplex> scratch(FftScratchSize(*plan));
        Fft(*plan, wants.back().data(), scratch.data());
    }
    std::vector<int> failures(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const std::size_t i = std::size_t(t * 5 + round * 3) % lengths.size();
                std::vector<TComplex> data = inputs[i];
                Fft(lengths[i], data.data());
                for (std::size_t k = 0; k < data.size(); ++k)
                    if (data[k].Re != wants[i][k].Re || data[k].Im != wants[i][k].Im) {
                        ++failures[t];
                        break;
                    }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// The real-input transform packs n real samples into n / 2 complex points; it must give what
// the complex transform gives for the same samples, Nyquist line included.
TEST(Fft, RealInputMatchesTheComplexTransform) {
    for (const FftIsa isa : {FftIsa::Plain, FftIsa::Avx2}) {
        if (isa == FftIsa::Avx2 && FftBestIsa() != FftIsa::Avx2) continue;
        for (const int n : {2, 4, 6, 10, 250, 1000, 2042, 4096, 10000}) {
            std::vector<double> samples(static_cast<std::size_t>(n)),
                weights(static_cast<std::size_t>(n));
            std::mt19937 rng(static_cast<unsigned>(n));
            std::uniform_real_distribution<double> value(-1, 1);
            for (int i = 0; i < n; ++i)
                samples[i] = value(rng), weights[i] = 0.5 + 0.01 * i;

            std::vector<LongComplex> want(static_cast<std::size_t>(n));
            {
                std::vector<TComplex> x(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i)
                    x[i] = {samples[i] * weights[i], 0};
                want = DirectDft(x);
            }
            TRealFft real(n, isa);
            real.Run(samples.data(), weights.data());
            want.resize(std::size_t(n) / 2 + 1);
            EXPECT_LT(RelativeError(real.Spectrum(), want), 1e-14) << IsaName(isa) << " " << n;
        }
    }
}

// ---- windows and the spectrum --------------------------------------------------------------

TEST(FftWindow, CorrectionIsLengthOverTheSumOfWeights) {
    const auto closedForm = [](int w, double N) {
        switch (w) {
        case 2:
            return N / (0.54 * N - 0.46); // the cosines over i = 0 .. N - 1 sum to 1
        case 3:
            return 2 * N / (N - 1);
        case 4:
            return N / (0.42 * N - 0.5 + 0.08);
        case 6:
            return 3 * N * N / (2 * (N * N - 1)); // 4 x (1 - x) summed
        default:
            return 0.0;
        }
    };
    const struct {
        int w, N;
        double c;
    } cases[] = {
        {0, 1000, 1},
        {-1, 1000, 1},
        {11, 1000, 1},
        {1, 1000, 2},
        {1, 1001, 1001.0 / 500},
        {1, 5, 2.5},
        {1, 1, 1},
        {2, 1000, closedForm(2, 1000)},
        {3, 1000, closedForm(3, 1000)},
        {3, 7, closedForm(3, 7)},
        {4, 1000, closedForm(4, 1000)},
        {6, 1000, closedForm(6, 1000)},
        {6, 999, closedForm(6, 999)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WindowCorrection(c.N, c.w), c.c, 1e-12 * c.c) << c.w << " " << c.N;
}

// Weights where the formulas give known values: the ends and the middle of each window.
TEST(FftWindow, WeightsAtTheEndsAndTheMiddle) {
    const int N = 101; // odd, so the cosine windows have a middle point at i = 50
    const struct {
        int w, i;
        double weight;
    } cases[] = {
        {2, 0, 0.08},
        {2, 50, 1},
        {3, 0, 0},
        {3, 50, 1},
        {4, 0, 0},
        {4, 50, 1},
        {5, 0, 0.00006},
        {5, 50, 1},
        {6, 0, 0},
        {6, 50, 4 * (50.0 / N) * (1 - 50.0 / N)},
        {7, 0, std::exp(-0.5 * 3.125 * 3.125)},
        {8, 0, std::exp(-24.5 / 4)},
        {9, 0, std::exp(-40.5 / 4)},
        {10, 0, 0},
        {10, 50, 4.636},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WindowFactor(N, c.w, 1, c.i), c.weight, 1e-12) << c.w << " " << c.i;
    // u = 12.5 (i - N/2) / (2N) is 0 at the real middle N / 2, between two points for odd N.
    EXPECT_NEAR(WindowFactor(100, 7, 1, 50), 1, 1e-15);
}

TEST(FftWindow, ApplyWeightsReAndImAndSparesTheOddPointOfBartlett) {
    const struct {
        int N, w;
        std::vector<double> factors; // expected, for data of (1, -2)
    } cases[] = {
        {8, 1, {0, 0.5, 1, 1.5, 2, 1.5, 1, 0.5}}, // c = 2: up to N/2, then back down
        {5, 1, {0, 1, 2.5, 1.5, 1}},              // c = 5 / 2, N / 2 = 2.5; the last point alone
        {4, 0, {1, 1, 1, 1}},
        {4, 11, {1, 1, 1, 1}},
        {4, -1, {1, 1, 1, 1}},
        {3, 3, {0, 3, 0}}, // Hanning: 0, 1, 0 and c = 2N / (N - 1)
    };
    for (const auto& c : cases) {
        std::vector<TComplex> data(std::size_t(c.N), TComplex{1, -2});
        const double correction = WindowCorrection(c.N, c.w);
        ApplyWindow(data.data(), c.N, c.w, correction);
        for (int i = 0; i < c.N; ++i) {
            const double f = c.factors[std::size_t(i)];
            EXPECT_NEAR(data[i].Re, f, 1e-12) << c.N << " " << c.w << " " << i;
            EXPECT_NEAR(data[i].Im, -2 * f, 1e-12) << c.N << " " << c.w << " " << i;
        }
    }
}

class FftSpectrum : public ::testing::Test {
protected:
    // Runs one spectrum and keeps its lines.
    std::optional<TSpectrumPeak> Run(const std::vector<double>& samples, int window, float fs,
                                     TSpectrum::Path path = TSpectrum::Path::RealInput,
                                     FftIsa isa = FftBestIsa()) {
        TSpectrum spectrum(int(samples.size()), path, isa);
        amplitude.assign(std::size_t(spectrum.LineCount()), -1);
        frequency.assign(amplitude.size(), -1);
        return spectrum.Compute(samples.data(), window, fs, amplitude.data(), frequency.data());
    }
    static std::vector<double> Sine(int n, double cycles, double volts) {
        std::vector<double> x(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            x[i] = volts * std::sin(2 * std::numbers::pi * cycles * i / n);
        return x;
    }
    double LargestApartFrom(int line) const {
        double top = 0;
        for (std::size_t k = 0; k < amplitude.size(); ++k)
            if (int(k) != line) top = std::max(top, amplitude[k]);
        return top;
    }
    std::vector<double> amplitude, frequency;
};

// The correction keeps a sine's amplitude with every window; only the rectangular one leaves
// nothing beside the line.
TEST_F(FftSpectrum, SineOnABinReadsItsAmplitudeWithEveryWindow) {
    for (const int n : {1000, 1001}) {
        for (int w = 0; w < cWindowCount; ++w) {
            const auto peak = Run(Sine(n, 100, 1), w, 10000);
            ASSERT_TRUE(peak) << n << " " << w;
            const double bin = 10000.0 / n * 100;
            EXPECT_NEAR(amplitude[100], 1, w == 0 ? 1e-13 : 2e-3) << n << " " << w;
            EXPECT_DOUBLE_EQ(frequency[100], bin) << n << " " << w;
            EXPECT_EQ(peak->Amplitude, amplitude[100]) << n << " " << w;
            EXPECT_EQ(peak->Frequency, frequency[100]) << n << " " << w;
            if (w == 0) {
                EXPECT_LT(LargestApartFrom(100), 1e-13) << n;
            }
        }
    }
}

TEST_F(FftSpectrum, ConstantReadsTwiceItsValueAtZeroHertz) {
    for (int w = 0; w < cWindowCount; ++w) {
        const auto peak = Run(std::vector<double>(1000, 1.0), w, 10000);
        EXPECT_NEAR(amplitude[0], 2, 1e-12) << w;
        EXPECT_EQ(frequency[0], 0) << w;
        ASSERT_TRUE(peak);
        EXPECT_EQ(peak->Frequency, 0) << w;
        if (w == 0) {
            EXPECT_LT(LargestApartFrom(0), 1e-13);
        }
    }
}

TEST_F(FftSpectrum, LinesRunUpToBelowNyquist) {
    const struct {
        int n;
        float fs;
        std::size_t lines;
        double step;
    } cases[] = {{1000, 10000, 500, 10},
                 {1001, 10000, 500, 10000.0 / 1001},
                 {2, 100, 1, 50},
                 {1, 100, 0, 0}};
    for (const auto& c : cases) {
        const auto peak = Run(std::vector<double>(static_cast<std::size_t>(c.n), 0.5), 0, c.fs);
        ASSERT_EQ(amplitude.size(), c.lines) << c.n;
        for (std::size_t k = 0; k < c.lines; ++k)
            EXPECT_NEAR(frequency[k], c.step * double(k), 1e-9) << c.n << " " << k;
        EXPECT_EQ(peak.has_value(), c.lines > 0) << c.n;
    }
    Run(std::vector<double>(1000, 0.0), 0, 10000);
    EXPECT_EQ(frequency.back(), 4990);
}

// An impulse on the last sample shows how that sample was weighted: with Bartlett and an odd
// length it enters unweighted and uncorrected, so every line reads 2 / N0.
TEST_F(FftSpectrum, BartlettLeavesTheLastSampleOfAnOddLengthAlone) {
    const struct {
        int n;
        double line;
    } cases[] = {
        {1001, 2.0 / 1001},
        {1000, 2.0 / 1000 * 2 * (1 - 499 / 500.0)}, // even: the falling half, times c = 2
        {5, 2.0 / 5},
    };
    for (const auto& c : cases) {
        std::vector<double> x(static_cast<std::size_t>(c.n), 0.0);
        x.back() = 1;
        Run(x, 1, 1000);
        for (std::size_t k = 0; k < amplitude.size(); ++k)
            EXPECT_NEAR(amplitude[k], c.line, 1e-15) << c.n << " " << k;
    }
}

TEST_F(FftSpectrum, PeakIsTheFirstOfEqualMaxima) {
    const struct {
        std::vector<double> amplitude;
        double frequency;
    } cases[] = {
        {{1, 3, 3, 2}, 10},
        {{2, 2, 2}, 0},
        {{5, 1, 5}, 0},
        {{0, 0, 1, 1}, 20},
    };
    for (const auto& c : cases) {
        std::vector<double> f(c.amplitude.size());
        for (std::size_t k = 0; k < f.size(); ++k)
            f[k] = 10.0 * double(k);
        const auto peak = SpectrumPeak(c.amplitude.data(), f.data(), int(f.size()));
        ASSERT_TRUE(peak);
        EXPECT_EQ(peak->Frequency, c.frequency);
        EXPECT_EQ(peak->Amplitude, *std::max_element(c.amplitude.begin(), c.amplitude.end()));
    }
    EXPECT_FALSE(SpectrumPeak(nullptr, nullptr, 0));

    // Two lines, the higher one later.
    std::vector<double> x = Sine(1000, 50, 0.5);
    const std::vector<double> second = Sine(1000, 120, 1.5);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] += second[i];
    const auto peak = Run(x, 0, 10000);
    ASSERT_TRUE(peak);
    EXPECT_NEAR(peak->Amplitude, 1.5, 1e-12);
    EXPECT_EQ(peak->Frequency, 1200);
}

TEST_F(FftSpectrum, RealInputPathMatchesTheComplexPath) {
    for (const FftIsa isa : {FftIsa::Plain, FftIsa::Avx2}) {
        if (isa == FftIsa::Avx2 && FftBestIsa() != FftIsa::Avx2) continue;
        for (const int n : {2, 1000, 2042, 10000}) {
            std::mt19937 rng(static_cast<unsigned>(n));
            std::uniform_real_distribution<double> value(-5, 5);
            std::vector<double> x(static_cast<std::size_t>(n));
            for (double& v : x)
                v = value(rng);
            for (const int w : {0, 1, 5, 10}) {
                Run(x, w, 51200, TSpectrum::Path::Complex, isa);
                const std::vector<double> want = amplitude, wantF = frequency;
                Run(x, w, 51200, TSpectrum::Path::RealInput, isa);
                const double top = *std::max_element(want.begin(), want.end());
                for (std::size_t k = 0; k < want.size(); ++k) {
                    EXPECT_NEAR(amplitude[k], want[k], 1e-14 * top)
                        << IsaName(isa) << " " << n << " " << w << " " << k;
                    EXPECT_EQ(frequency[k], wantF[k]);
                }
            }
        }
    }
}

// One object serves every channel and pass of a run: a changed window takes effect, and going
// back gives the first result again.
TEST_F(FftSpectrum, WindowChangesBetweenCallsTakeEffect) {
    const std::vector<double> x = Sine(1000, 100.5, 1); // between bins: windows differ visibly
    TSpectrum spectrum(1000);
    std::vector<std::vector<double>> lines;
    for (const int w : {0, 3, 10, 0, 11, 3}) {
        std::vector<double> a(500), f(500);
        spectrum.Compute(x.data(), w, 1000, a.data(), f.data());
        lines.push_back(a);
    }
    Run(x, 3, 1000);
    EXPECT_EQ(lines[1], amplitude);
    EXPECT_EQ(lines[5], amplitude);
    EXPECT_EQ(lines[0], lines[3]);
    EXPECT_EQ(lines[0], lines[4]) << "no window selected weights nothing";
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_NE(lines[1], lines[2]);
}

} // namespace
