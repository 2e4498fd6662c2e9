// Cost of one block in the substitute library's acquisition engine, on the fastest board of
// the built-in set (8 analog inputs at 5 MHz), loaded through the binding as the programs
// load it. The test clock writes one block per iteration, then the block is read the way each
// reading thread reads it. "board_seconds" is the board time handled per second: above 1/s
// the engine keeps pace with that board in real time.
// Argument: scan size (scans per block).

#include "board/BoardLibrary.h"
#include "simulator/core/SimHooks.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float kRate = 5000000;
constexpr uint32_t kChannels = 8;

// The fast board alone, on a clock the benchmark drives, with its own state folder.
class FastBoard {
public:
    explicit FastBoard(uint32_t scans) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qlsim-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder");
        folder_ = pattern;
        std::ofstream(folder_ / "boards.conf")
            << "[clock]\npacing = manual\n"
               "[board]\nmodel = 0x4190\nai = 8\nmax_rate = 5000000\n"
               "timebase = 80000000\ninput_range = 5\n";
        ::setenv("QLSIM_CONFIG", (folder_ / "boards.conf").c_str(), 1);
        ::setenv("QLSIM_STATE_DIR", (folder_ / "state").c_str(), 1);
        if (!LoadBoardLibrary(Program::Daq) || !QlInitialBoards() || !QlSyncSetMaster(0))
            throw std::runtime_error("no substitute board");
        for (uint32_t ch = 0; ch < kChannels; ++ch)
            QlSyncAddChannel(0, ch);
        QlSyncSetParam(0, QlParam::SampleRateFloat, std::bit_cast<uint32_t>(kRate));
        QlSyncSetParam(0, QlParam::ScanSize, scans);
        QlSyncSetParam(0, QlParam::DmaBlockCount, 64);
        if (!QlSyncConfigure(0) || !QlSyncStart(0))
            throw std::runtime_error("the board does not start");
        advance_ = sim::findSimHook<decltype(&QlSimAdvanceBlocks)>(
            reinterpret_cast<const void*>(QlSyncStart.function), "QlSimAdvanceBlocks");
        if (!advance_) throw std::runtime_error("no test clock");
    }
    ~FastBoard() {
        QlSyncStop(0);
        UnloadBoardLibrary();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    void writeBlock() const {
        if (!advance_(0, 1)) throw std::runtime_error("the clock stopped");
    }

private:
    std::filesystem::path folder_;
    decltype(&QlSimAdvanceBlocks) advance_ = nullptr;
};

void reportRealTime(benchmark::State& state, uint32_t scans) {
    state.SetItemsProcessed(state.iterations());
    // Seconds of board time per second of engine time.
    state.counters["board_seconds"] =
        benchmark::Counter(double(state.iterations()) * scans / kRate, benchmark::Counter::kIsRate);
}

// The reading thread's path: positions into the ring, every sample looked at once.
void BM_WriteAndReadPositions(benchmark::State& state) {
    const auto scans = uint32_t(state.range(0));
    FastBoard board(scans);
    std::vector<int32_t> pos(kChannels), inc(kChannels), ready(kChannels);
    daq::TQlBoardReadData ai{pos.data(), inc.data(), ready.data()}, none{};
    int64_t sum = 0;
    for (auto _ : state) {
        board.writeBlock();
        if (!QlSyncGetDataExDaq(0, &ai, &none, &none) || ready[0] != 1)
            state.SkipWithError("no block");
        for (uint32_t k = 0; k < kChannels; ++k) {
            const auto* p = reinterpret_cast<const int16_t*>(intptr_t(int32_t(pos[k])));
            for (uint32_t j = 0; j < scans; ++j)
                sum += p[int64_t(j) * inc[k]];
        }
    }
    benchmark::DoNotOptimize(sum);
    reportRealTime(state, scans);
}
BENCHMARK(BM_WriteAndReadPositions)->Arg(1000)->Arg(10000);

// The LV path: the blocks copied out in volts.
void BM_WriteAndCopyVolts(benchmark::State& state) {
    const auto scans = uint32_t(state.range(0));
    FastBoard board(scans);
    std::vector<uint32_t> boardsA(1), boardsB(1);
    std::vector<float> volts(size_t(kChannels) * scans);
    for (auto _ : state) {
        board.writeBlock();
        int32_t ready = 0;
        if (!QlSyncGetDataEx4(0, boardsA.data(), &ready, boardsB.data()) || ready != 1 ||
            !QlSyncReadEasyEx_LV(0, boardsB.data(), ready, volts.data(), nullptr, nullptr))
            state.SkipWithError("no block");
        benchmark::DoNotOptimize(volts.data());
    }
    reportRealTime(state, scans);
}
BENCHMARK(BM_WriteAndCopyVolts)->Arg(1000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
