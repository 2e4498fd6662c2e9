// What only the dynamic-signal library does in an acquisition: the event of parameter 2563
// and the skipping read.

#include "simulator/tests/SimAcquisitionSupport.h"

#include <bit>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture for the dynamic-signal program; it adds readSkipping, the read through which a group
// with a skip count hands out its blocks.
class SimDsaAcquisition : public AcquisitionTest {
protected:
    // Builds a dsa::TQlBoardReadDataAdv record from each array set and gives all three to
    // QlSyncGetDataEx1 for the group led by board 0; the tests then read ready, start, end, pos
    // and inc from the arrays.
    bool readSkipping(RecordArrays& ai, RecordArrays& ctr, RecordArrays& di) {
        auto a = ai.record<dsa::TQlBoardReadDataAdv>(), c = ctr.record<dsa::TQlBoardReadDataAdv>(),
             d = di.record<dsa::TQlBoardReadDataAdv>();
        return QlSyncGetDataEx1(0, &a, &c, &d);
    }
};

} // namespace

TEST_P(SimDsaAcquisition, TheEventIsSignalledOncePerBlock) {
    // Non-blocking, so reading an event that nothing has signalled returns -1 at once instead of
    // waiting.
    const int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(event, 0);
    const int file =
        ::open((sim_.folder() / "not-an-event").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_TRUE(QlSetParam(0, QlParam::EventHandle, uint32_t(event)));
    ASSERT_TRUE(QlSetParam(2, QlParam::EventHandle, uint32_t(event)))
        << "the same event on two boards of the group";
    ASSERT_TRUE(QlSetParam(1, QlParam::EventHandle, uint32_t(file)))
        << "a handle that is no event is never written to";
    addAi(0);
    configureAndStart();

    uint64_t signals = 0;
    EXPECT_EQ(::read(event, &signals, sizeof signals), -1) << "nothing written yet";
    ASSERT_TRUE(advanceBlocks(0, 3));
    // A read returns the count summed since the last read and sets it back to zero. Three blocks
    // give 3, though boards 0 and 2 both hold the event; one more block then gives 1.
    ASSERT_EQ(::read(event, &signals, sizeof signals), ssize_t(sizeof signals));
    EXPECT_EQ(signals, 3u);
    ASSERT_TRUE(advanceBlocks(0, 1));
    ASSERT_EQ(::read(event, &signals, sizeof signals), ssize_t(sizeof signals));
    EXPECT_EQ(signals, 1u);

    struct stat st {};
    // An eventfd write is eight bytes, so a size of 0 shows nothing was ever written to the plain
    // file.
    ASSERT_EQ(::fstat(file, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    ASSERT_TRUE(QlSyncStop(0));
    ::close(file);
    ::close(event);
}

TEST_P(SimDsaAcquisition, TheSkippingReadLeavesOutBlocksAndNamesTheRing) {
    addAi(0);
    addAi(1);
    addAi(12); // board 2 packs its samples
    addCounter({0, 0});
    // A skip count of 2 leaves out two blocks after each one taken, so the reads give blocks 0, 3,
    // 6 and then 9.
    ASSERT_TRUE(QlSyncSetParam(0, QlParam::AiSkipBlockCount, 2));
    configureAndStart();
    const int32_t widths[] = {4, 4, 2};

    RecordArrays ai(3), ctr(1), di;
    uint32_t written = 0;
    for (uint64_t block : {0, 3, 6}) {
        // Blocks left out do not hold the ring: three more fit beside the one taken.
        ASSERT_TRUE(advanceBlocks(0, uint32_t(block + 1 - written)));
        // The clock is brought just past the block wanted: for block 3, that is 3 + 1 − 1 = 3 more
        // blocks.
        written = uint32_t(block + 1);
        ASSERT_TRUE(readSkipping(ai, ctr, di)) << lastError();
        ASSERT_EQ(ctr.ready[0], 1);
        EXPECT_EQ(sampleAt<int32_t>(ctr.pos[0], 0), int32_t(block * kScans)) << "block " << block;
        for (size_t k = 0; k < 3; ++k) {
            const int64_t ringSamples = int64_t(kRing) * kScans * ai.inc[k];
            // end is the byte address of the element's last slot, one stride short of the ring's
            // end: kRing·kScans·inc sample slots, less inc, times the sample width.
            EXPECT_EQ(int64_t(ai.end[k]) - ai.start[k], (ringSamples - ai.inc[k]) * widths[k]);
            EXPECT_GE(ai.pos[k], ai.start[k]);
            // The whole block lies before the end of the ring: the wrap rule never applies.
            EXPECT_LE(int64_t(ai.pos[k]) + int64_t(kScans - 1) * ai.inc[k] * widths[k], ai.end[k]);
            EXPECT_EQ((ai.pos[k] - ai.start[k]) % (ai.inc[k] * widths[k]), 0)
                << "on the element's own samples";
        }
        EXPECT_EQ(ai.start[1] - ai.start[0], 4) << "interleaved: the second column one sample on";
    }
    ASSERT_TRUE(readSkipping(ai, ctr, di));
    // Blocks 0 to 6 are written, and the next block due after 6 is 9.
    EXPECT_EQ(ctr.ready[0], 0) << "block 9 is not written yet";
    ASSERT_TRUE(advanceBlocks(0, 2));
    ASSERT_TRUE(readSkipping(ai, ctr, di));
    EXPECT_EQ(ctr.ready[0], 0);
    ASSERT_TRUE(advanceBlocks(0, 1));
    ASSERT_TRUE(readSkipping(ai, ctr, di));
    EXPECT_EQ(sampleAt<int32_t>(ctr.pos[0], 0), int32_t(9 * kScans));
    EXPECT_EQ(QlGetCurrentPosEx(0), int64_t(12 * kScans)) << "the reader has moved past block 11";
}

// A slave samples on the leader's clock through its own divider (simulator/Parameters.md):
// the leader's rate divisor (80 MHz over the rate) must be a whole multiple of it.
TEST_P(SimDsaAcquisition, ASlavesClockDivisorMustFitTheLeadersClock) {
    const struct {
        const char* name;
        uint32_t board, slaveDivisor;
        float rate;
        bool starts;
    } cases[] = {
        {"power-on divisor", 1, 1, 1000, true},
        {"80000 splits into 128s", 1, 128, 1000, true},
        {"80000 does not split into 256s", 2, 256, 1000, false},
        {"80000 does not split into 3s", 1, 3, 1000, false},
        {"the leader's own divisor is not used", 0, 3, 1000, true},
        {"128000 at 625 Hz splits into 256s", 2, 256, 625, true},
    };
    addAi(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every board is set again for each case, so a divisor from an earlier case cannot carry
        // over.
        for (uint32_t b = 0; b < 3; ++b)
            ASSERT_TRUE(
                QlSetParam(b, QlParam::SlaveClockDivisor, b == c.board ? c.slaveDivisor : 1));
        ASSERT_TRUE(QlSyncSetParam(0, QlParam::SampleRateFloat, std::bit_cast<uint32_t>(c.rate)));
        ASSERT_TRUE(QlSyncConfigure(0)) << lastError();
        // Configure passes in every case; only the start checks the divisor.
        EXPECT_EQ(QlSyncStart(0), c.starts) << lastError();
        if (!c.starts) {
            EXPECT_EQ(lastError(), QlError::CannotStart);
            // The board with the bad divisor reports -1 too, so a refused start leaves the whole
            // group stopped.
            EXPECT_EQ(QlGetCurrentPos(c.board), -1) << "no board of the group started";
        }
        QlSyncStop(0);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, SimDsaAcquisition, ::testing::Values(Program::Dsa), programName);
