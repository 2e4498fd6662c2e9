// Time per transform of the spectrum page's FFT beside FFTW 3 (FFTW_ESTIMATE, complex double,
// with and without its SIMD code) and kissfft (the Debian build, single precision), all in
// the same run; the real-input transform beside FFTW's r2c; and the whole spectrum step of a
// pass for 16 channels of 10000 points.
//
// All run out of place on an input they leave alone.
// The counter "err" is the largest deviation from FFTW relative to FFTW's largest output.

#include "spectrum/Fft.h"
#include "spectrum/Spectrum.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kissfft/kiss_fft.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Powers of two sit beside other lengths; 1001 is the one odd length, which EvenLengths drops.
const int kLengths[] = {1000, 1024, 2000, 4096, 10000, 65536, 1001, 2042, 2048};

void Lengths(benchmark::internal::Benchmark* b) {
    for (const int n : kLengths)
        b->Arg(n);
}
// Only even lengths go to the real-input transforms.
void EvenLengths(benchmark::internal::Benchmark* b) {
    for (const int n : kLengths)
        if (n % 2 == 0) b->Arg(n);
}

std::vector<TComplex> RandomComplex(int n) {
    // Seeding with n gives every benchmark at one length the same input, so all implementations
    // transform identical data; RandomReal seeds with n + 1 instead.
    std::mt19937 rng(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<TComplex> x(static_cast<std::size_t>(n));
    for (TComplex& v : x)
        v = {value(rng), value(rng)};
    return x;
}

std::vector<double> RandomReal(int n) {
    std::mt19937 rng(static_cast<unsigned>(n) + 1);
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x)
        v = value(rng);
    return x;
}

// FFTW's arrays, aligned as it likes them.
template <class T> struct FftwArray {
    explicit FftwArray(std::size_t n) : data(static_cast<T*>(fftw_malloc(n * sizeof(T)))) {}
    ~FftwArray() { fftw_free(data); }
    FftwArray(const FftwArray&) = delete;
    FftwArray& operator=(const FftwArray&) = delete;
    T* data;
};

// FFTW's complex transform of x, for the error counters.
std::vector<TComplex> FftwReference(const std::vector<TComplex>& x) {
    const int n = int(x.size());
    FftwArray<fftw_complex> in(x.size()), out(x.size());
    fftw_plan plan = fftw_plan_dft_1d(n, in.data, out.data, FFTW_FORWARD, FFTW_ESTIMATE);
    // The memcpy relies on TComplex holding two doubles, Re then Im, laid out as fftw_complex.
    std::memcpy(in.data, x.data(), x.size() * sizeof(TComplex));
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<TComplex> X(x.size());
    std::memcpy(static_cast<void*>(X.data()), out.data, x.size() * sizeof(TComplex));
    return X;
}

// The largest error magnitude over all bins divided by the largest reference magnitude (top 30,
// error 3e-14: 1e-15); an all-zero reference returns the absolute error.
double RelativeDeviation(const TComplex* got, const std::vector<TComplex>& want) {
    double top = 0, err = 0;
    for (std::size_t k = 0; k < want.size(); ++k) {
        top = std::max(top, std::hypot(want[k].Re, want[k].Im));
        err = std::max(err, std::hypot(got[k].Re - want[k].Re, got[k].Im - want[k].Im));
    }
    return top > 0 ? err / top : err;
}

void Ours(benchmark::State& state, FftIsa isa) {
    const int n = int(state.range(0));
    const std::vector<TComplex> input = RandomComplex(n);
    // The best instruction set goes through FftPlanFor, any other through MakeFftPlan with that
    // set, so BM_FftPlain measures the plain code even where SIMD is available.
    const auto plan = isa == FftBestIsa() ? FftPlanFor(n) : MakeFftPlan(n, isa);
    std::vector<TComplex> data(input.size()), scratch(FftScratchSize(*plan));
    for (auto _ : state) {
        Fft(*plan, input.data(), data.data(), scratch.data());
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    // The reference transform runs after the timed loop, so its cost stays out of the timing.
    state.counters["err"] = RelativeDeviation(data.data(), FftwReference(input));
}
void BM_Fft(benchmark::State& state) {
    Ours(state, FftBestIsa());
}
void BM_FftPlain(benchmark::State& state) {
    Ours(state, FftIsa::Plain);
}
BENCHMARK(BM_Fft)->Apply(Lengths);
BENCHMARK(BM_FftPlain)->Apply(Lengths);

// flags selects FFTW_ESTIMATE with or without FFTW_NO_SIMD; the input is copied in once after
// planning and stays untouched by the out-of-place execute.
void Fftw(benchmark::State& state, unsigned flags) {
    const int n = int(state.range(0));
    const std::vector<TComplex> input = RandomComplex(n);
    FftwArray<fftw_complex> in(input.size()), out(input.size());
    fftw_plan plan = fftw_plan_dft_1d(n, in.data, out.data, FFTW_FORWARD, flags);
    std::memcpy(in.data, input.data(), input.size() * sizeof(TComplex));
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
}
void BM_Fftw(benchmark::State& state) {
    Fftw(state, FFTW_ESTIMATE);
}
void BM_FftwNoSimd(benchmark::State& state) {
    Fftw(state, FFTW_ESTIMATE | FFTW_NO_SIMD);
}
BENCHMARK(BM_Fftw)->Apply(Lengths);
BENCHMARK(BM_FftwNoSimd)->Apply(Lengths);

void BM_KissFft(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<TComplex> input = RandomComplex(n);
    std::vector<kiss_fft_cpx> in(input.size()), out(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        in[i] = {float(input[i].Re), float(input[i].Im)};
    // kiss_fft_alloc with inverse 0 plans a forward transform and allocates its own memory when
    // given null; the input is narrowed to float, and no error counter is kept.
    kiss_fft_cfg cfg = kiss_fft_alloc(n, 0, nullptr, nullptr);
    for (auto _ : state) {
        kiss_fft(cfg, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    kiss_fft_free(cfg);
}
BENCHMARK(BM_KissFft)->Apply(Lengths);

// ---- real input ----------------------------------------------------------------------------

void BM_RealFft(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<double> input = RandomReal(n);
    TRealFft fft(n);
    for (auto _ : state) {
        // Spectrum() holds n / 2 + 1 bins after each Run.
        fft.Run(input.data());
        benchmark::DoNotOptimize(fft.Spectrum());
        benchmark::ClobberMemory();
    }
    std::vector<TComplex> asComplex(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        asComplex[i] = {input[i], 0};
    std::vector<TComplex> want = FftwReference(asComplex);
    // RelativeDeviation walks want.size() bins, so cutting FFTW's full complex result to n / 2 + 1
    // (n 1000: 501) compares only the non-redundant half that the real transform returns.
    want.resize(std::size_t(n) / 2 + 1);
    state.counters["err"] = RelativeDeviation(fft.Spectrum(), want);
}
BENCHMARK(BM_RealFft)->Apply(EvenLengths);

void BM_FftwR2c(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<double> input = RandomReal(n);
    FftwArray<double> in(input.size());
    // r2c writes n / 2 + 1 complex outputs from n real inputs.
    FftwArray<fftw_complex> out(input.size() / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data, out.data, FFTW_ESTIMATE);
    std::copy(input.begin(), input.end(), in.data);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
}
BENCHMARK(BM_FftwR2c)->Apply(EvenLengths);

// ---- the spectrum step of one pass ---------------------------------------------------------

// 16 channels of N0 samples in volts: window, transform, amplitudes, frequencies and the peak,
// as the read loop does it (without scaling the raw samples and handing the lines over).
// "of_pass" is the share of a pass at 10 passes per second.
void BM_SpectrumStep(benchmark::State& state) {
    const int n0 = int(state.range(0));
    // The second argument is the window passed to Compute; the benchmark runs it with 0 and 3.
    const int window = int(state.range(1));
    constexpr int kChannels = 16;
    std::vector<std::vector<double>> samples;
    for (int ch = 0; ch < kChannels; ++ch)
        samples.push_back(RandomReal(n0 + ch));
    for (auto& s : samples)
        s.resize(std::size_t(n0));
    // One TSpectrum serves all 16 channels; each channel has its own amplitude array, and the
    // frequency array is rewritten by every call.
    TSpectrum spectrum(n0);
    std::vector<std::vector<double>> amplitude(
        kChannels, std::vector<double>(std::size_t(spectrum.LineCount())));
    std::vector<double> frequency(std::size_t(spectrum.LineCount()));
    for (auto _ : state) {
        for (int ch = 0; ch < kChannels; ++ch)
            benchmark::DoNotOptimize(spectrum.Compute(samples[std::size_t(ch)].data(), window,
                                                      100000, amplitude[std::size_t(ch)].data(),
                                                      frequency.data()));
        benchmark::ClobberMemory();
    }
    // kIsRate divides by time and kInvert flips it, so the counter shows elapsed / (iterations /
    // 10), ten times one step's time: a 2 ms step reads 0.02, a fiftieth of a 100 ms pass.
    state.counters["of_pass"] =
        benchmark::Counter(double(state.iterations()) / 10.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpectrumStep)
    ->Args({10000, 0})
    ->Args({10000, 3})
    ->Args({10001, 3})
    ->Unit(benchmark::kMicrosecond);

} // namespace

// Nothing here touches Qt, so the stock benchmark main suffices.
BENCHMARK_MAIN();
