/*
 * Tests how a simulated group fails when its reader falls behind the ring of kRing blocks, and
 * when the configuration injects an overflow. The tests make blocks with advanceBlocks on the test
 * clock and read them with readEx, QlSyncReadBlock, QlSyncRead or the LV path. After an overflow,
 * each read fails with the same error until QlSyncStop. The next start clears the four-word
 * failure record that the boards keep in BAR 0. SimInjectedOverflow adds an [overflow] section to
 * the three-board set.
 */
#include "simulator/tests/SimAcquisitionSupport.h"

namespace {

class SimOverflow : public AcquisitionTest {
protected:
    // The failure record a failed acquisition leaves in BAR 0, for the reading thread's dump.
    std::vector<uint32_t> failureRecord(uint32_t board) {
        // The dword at offset 0x10 gives where the record lies; 0 means there is no record.
        const uint32_t at = QlReadDword(board, 0, 0x10);
        if (at == 0) return {};
        return {QlReadDword(board, 0, at), QlReadDword(board, 0, at + 4),
                QlReadDword(board, 0, at + 8), QlReadDword(board, 0, at + 12)};
    }
};

// The overflow a board gives when asked to, from the configuration.
class SimInjectedOverflow : public AcquisitionTest {
protected:
    SimInjectedOverflow()
        : AcquisitionTest(std::string(kThreeBoards) + "[overflow]\ncode = 2306\nafter = 2\n") {}
};

} // namespace

// The board stops where it would write over a block the reader has not given back; the reader
// still gets every block written before that, then the overflow.
TEST_P(SimOverflow, AReaderThatFallsBehindTheRingGetsBufferOverwrite) {
    // The board may write up to kRing blocks past the last block given back, and a block that
    // readEx returns stays held until a later read finds nothing. With one block held, kRing − 1
    // more blocks fit and the kRing-th overflows. Once that block is given back, kRing more fit,
    // kRing + 1 in all.
    const struct {
        const char* what;
        uint32_t taken; // blocks written and read first
        bool lookAgain; // a read that finds nothing gives the block taken last back
        uint32_t more;  // blocks the clock makes then
        uint32_t written;
        bool overflows;
    } cases[] = {
        {"a ring full of unread blocks", 0, false, kRing, kRing, false},
        {"one block more than the ring holds", 0, false, kRing + 1, kRing, true},
        {"the ring beside the block still held", 1, false, kRing - 1, kRing, false},
        {"over the block the reader still looks at", 1, false, kRing, kRing, true},
        {"over a block given back", 1, true, kRing, kRing + 1, false},
        {"one more than the ring after a block given back", 1, true, kRing + 1, kRing + 1, true},
    };
    addAi(0);
    addCounter({0, 0});
    ASSERT_TRUE(QlSyncConfigure(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QlSyncStart(0)) << lastError();
        EXPECT_TRUE(failureRecord(0).empty()) << "a start clears the record";
        RecordArrays ai(1), ctr(1), di;
        ASSERT_TRUE(advanceBlocks(0, c.taken));
        for (uint32_t i = 0; i < c.taken; ++i)
            ASSERT_TRUE(readEx(ai, ctr, di));
        if (c.lookAgain) {
            ASSERT_TRUE(readEx(ai, ctr, di));
            ASSERT_EQ(ai.ready[0], 0);
        }
        ASSERT_TRUE(advanceBlocks(0, c.more)) << "the clock itself does not fail";
        // The board stops at written even when the clock made more blocks.
        EXPECT_EQ(QlGetCurrentPos(0), int64_t(c.written) * kScans);
        EXPECT_EQ(failureRecord(0).empty(), !c.overflows) << "the record is there at once";
        // Every block written before the stop is still read, in order.
        for (uint32_t block = c.taken; block < c.written; ++block) {
            ASSERT_TRUE(readEx(ai, ctr, di)) << lastError();
            ASSERT_EQ(ai.ready[0], 1);
            EXPECT_EQ(sampleAt<int32_t>(ctr.pos[0], 0), int32_t(block * kScans))
                << "no block left out";
        }
        const bool read = readEx(ai, ctr, di);
        EXPECT_EQ(read, !c.overflows);
        if (!c.overflows) {
            EXPECT_EQ(ai.ready[0], 0);
        } else {
            EXPECT_EQ(lastError(), QlError::BufferOverwrite);
            EXPECT_FALSE(readEx(ai, ctr, di)) << "and every read after it";
            EXPECT_EQ(lastError(), QlError::BufferOverwrite);
            int32_t ready = 0;
            std::vector<uint32_t> boards(3);
            EXPECT_FALSE(QlSyncGetDataEx4(0, boards.data(), &ready, boards.data()));
            EXPECT_EQ(lastError(), QlError::BufferOverwrite);
            const auto record = failureRecord(0);
            ASSERT_EQ(record.size(), 4u);
            EXPECT_EQ(record[0], 2308u);
            EXPECT_EQ(record[1], c.written);
            EXPECT_EQ(record[3], kRing);
            EXPECT_EQ(failureRecord(2), record) << "each board of the group keeps it";
            EXPECT_FALSE(QlSyncStart(0)) << "still started until stopped";
            EXPECT_EQ(lastError(), QlError::AlreadyStarted);
        }
        ASSERT_TRUE(QlSyncStop(0));
    }
}

// A copy holds nothing after it returns: only unread blocks count.
TEST_P(SimOverflow, TheCopyingPathFailsTheSameWay) {
    addCounter({0, 0});
    configureAndStart();
    // Room for a whole ring of counter samples, the most that one QlSyncReadBlock call here
    // copies.
    std::vector<int32_t> ctr(kRing * kScans);
    ASSERT_TRUE(advanceBlocks(0, kRing));
    ASSERT_TRUE(QlSyncReadBlock(0, kRing, nullptr, ctr.data(), nullptr));
    ASSERT_TRUE(advanceBlocks(0, kRing));
    ASSERT_TRUE(QlSyncReadBlock(0, kRing, nullptr, ctr.data(), nullptr)) << lastError();
    // The first sample belongs to block kRing, the start of the second batch.
    EXPECT_EQ(ctr[0], int32_t(kRing * kScans));
    ASSERT_TRUE(advanceBlocks(0, kRing + 1));
    // The board stopped one ring past the reader, so three blocks are read and one is left before
    // the overflow.
    ASSERT_TRUE(QlSyncReadBlock(0, 3, nullptr, ctr.data(), nullptr));
    EXPECT_FALSE(QlSyncReadBlock(0, 2, nullptr, ctr.data(), nullptr))
        << "one block, then the overflow";
    EXPECT_EQ(lastError(), QlError::BufferOverwrite);
    ASSERT_TRUE(QlSyncRead(0, nullptr, ctr.data(), nullptr));
    // The refused two-block read consumed nothing: QlSyncRead still gets that one block, block 11.
    EXPECT_EQ(ctr[0], int32_t(11 * kScans));
    EXPECT_FALSE(QlSyncRead(0, nullptr, ctr.data(), nullptr));
    EXPECT_EQ(lastError(), QlError::BufferOverwrite);
}

TEST_P(SimInjectedOverflow, TheConfiguredOverflowComesAfterItsBlocks) {
    addAi(0);
    configureAndStart();
    ASSERT_TRUE(advanceBlocks(0, 3));
    RecordArrays ai(1), ctr, di;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(readEx(ai, ctr, di)) << lastError();
    // The third read fails after two blocks, though the clock made three.
    EXPECT_FALSE(readEx(ai, ctr, di));
    EXPECT_EQ(lastError(), QlError::FifoFull);
    EXPECT_EQ(QlGetCurrentPos(0), int64_t(2 * kScans)) << "the board stopped writing";

    // It comes back with every run, on the LV path as well.
    ASSERT_TRUE(QlSyncStop(0));
    // Restarting brings the same overflow back after two more blocks.
    ASSERT_TRUE(QlSyncStart(0));
    ASSERT_TRUE(advanceBlocks(0, 3));
    int32_t ready = 0;
    std::vector<uint32_t> boardsA(3), boardsB(3);
    ASSERT_TRUE(QlSyncGetDataEx4(0, boardsA.data(), &ready, boardsB.data()));
    ASSERT_EQ(ready, 2);
    std::vector<float> volts(2 * kScans);
    // Reads the two blocks reported ready as volts; the next look then meets the overflow.
    ASSERT_TRUE(QlSyncReadEasyEx_LV(0, boardsB.data(), 2, volts.data(), nullptr, nullptr))
        << lastError();
    EXPECT_FALSE(QlSyncGetDataEx4(0, boardsA.data(), &ready, boardsB.data()));
    EXPECT_EQ(lastError(), QlError::FifoFull);
}

QL_BOTH_PROGRAMS(SimOverflow);
QL_BOTH_PROGRAMS(SimInjectedOverflow);
