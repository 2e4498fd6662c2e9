// The per-pass work of the reading threads beside a memcpy of the same bytes: scaling raw
// samples to values, and formatting raw-data lines for the memo and the capture file.

#include "acquisition/RawData.h"
#include "acquisition/Scaling.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

template <class T> void BM_Scale(benchmark::State& state) {
    const auto n = size_t(state.range(0));
    std::vector<T> raw(n);
    for (size_t i = 0; i < n; ++i)
        raw[i] = T(i * 7);
    std::vector<double> values(n);
    for (auto _ : state) {
        ScaleSamples(raw.data(), 1, n, 10.0f / 32767, 3, values.data());
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(n * (sizeof(T) + sizeof(double))));
}

// The same bytes moved by memcpy: the samples read plus the values written.
template <class T> void BM_Memcpy(benchmark::State& state) {
    const auto n = size_t(state.range(0));
    std::vector<char> from(n * (sizeof(T) + sizeof(double))), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}

// One raw-data line of 16 analog channels in the binary form, 4 counters and a DI word, into
// the buffer a pass reuses, then handed on as a text of its own.
void BM_RawLineBinary(benchmark::State& state) {
    TRawLine line;
    for (auto _ : state) {
        line.clear();
        for (int i = 0; i < 16; ++i)
            line.appendHex(uint32_t(i * 1000), 4);
        for (int c = 0; c < 4; ++c)
            line.appendCounter(c * 12345, true, false, false);
        line.appendDigital(0xA5A5, true);
        QString text = line.toString();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RawLineScaled(benchmark::State& state) {
    TRawLine line;
    for (auto _ : state) {
        line.clear();
        for (int i = 0; i < 16; ++i) {
            line.appendScaled(i * 0.123456);
            line.append(u"  ");
        }
        for (int c = 0; c < 4; ++c)
            line.appendCounter(c * 12345, false, false, false);
        line.appendDigital(0xA5A5, false);
        QString text = line.toString();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_CaptureLine(benchmark::State& state) {
    TCaptureFile file(QStringLiteral("/dev/null"), 16, 4, 10000, 1000);
    TRawLine line;
    for (int i = 0; i < 16; ++i)
        line.appendHex(uint32_t(i * 1000), 4);
    for (auto _ : state)
        file.writeLine(line.text());
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK_TEMPLATE(BM_Scale, int16_t)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK_TEMPLATE(BM_Memcpy, int16_t)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK_TEMPLATE(BM_Scale, int32_t)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK_TEMPLATE(BM_Memcpy, int32_t)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_RawLineBinary);
BENCHMARK(BM_RawLineScaled);
BENCHMARK(BM_CaptureLine);

BENCHMARK_MAIN();
