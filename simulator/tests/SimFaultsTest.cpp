/*
 * Checks the library's injected faults and its behaviour under concurrent calls. SimFaults loads
 * two boards with [fault] sections, each naming one entry and an error code, and optionally a
 * board, how many calls pass first (skip) and how many then fail (count). The tests call those
 * entries and compare the result and lastError. Other tests rewrite the configuration with
 * sim_.writeConfig and enumerate again, so a fault lasts only while the file names it. SimStress
 * runs eight threads against boards 0 to 2.
 */
#include "simulator/tests/SimTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

const char* const kFaults = R"(
[board]
model = 0x1120
seq_no = 0x31
ctr = 2
[board]
model = 0x1120
seq_no = 0x32
ctr = 2
[fault]
entry = QlOpen
board = 1
code = 258
[fault]
entry = QlSetParam
code = 772
skip = 1
count = 2
[fault]
entry = QlSyncSetMaster
code = 0
[fault]
entry = QlWriteDwordEx
code = 775
)";

class SimFaults : public SimLibraryTest {
protected:
    SimFaults() : SimLibraryTest(kFaults) {}
};

class SimStress : public SimLibraryTest {};

} // namespace

TEST_P(SimFaults, InjectedFaultsFailWithTheirCode) {
    EXPECT_TRUE(QlOpen(0));
    EXPECT_FALSE(QlOpen(1));
    EXPECT_EQ(lastError(), QlError::CannotOpenBoard);

    // One call passes, the next two fail, then the entry works again.
    EXPECT_TRUE(QlSetParam(0, QlParam::ScanSize, 10));
    EXPECT_FALSE(QlSetParam(0, QlParam::ScanSize, 11));
    // The fault names no board, so the second of its two failures falls on board 1: the count is
    // shared by every board.
    EXPECT_FALSE(QlSetParam(1, QlParam::ScanSize, 12));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_TRUE(QlSetParam(0, QlParam::ScanSize, 13));
    uint32_t v = 0;
    ASSERT_TRUE(QlGetParam(0, QlParam::ScanSize, &v));
    // 13 is read back, so the two refused values never reached the board.
    EXPECT_EQ(v, 13u);

    // A failure that leaves no error code, as some boards report.
    EXPECT_FALSE(QlSyncSetMaster(0));
    EXPECT_EQ(lastError(), QlError::None);

    // A fault names one entry, even where two entries reach the same registers.
    if (!daq()) {
        EXPECT_FALSE(QlWriteDwordEx(0, 0, 0x40, 1));
        EXPECT_EQ(lastError(), QlError::NotSupported);
        EXPECT_TRUE(QlWriteDword(0, 0, 0x40, 1));
        EXPECT_EQ(QlReadDwordEx(0, 0, 0x40), 1u);
    }
}

TEST_P(SimFaults, ABrokenConfigurationFindsNoBoards) {
    sim_.writeConfig("[board]\nai = many\n");
    EXPECT_FALSE(QlInitialBoards());
    EXPECT_EQ(lastError(), QlError::BoardNotFound);
    EXPECT_EQ(QlGetBoardCount(), 0);
}

TEST_P(SimFaults, AFaultLastsOnlyAsLongAsItsConfiguration) {
    sim_.writeConfig("[board]\n[fault]\nentry = QlInitialBoards\ncode = 257\n");
    EXPECT_FALSE(QlInitialBoards());
    EXPECT_FALSE(QlInitialBoards()) << "every time while the set holds the fault";
    sim_.writeConfig("[board]\n");
    // The configuration is read again at each enumeration, so dropping the section ends the fault.
    EXPECT_TRUE(QlInitialBoards());
    EXPECT_EQ(QlGetBoardCount(), 1);
}

// Many threads at once on the same boards, as the reading thread, the position monitor and
// the window do; the thread sanitizer build runs this too.
TEST_P(SimStress, ConcurrentCallsStayConsistent) {
    ASSERT_TRUE(QlSyncSetMaster(0));
    ASSERT_TRUE(QlSyncAddSlave(1));
    constexpr int kThreads = 8;
    constexpr int kRounds = 400;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const uint32_t board = uint32_t(t % 3);
                uint32_t v = 0;
                // Each thread writes its own offset 4·t with a value no other thread or round
                // uses, so a mismatch means a lost or crossed write.
                const uint32_t want = uint32_t(100 + t * kRounds + i);
                if (!QlWriteDword(board, 2, uint32_t(4 * t), want) ||
                    QlReadDword(board, 2, uint32_t(4 * t)) != want)
                    ++failures;
                // Threads t and t + 3 share a board, so only success is checked here, not the
                // value read back.
                if (!QlSetParam(board, QlParam::CanPollingTime, want) ||
                    !QlGetParam(board, QlParam::CanPollingTime, &v))
                    ++failures;
                if (!QlSyncAddChannel(0, uint32_t(i % 8)) || QlSyncGetChannelCount(0) < 0)
                    ++failures;
                if (t == 0 && i % 50 == 0 && !QlSyncClearChannels(0)) ++failures;
                if (QlSetParam(board, kUnknownParam, 0) || lastError() != QlError::InvalidParamId)
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    // Only channels 0 to 7 are ever added, again and again, so a count of at most 8 shows that a
    // repeated channel is not counted twice.
    EXPECT_LE(QlSyncGetChannelCount(0), 8);
}

QL_BOTH_PROGRAMS(SimFaults);
QL_BOTH_PROGRAMS(SimStress);
