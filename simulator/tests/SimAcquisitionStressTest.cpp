// Acquisitions on a clock of their own, and several threads on one acquisition at once, as
// the reading thread, the position monitor and the window use it. The thread sanitizer build
// runs these too. No result depends on how fast the machine is: a reader that falls behind
// gets the overflow codes, which these tests accept.

#include "simulator/tests/SimAcquisitionSupport.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <thread>

namespace {

using namespace sim::waveforms;

// The three boards at a multiple of real time.
std::string pacedAt(const char* pacing) {
    return std::string(kThreeBoards) + "[clock]\npacing = " + pacing + "\n";
}

class SimRealTime : public AcquisitionTest {
protected:
    SimRealTime() : AcquisitionTest(pacedAt("realtime")) {}
};

class SimConcurrentAcquisition : public AcquisitionTest {
protected:
    SimConcurrentAcquisition() : AcquisitionTest(pacedAt("5")) {}

    // 1000 scans a second of 10 scans a block, in a ring of a second's worth.
    void SetUp() override {
        AcquisitionTest::SetUp();
        ASSERT_TRUE(QlSyncSetParam(0, QlParam::ScanSize, 10));
        ASSERT_TRUE(QlSyncSetParam(0, QlParam::DmaBlockCount, 1000));
    }

    static bool overflowed(int32_t code) {
        return code == QlError::FifoFull || code == QlError::BufferOverwrite;
    }
};

} // namespace

TEST_P(SimRealTime, BlocksComeAsTheClockMakesThem) {
    addCounter({0, 0});
    ASSERT_TRUE(QlSyncSetParam(0, QlParam::SampleRateFloat, std::bit_cast<uint32_t>(10000.0f)));
    ASSERT_TRUE(QlSyncSetParam(0, QlParam::ScanSize, 1000));
    ASSERT_TRUE(QlSyncSetParam(0, QlParam::DmaBlockCount, 1000));
    configureAndStart();
    EXPECT_FALSE(advanceBlocks(0, 1)) << "only a manual clock takes orders";
    EXPECT_EQ(lastError(), QlError::NotSupported);
    // A tenth of a second a block; the counter of 1000 Hz counts every tenth scan.
    std::vector<int32_t> ctr(1000);
    for (int32_t block = 0; block < 2; ++block) {
        ASSERT_TRUE(QlSyncReadBlock(0, 1, nullptr, ctr.data(), nullptr)) << lastError();
        EXPECT_EQ(ctr[0], block * 100);
        EXPECT_EQ(ctr[999], block * 100 + 99);
    }
    EXPECT_GE(QlGetCurrentPos(0), 2000);
    if (!daq()) {
        EXPECT_GE(QlGetCurrentPosTest(0), QlGetCurrentPos(0))
            << "the clock runs ahead of whole blocks";
    }
}

// The clock thread writes while the reader looks at the block it holds.
TEST_P(SimConcurrentAcquisition, TheReaderAndTheClockShareTheRing) {
    addAi(1);
    addCounter({0, 0});
    configureAndStart();
    const double perCount = programScale(1).factor;
    RecordArrays ai(1), ctr(1), di;
    int verified = 0;
    uint64_t nextScan = 0;
    while (verified < 200) {
        if (!readEx(ai, ctr, di)) {
            ASSERT_TRUE(overflowed(lastError())) << lastError();
            ASSERT_TRUE(QlSyncStop(0));
            ASSERT_TRUE(QlSyncStart(0));
            nextScan = 0;
            continue;
        }
        if (ai.ready[0] == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ASSERT_EQ(sampleAt<int32_t>(ctr.pos[0], 0), int32_t(nextScan))
            << "blocks follow each other";
        for (int64_t j = 0; j < 10; ++j) {
            const int32_t raw = daq() ? sampleAt<int16_t>(ai.pos[0], j * ai.inc[0])
                                      : sampleAt<int32_t>(ai.pos[0], j * ai.inc[0]);
            const double volts = perCount * (raw + programScale(1).offset);
            ASSERT_NEAR(volts, aiShown(!daq(), 0, 1, nextScan + uint64_t(j)), perCount * 0.5001);
        }
        nextScan += 10;
        ++verified;
    }
}

TEST_P(SimConcurrentAcquisition, StartAndStopWhileOthersReadAndPoll) {
    addAi(0);
    addCounter({0, 0});
    ASSERT_TRUE(QlSyncConfigure(0));
    ASSERT_TRUE(QlSyncSetParam(0, QlParam::ReadTimeout, 5));
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    const auto expect = [&](bool ok, std::initializer_list<int32_t> allowed) {
        if (ok) return;
        const int32_t code = lastError();
        if (std::find(allowed.begin(), allowed.end(), code) == allowed.end()) ++unexpected;
    };

    std::vector<std::thread> threads;
    // The reading thread of the pointer path: its buffers may go with a stop, so it only looks
    // at what the records say.
    threads.emplace_back([&] {
        RecordArrays ai(1), ctr(1), di;
        while (!done) {
            const bool ok = readEx(ai, ctr, di);
            expect(ok, {QlError::NotStarted, QlError::FifoFull, QlError::BufferOverwrite});
            if (ok && ai.ready[0] != 0 && (ai.pos[0] <= 0 || ctr.inc[0] != 1)) ++unexpected;
        }
    });
    // The LV path copies, so it checks the counter against the block it asked for.
    threads.emplace_back([&] {
        std::vector<uint32_t> boardsA(3), boardsB(3);
        std::vector<float> ai(4 * 10);
        std::vector<int32_t> ctr(4 * 10);
        while (!done) {
            int32_t ready = 0;
            const bool polled = QlSyncGetDataEx4(0, boardsA.data(), &ready, boardsB.data());
            expect(polled, {QlError::NotStarted, QlError::FifoFull, QlError::BufferOverwrite});
            if (!polled || ready <= 0) continue;
            const int32_t blocks = std::min(ready, 4);
            const bool copied =
                QlSyncReadEasyEx_LV(0, boardsB.data(), blocks, ai.data(), ctr.data(), nullptr);
            // Stopped and started again in between: a stale block number, or a wait that timed out.
            expect(copied, {QlError::NotStarted, QlError::InvalidValue, QlError::FifoFull,
                            QlError::BufferOverwrite, QlError::Timeout});
            if (copied && ctr[0] != int32_t(boardsB[0] * 10)) ++unexpected;
        }
    });
    // The position monitor and the window.
    threads.emplace_back([&] {
        while (!done) {
            const int64_t pos = QlGetCurrentPos(0);
            if (pos < 0) expect(false, {QlError::NotStarted});
            if (!daq()) {
                expect(QlGetCurrentPosEx(0) >= 0, {QlError::NotStarted});
                expect(QlGetCurrentPosTest(0) >= 0, {QlError::NotStarted});
            }
            uint32_t v = 0;
            expect(QlGetParam(0, QlParam::ScanSize, &v), {});
            QlReadDword(0, 0, 0x10);
        }
    });

    for (int cycle = 0; cycle < 300; ++cycle) {
        expect(QlSyncStart(0), {});
        // Now and then long enough for a few blocks.
        if (cycle % 10 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        else
            std::this_thread::yield();
        expect(QlSyncStop(0), {});
    }
    done = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(unexpected.load(), 0);
}

QL_BOTH_PROGRAMS(SimRealTime);
QL_BOTH_PROGRAMS(SimConcurrentAcquisition);
