/*
 * Drives a simulated group of three boards through both libraries' acquisition entries and checks
 * what comes back against the known waveforms. Each test adds channels through the fixture,
 * configures and starts the group led by board 0, then advances the test clock by whole blocks
 * with advanceBlocks. It then reads those blocks either as read records over RecordArrays or
 * through the copying entries that fill plain arrays. Expected values come from aiShown for analog
 * samples, from events and board 1's preset for counters, and from diWord for digital words. The
 * group's state carries from call to call within a test, so each check depends on the order of
 * start, advance, read and stop before it.
 */
#include "simulator/tests/SimAcquisitionSupport.h"

#include <functional>
#include <sstream>
#include <thread>

namespace {

using namespace sim::waveforms;

// The fixture adds nothing of its own; tests branch on daq() wherever the two libraries' entries
// or record types differ.
class SimAcquisition : public AcquisitionTest {};

// Compares every scan of a column with what it should hold; reports the first difference.
struct Mismatches {
    int count = 0;
    std::string first;

    // Both got and want are streamed into the message, so both types need operator<<. Floating
    // callers apply their own tolerance first and call this only for values outside it, since ==
    // alone would flag every rounding difference.
    template <class A, class B> void check(const A& got, const B& want, const std::string& where) {
        if (got == want) return;
        // count++ yields zero only on the first mismatch, so later ones raise the count without
        // overwriting first.
        if (!count++) {
            std::ostringstream s;
            s << where << ": got " << got << ", want " << want;
            first = s.str();
        }
    }
};

} // namespace

TEST_P(SimAcquisition, StartAndStopFollowTheBoardsRules) {
    // The errors are checked in order of what is missing: first any channel at all, then a
    // configure, then a board that leads a group.
    EXPECT_FALSE(QlSyncStart(0));
    EXPECT_EQ(lastError(), QlError::NoChannels) << "no channel";
    addAi(0);
    EXPECT_FALSE(QlSyncStart(0));
    EXPECT_EQ(lastError(), QlError::CannotStart) << "not configured";
    EXPECT_FALSE(QlSyncStart(1));
    EXPECT_EQ(lastError(), QlError::MasterNotExists) << "a slave leads no group";

    configureAndStart();
    EXPECT_FALSE(QlSyncStart(0));
    EXPECT_EQ(lastError(), QlError::AlreadyStarted);
    // The per-board entries see board 2 as busy with the group, and board 0 as not started on its
    // own, because only the group run exists.
    EXPECT_FALSE(QlStart(2)) << "a board of a running group cannot start alone";
    EXPECT_EQ(lastError(), QlError::AlreadyStarted);
    EXPECT_FALSE(QlStop(0)) << "the group, not the board on its own, was started";
    EXPECT_EQ(lastError(), QlError::NotStarted);
    EXPECT_TRUE(QlSyncStop(0));
    // A second stop fails, so TearDown's QlSyncStop, whose result is ignored, is harmless after a
    // test has already stopped the group.
    EXPECT_FALSE(QlSyncStop(0));
    EXPECT_EQ(lastError(), QlError::NotStarted);

    // ai holds one slot so the record has a usable shape; the read fails only because nothing
    // runs, as do the position query and the test clock.
    RecordArrays ai(1), ctr, di;
    EXPECT_FALSE(readEx(ai, ctr, di));
    EXPECT_EQ(lastError(), QlError::NotStarted);
    EXPECT_EQ(QlGetCurrentPos(0), -1);
    EXPECT_EQ(lastError(), QlError::NotStarted);
    EXPECT_FALSE(advanceBlocks(0, 1));
    EXPECT_EQ(lastError(), QlError::NotStarted);

    // Configuring a running group stops it, so it can start afresh.
    ASSERT_TRUE(QlSyncStart(0));
    // The configure is accepted mid-run and the start after it succeeds, which shows the configure
    // stopped the group rather than refusing.
    ASSERT_TRUE(QlSyncConfigure(0));
    EXPECT_TRUE(QlSyncStart(0)) << lastError();
    ASSERT_TRUE(QlSyncStop(0));

    // Closing a board or the group, or regrouping, ends the acquisition.
    ASSERT_TRUE(QlSyncStart(0));
    // Making board 2 a master takes it out of group 0 and ends that run, so the stop that follows
    // reports NotStarted.
    ASSERT_TRUE(QlSyncSetMaster(2)) << "board 2 leaves the running group";
    EXPECT_FALSE(QlSyncStop(0));
    EXPECT_EQ(lastError(), QlError::NotStarted);
    // The grouping is cleared and rebuilt without board 2, so that adding it while the group runs
    // can be tested.
    ASSERT_TRUE(QlSyncClear());
    ASSERT_TRUE(QlSyncSetMaster(0));
    ASSERT_TRUE(QlSyncAddSlave(1));
    ASSERT_TRUE(QlSyncStart(0));
    EXPECT_FALSE(QlSyncAddSlave(2)) << "no board joins a running group";
    EXPECT_EQ(lastError(), QlError::AlreadyStarted);
    // Closing slave 1 ends the run; only the failure of the stop is checked, not its error code.
    ASSERT_TRUE(QlClose(1));
    EXPECT_FALSE(QlSyncStop(0));
    ASSERT_TRUE(QlSyncStart(0));
    // After QlSyncClose the group itself no longer exists, so even the copying query reports
    // MasterNotExists rather than NotStarted.
    ASSERT_TRUE(QlSyncClose(0));
    EXPECT_FALSE(QlSyncGetDataEx4(0, nullptr, nullptr, nullptr));
    EXPECT_EQ(lastError(), QlError::MasterNotExists);
    // The group of three is rebuilt so the ring-size check and TearDown run on the usual set-up.
    ASSERT_TRUE(QlSyncSetMaster(0));
    ASSERT_TRUE(QlSyncAddSlave(1));
    ASSERT_TRUE(QlSyncAddSlave(2));

    // The ring size is checked again at the start.
    ASSERT_TRUE(QlSyncSetParam(0, QlParam::DmaBlockCount, 2000));
    // Setting 2000 blocks is accepted; the start refuses it when it checks the ring again.
    EXPECT_FALSE(QlSyncStart(0));
    EXPECT_EQ(lastError(), QlError::InvalidBlockCount);
}

TEST_P(SimAcquisition, AnalogSamplesAreTheKnownSineOfEveryBoard) {
    // Group channels are numbered across the boards in turn: board 0's eight come first, so 9 is
    // board 1's channel 1 and 12 is board 2's channel 0. inc is the number of cases on the same
    // board, since one board's samples are interleaved in its buffer.
    const struct {
        uint32_t groupChannel, board, channel;
        uint8_t gain;
        int32_t inc; // analog channels of that board in the acquisition
    } cases[] = {{0, 0, 0, 0, 2}, {3, 0, 3, 2, 2}, {9, 1, 1, 1, 1}, {12, 2, 0, 0, 1}};
    for (const auto& c : cases)
        addAi(c.groupChannel, c.gain);
    configureAndStart();
    // Three blocks are written at once; each readEx below takes one of them, so the expected scan
    // index grows by kScans per block.
    ASSERT_TRUE(advanceBlocks(0, 3));

    RecordArrays ai(std::size(cases)), ctr, di;
    for (uint64_t block = 0; block < 3; ++block) {
        ASSERT_TRUE(readEx(ai, ctr, di)) << lastError();
        for (size_t k = 0; k < std::size(cases); ++k) {
            const auto& c = cases[k];
            EXPECT_EQ(ai.ready[k], 1);
            EXPECT_EQ(ai.inc[k], c.inc) << "samples of one board are interleaved";
            EXPECT_GT(ai.pos[k], 0) << "below 2 GiB, unchanged by sign extension";
            // 16-bit samples on data-acquisition boards and on a board that packs them.
            const bool narrow = daq() || c.board == 2;
            // The dynamic-signal scale is the library's own per channel; the data-acquisition
            // scale is fixed, and the gain stays in the raw count.
            const ProgramScale scale = programScale(c.groupChannel);
            // With the fixed scale the shown value carries the gain, so the expectation is
            // multiplied by 1 << gain: gain 2 on group channel 3 expects four times aiShown's
            // value.
            const double shownGain = daq() ? double(1 << c.gain) : 1.0;
            Mismatches bad;
            for (uint32_t j = 0; j < kScans; ++j) {
                // Sample j of the channel lies j * inc entries past pos, read at the board's width
                // and sign-extended into raw; the 64-bit index keeps j * inc from overflowing.
                const int32_t raw = narrow ? sampleAt<int16_t>(ai.pos[k], int64_t(j) * ai.inc[k])
                                           : sampleAt<int32_t>(ai.pos[k], int64_t(j) * ai.inc[k]);
                // With offset 0, for example, raw 16384 gives 10 / 32767 * 16384 ≈ 5.0002 V.
                const double shown = scale.factor * (raw + scale.offset);
                const double want =
                    aiShown(!daq(), c.board, c.channel, block * kScans + j) * shownGain;
                // Half a count is the tolerance; the extra 0.0001 leaves room for double rounding,
                // and only samples outside it reach check.
                if (std::abs(shown - want) > scale.factor * 0.5001)
                    bad.check(shown, want, "scan " + std::to_string(j));
            }
            EXPECT_EQ(bad.count, 0)
                << "block " << block << ", channel " << c.groupChannel << ", " << bad.first;
        }
    }
    // A fourth read after three written blocks is no error: every slot comes back with ready 0 and
    // position 0.
    ASSERT_TRUE(readEx(ai, ctr, di)) << "nothing more written: not an error";
    EXPECT_EQ(ai.ready, std::vector<int32_t>(4, 0));
    EXPECT_EQ(ai.pos, std::vector<int32_t>(4, 0));
}

TEST_P(SimAcquisition, CountersAndDigitalInputsFollowTheMastersClock) {
    // Group counters 4 and 5 are board 1's 0 and 1, which start near the 31-bit wrap.
    const CounterSetup counters[] = {
        {0, 0},             // events of 1000 Hz
        {1, 2, 1, 1},       // 40 MHz ticks, with the period of 2000 Hz as sub-counter
        {2, 5, 0},          // pulse width of 3000 Hz in 80 MHz ticks
        {3, 13},            // events of 4000 Hz per scan
        {4, 11},            // X4 encoder on 1100 Hz
        {5, 0, 0, 0, true}, // counting 2100 Hz down
    };
    // Each counter's set-up goes through the fixture, which picks the library's own counter record
    // and, for counter 1, the sub-counter.
    for (const CounterSetup& c : counters)
        addCounter(c);
    addDi(0, true);
    addDi(1, false);
    configureAndStart();

    // Board 1's ctr_preset from kThreeBoards; its counters count up from it, or down when set to.
    const uint32_t preset = 0x7FFFFFF0;
    const auto count = [](uint64_t n, uint64_t hz) { return events(n, hz, kTimebase, kDivisor); };
    // One column per value in the counter record, in group order. Counter 1's sub-counter has its
    // own column after its main value, so board 0's four counters fill five interleaved columns
    // (inc 5) and board 1's two fill two (inc 2).
    const struct {
        const char* what;
        int32_t inc;
        std::function<uint32_t(uint64_t)> value;
    } columns[] = {
        {"events", 5, [&](uint64_t n) { return uint32_t(count(n, 1000)); }},
        {"ticks", 5, [&](uint64_t n) { return uint32_t(count(n, 40000000) & kCounterMask); }},
        {"sub-counter period", 5, [](uint64_t) { return 80000000u / 2000; }},
        {"pulse width", 5, [](uint64_t) { return 80000000u / 6000; }},
        {"events per scan", 5,
         [&](uint64_t n) { return n ? uint32_t(count(n, 4000) - count(n - 1, 4000)) : 0u; }},
        {"X4 across the wrap", 2,
         [&](uint64_t n) { return uint32_t((preset + count(n, 4400)) & kCounterMask); }},
        {"down", 2, [&](uint64_t n) { return uint32_t((preset - count(n, 2100)) & kCounterMask); }},
    };
    const struct {
        uint32_t board;
        bool use32bit;
    } inputs[] = {{0, true}, {1, false}};

    // Two blocks are written, then taken one per readEx; ctr and di get one slot per column and
    // per input.
    ASSERT_TRUE(advanceBlocks(0, 2));
    RecordArrays ai, ctr(std::size(columns)), di(std::size(inputs));
    for (uint64_t block = 0; block < 2; ++block) {
        ASSERT_TRUE(readEx(ai, ctr, di)) << lastError();
        for (size_t k = 0; k < std::size(columns); ++k) {
            EXPECT_EQ(ctr.inc[k], columns[k].inc) << columns[k].what;
            Mismatches bad;
            for (uint32_t j = 0; j < kScans; ++j)
                bad.check(sampleAt<uint32_t>(ctr.pos[k], int64_t(j) * ctr.inc[k]),
                          columns[k].value(block * kScans + j), "scan " + std::to_string(j));
            EXPECT_EQ(bad.count, 0) << columns[k].what << ", block " << block << ", " << bad.first;
        }
        for (size_t k = 0; k < std::size(inputs); ++k) {
            // Each digital input has a column of its own (inc 1), which is why sampleAt indexes it
            // by j alone.
            EXPECT_EQ(di.inc[k], 1);
            Mismatches bad;
            for (uint32_t j = 0; j < kScans; ++j)
                bad.check(sampleAt<uint32_t>(di.pos[k], j),
                          diWord(inputs[k].board, 0, block * kScans + j, inputs[k].use32bit),
                          "scan " + std::to_string(j));
            EXPECT_EQ(bad.count, 0)
                << "digital input " << k << ", block " << block << ", " << bad.first;
        }
    }
    // The wrap the reading thread sees: from 0x7FFFFFF0 on to small values.
    EXPECT_EQ(columns[5].value(0), preset);
    // columns[5] is the X4 column: at scan 0 it is the bare preset, and the check at scan 4 passes
    // only if the masked sum has wrapped.
    EXPECT_LT(columns[5].value(4), 0x100u);
}

// The source selection and its inversion decide what an event counter counts: a test
// timebase instead of the input, the other edges of the wave when inverted.
TEST_P(SimAcquisition, SourceSelectionAndInversionChangeWhatACounterCounts) {
    // Each case gives the cumulative pulse count over the first n scans. perScan cases are
    // compared by the difference from one scan to the next, the others by the masked cumulative
    // count.
    const struct {
        CounterSetup setup;
        std::function<uint64_t(uint64_t)> count; // pulses over the first n scans
        bool perScan;
    } cases[] = {
        {{0, 0, 0, 0, false, kSourceTestTimebase40M},
         [](uint64_t n) { return events(n, 40000000, kTimebase, kDivisor); },
         false},
        {{1, 1, 0, 0, false, kSourceTestTimebase10M},
         [](uint64_t n) { return events(n, 10000000, kTimebase, kDivisor); },
         false},
        {{2, 0, 0, 0, false, 1, true},
         [](uint64_t n) { return eventsInverted(n, 3000, kTimebase, kDivisor); },
         false},
        {{3, 13, 0, 0, false, kSourceTestTimebase40M + 1, true},
         [](uint64_t n) { return eventsInverted(n, 20000000, kTimebase, kDivisor); },
         true},
    };
    // Counters 0 to 3 are all on board 0, so their record columns are interleaved like those of
    // the counter test.
    for (const auto& c : cases)
        addCounter(c.setup);
    configureAndStart();
    ASSERT_TRUE(advanceBlocks(0, 2));
    RecordArrays ai, ctr(std::size(cases)), di;
    for (uint64_t block = 0; block < 2; ++block) {
        ASSERT_TRUE(readEx(ai, ctr, di)) << lastError();
        for (size_t k = 0; k < std::size(cases); ++k) {
            const auto& c = cases[k];
            Mismatches bad;
            for (uint32_t j = 0; j < kScans; ++j) {
                const uint64_t n = block * kScans + j;
                // A perScan case expects 0 at n = 0 and count(n) - count(n - 1) after it.
                const uint64_t want =
                    c.perScan ? (n ? c.count(n) - c.count(n - 1) : 0) : c.count(n) & kCounterMask;
                bad.check(sampleAt<uint32_t>(ctr.pos[k], int64_t(j) * ctr.inc[k]), uint32_t(want),
                          "scan " + std::to_string(j));
            }
            EXPECT_EQ(bad.count, 0) << "counter " << k << ", block " << block << ", " << bad.first;
        }
    }
}

// The output mask of a DI channel drives its bits 8..15 while the board's DIO-output
// parameter is on; without it the inputs read as ever.
TEST_P(SimAcquisition, DigitalOutputsDriveTheHighByte) {
    // The enable byte and the mask byte after it sit one position later in the dynamic-signal head
    // than in the data-acquisition bytes; both libraries are fed from the same Bytes array.
    const size_t enable = daq() ? 3 : 4, mask = enable + 1;
    dsa::TQlChannelPropDIHead head{};
    head.Bytes[enable] = 1;
    // Mask 0x81 drives bits 8..15, so it shows up as 0x8100 in the word.
    head.Bytes[mask] = 0x81;
    ASSERT_TRUE(daq() ? QlSyncSetChannelPropDIDaq(0, 0, head.Bytes)
                      : QlSyncSetChannelPropDIDsa(0, 0, head))
        << lastError();
    addDi(0, true);
    // One DI channel runs twice, with the board's output parameter on and then off. Each pass sets
    // the parameter before configuring and stops the group at its end, so the next pass configures
    // afresh.
    for (const bool outputs : {true, false}) {
        SCOPED_TRACE(outputs);
        ASSERT_TRUE(QlSetParam(0, QlParam::DioOutput, outputs)) << lastError();
        configureAndStart();
        ASSERT_TRUE(advanceBlocks(0, 1));
        RecordArrays ai, ctr, di(1);
        ASSERT_TRUE(readEx(ai, ctr, di)) << lastError();
        Mismatches bad;
        for (uint32_t j = 0; j < kScans; ++j) {
            const uint32_t word = diWord(0, 0, j, true);
            // With outputs on, the high byte of the known word is replaced: for example 0x1234
            // reads as 0x8134.
            bad.check(sampleAt<uint32_t>(di.pos[0], j),
                      outputs ? (word & ~0xFF00u) | 0x8100u : word, "scan " + std::to_string(j));
        }
        EXPECT_EQ(bad.count, 0) << bad.first;
        ASSERT_TRUE(QlSyncStop(0));
    }
}

TEST_P(SimAcquisition, BlocksContinueAcrossTheRingAndStartOverWithEachRun) {
    addAi(0);
    addCounter({0, 0});
    configureAndStart();
    RecordArrays ai(1), ctr(1), di;
    std::vector<int32_t> slots;
    // 2 * kRing + 1 = 9 blocks, each advanced and read before the next, so every read returns the
    // block just written and the ring goes round twice.
    for (uint64_t block = 0; block < 2 * kRing + 1; ++block) {
        ASSERT_TRUE(advanceBlocks(0, 1));
        // Scans written since the start: 300 after block index 2.
        EXPECT_EQ(QlGetCurrentPos(0), int64_t((block + 1) * kScans)) << "scans written";
        ASSERT_TRUE(readEx(ai, ctr, di)) << lastError();
        ASSERT_EQ(ai.ready[0], 1) << block;
        slots.push_back(ai.pos[0]);
        // The counter of 1000 Hz at 1000 scans a second counts the scans themselves.
        EXPECT_EQ(sampleAt<int32_t>(ctr.pos[0], 0), int32_t(block * kScans));
        EXPECT_EQ(sampleAt<int32_t>(ctr.pos[0], kScans - 1), int32_t(block * kScans + kScans - 1));
        if (!daq()) {
            EXPECT_EQ(QlGetCurrentPosEx(0), int64_t((block + 1) * kScans)) << "scans taken";
            EXPECT_EQ(QlGetCurrentPosTest(0), int64_t((block + 1) * kScans)) << "scans clocked";
        }
    }
    EXPECT_NE(slots[0], slots[1]);
    // With a ring of 4, blocks 0 and 4 share a slot, as do blocks 1 and 5.
    EXPECT_EQ(slots[0], slots[kRing]) << "block p lives in slot p mod ring size";
    EXPECT_EQ(slots[1], slots[kRing + 1]);
    // Nine blocks of 100 give 900 at the slave too.
    EXPECT_EQ(QlGetCurrentPos(2), int64_t((2 * kRing + 1) * kScans))
        << "a slave reports its group's position";

    ASSERT_TRUE(QlSyncStop(0));
    ASSERT_TRUE(QlSyncStart(0));
    // A fresh start sets the position back to 0 without any block being written.
    EXPECT_EQ(QlGetCurrentPos(0), 0);
    ASSERT_TRUE(advanceBlocks(0, 1));
    ASSERT_TRUE(readEx(ai, ctr, di));
    EXPECT_EQ(sampleAt<int32_t>(ctr.pos[0], 0), 0) << "every start begins at scan 0";
}

TEST_P(SimAcquisition, CopyingReadsDeliverScaledValuesCountsAndWords) {
    addAi(3, 2);
    addAi(12);
    addCounter({0, 0});
    addCounter({4, 2, 3}); // board 1's first counter: 10 MHz ticks from its preset
    addDi(0, true);
    addDi(1, false);
    configureAndStart();
    // Elements of the copying reads follow the order channels were added: element 0 holds AI 3,
    // counter 0 and DI 0, element 1 holds AI 12, counter 4 and DI 1.
    const struct {
        uint32_t groupChannel, board, channel;
        uint8_t gain;
    } analog[] = {{3, 0, 3, 2}, {12, 2, 0, 0}};
    // Half a count of the input, in the unit of the channel factor (volts, or millivolts on
    // dynamic-signal boards), and the rounding of a float.
    const auto tolerance = [&](const auto& a) {
        // At gain 2 the data-acquisition count is 10 / 32767 / 4 ≈ 7.63e-5; unlike the raw test,
        // the expectation below carries no gain factor.
        const double perCount =
            daq() ? 10.0 / 32767 / (1 << a.gain) : programScale(a.groupChannel).factor;
        return perCount * 0.5001 + 1e-5;
    };

    ASSERT_TRUE(advanceBlocks(0, 3));
    std::vector<uint32_t> boardsA(3, 99), boardsB(3, 99);
    int32_t ready = -1;
    // The first and third arrays have one entry per board and are pre-filled with 99 so the checks
    // show they were written; boardsB then gives the first ready block, which the copies below
    // take as where to start.
    ASSERT_TRUE(QlSyncGetDataEx4(0, boardsA.data(), &ready, boardsB.data())) << lastError();
    ASSERT_EQ(ready, 3);
    EXPECT_EQ(boardsA, std::vector<uint32_t>(3, 3));
    EXPECT_EQ(boardsB, std::vector<uint32_t>(3, 0)) << "the first ready block";

    // Three blocks copied at once give each element 300 points, element c starting at c * points
    // in each array.
    const uint32_t points = 3 * kScans;
    std::vector<float> ai(2 * points);
    std::vector<int32_t> ctr(2 * points);
    std::vector<uint32_t> di(2 * points);
    ASSERT_TRUE(QlSyncReadEasyEx_LV(0, boardsB.data(), 3, ai.data(), ctr.data(), di.data()))
        << lastError();
    for (size_t c = 0; c < 2; ++c) {
        Mismatches bad;
        for (uint32_t k = 0; k < points; ++k) {
            const double want = aiShown(!daq(), analog[c].board, analog[c].channel, k);
            if (std::abs(ai[c * points + k] - want) > tolerance(analog[c]))
                bad.check(ai[c * points + k], want, "point " + std::to_string(k));
            // Element 1 is board 1's counter, counting 10 MHz ticks up from its preset and masked.
            bad.check(uint32_t(ctr[c * points + k]),
                      c == 0 ? uint32_t(events(k, 1000, kTimebase, kDivisor))
                             : uint32_t((0x7FFFFFF0 + events(k, 10000000, kTimebase, kDivisor)) &
                                        kCounterMask),
                      "counter point " + std::to_string(k));
            bad.check(di[c * points + k], diWord(c, 0, k, c == 0),
                      "input point " + std::to_string(k));
        }
        EXPECT_EQ(bad.count, 0) << "element " << c << ": " << bad.first;
    }

    // The next pass: a stale block number is refused, the fresh one continues at scan 300.
    ASSERT_TRUE(advanceBlocks(0, 1));
    ASSERT_TRUE(QlSyncGetDataEx4(0, boardsA.data(), &ready, boardsB.data()));
    ASSERT_EQ(ready, 1);
    std::vector<uint32_t> stale(3, 0);
    // Block numbers 0 name blocks already copied and are refused; boardsB, refreshed by the query
    // above, names the new block.
    EXPECT_FALSE(QlSyncReadEasyEx_LV(0, stale.data(), 1, ai.data(), ctr.data(), di.data()));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    ASSERT_TRUE(QlSyncReadEasyEx_LV(0, boardsB.data(), 1, ai.data(), ctr.data(), di.data()));
    // The copy of three blocks took scans 0..299, so this block starts at 300.
    EXPECT_EQ(ctr[0], 300);
    EXPECT_EQ(di[kScans], diWord(1, 0, 300, false))
        << "element 1 starts after one block of element 0";

    // The one-block copy; then the block counts and arrays a copy refuses.
    ASSERT_TRUE(advanceBlocks(0, 1));
    // Blocks 3 and 4 have now been written; this one-block copy takes block 4, so its last counter
    // point is 499.
    ASSERT_TRUE(QlSyncRead(0, ai.data(), ctr.data(), di.data()));
    EXPECT_EQ(ctr[kScans - 1], 499);
    // A block count of 0, -1 or kRing + 1 = 5 is refused.
    for (int32_t blocks : {0, -1, int32_t(kRing) + 1}) {
        EXPECT_FALSE(QlSyncReadBlock(0, blocks, ai.data(), ctr.data(), di.data())) << blocks;
        EXPECT_EQ(lastError(), QlError::InvalidBlockCount) << blocks;
    }
    // A missing destination array is refused with InvalidValue.
    EXPECT_FALSE(QlSyncReadEasy(0, ai.data(), nullptr, di.data()));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    ASSERT_TRUE(QlSyncSetParam(0, QlParam::ReadTimeout, 10));
    // No block was advanced since the last copy, so the wait for one block runs out.
    EXPECT_FALSE(QlSyncReadEasyEx(0, 1, ai.data(), ctr.data(), di.data()))
        << "nothing written within 10 ms";
    EXPECT_EQ(lastError(), QlError::Timeout);
}

TEST_P(SimAcquisition, AWaitingReaderIsWokenByBlocksAndByStop) {
    addCounter({0, 0});
    configureAndStart();
    // A ten-minute wait, so only written blocks or a stop can end the read in the time the test
    // takes.
    ASSERT_TRUE(QlSyncSetParam(0, QlParam::ReadTimeout, 600000));
    std::vector<int32_t> ctr(2 * kScans);
    // The waiting read's outcome, taken on its own thread, where its error code lives.
    const auto readTwoBlocks = [&](bool& ok, int32_t& error) {
        return std::thread([&] {
            // Null analog and digital arrays are accepted in this group, which holds only a
            // counter.
            ok = QlSyncReadBlock(0, 2, nullptr, ctr.data(), nullptr);
            error = ok ? 0 : lastError();
        });
    };

    bool ok = false;
    int32_t error = -1;
    std::thread reader = readTwoBlocks(ok, error);
    ASSERT_TRUE(advanceBlocks(0, 1));
    ASSERT_TRUE(advanceBlocks(0, 1));
    reader.join();
    EXPECT_TRUE(ok) << error;
    // The wait took blocks 0 and 1, so the last point is scan 199.
    EXPECT_EQ(ctr[2 * kScans - 1], int32_t(2 * kScans - 1));

    // Only one of the two awaited blocks arrives, so the reader is still waiting when the stop
    // comes.
    reader = readTwoBlocks(ok, error);
    ASSERT_TRUE(advanceBlocks(0, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // most likely waiting by now
    ASSERT_TRUE(QlSyncStop(0));
    reader.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QlError::NotStarted) << "the stop ends the wait, not the ten-minute timeout";
}

TEST_P(SimAcquisition, ABoardAcquiresOnItsOwnClock) {
    addAi(9); // board 1's channel 1
    // The per-board configure and start make board 1 acquire alone, which keeps the group from
    // starting and the group's clock from advancing.
    ASSERT_TRUE(QlConfigure(1));
    ASSERT_TRUE(QlStart(1)) << lastError();
    EXPECT_FALSE(QlSyncStart(0)) << "a board of the group is busy";
    EXPECT_EQ(lastError(), QlError::AlreadyStarted);
    EXPECT_FALSE(advanceBlocks(0, 1));
    ASSERT_TRUE(advanceBlocks(1, 1));

    // Board 1's own scan size (1000) and its own channel list, read by the per-board entry.
    RecordArrays ai(1);
    auto daqRecord = ai.record<daq::TQlBoardReadData>();
    auto dsaRecord = ai.record<dsa::TQlBoardReadData>();
    // Both records are built but only the one for the program's library is read; its arrays are
    // ai's in either case.
    const bool read = daq() ? QlGetDataDaq(1, &daqRecord) : QlGetDataDsa(1, &dsaRecord);
    ASSERT_TRUE(read) << lastError();
    ASSERT_EQ(ai.ready[0], 1);
    const ProgramScale scale =
        daq() ? ProgramScale{10.0 / 32767, 0}
              : ProgramScale{double(QlGetChannelFactor(1, 1)), QlGetChannelOffset(1, 1)};
    // Samples 0, 7 and 999 cover the start, an inner point and the end of board 1's block of 1000
    // scans.
    for (int64_t j : {0, 7, 999}) {
        const int32_t raw =
            daq() ? sampleAt<int16_t>(ai.pos[0], j) : sampleAt<int32_t>(ai.pos[0], j);
        EXPECT_NEAR(scale.factor * (raw + scale.offset), aiShown(!daq(), 1, 1, uint64_t(j)),
                    scale.factor * 0.5001)
            << j;
    }
    EXPECT_EQ(QlGetCurrentPos(1), 1000);
    // The group was never started, so stopping it fails while board 1 still runs.
    EXPECT_FALSE(QlSyncStop(0));
    EXPECT_EQ(lastError(), QlError::NotStarted);
    EXPECT_TRUE(QlStop(1));
}

// Parameter 1362 and QlSyncUpdateParams(4) (data-acquisition library) restart a counter from
// the next block on.
TEST_P(SimAcquisition, ACounterResetTakesEffectWithTheNextBlock) {
    if (!daq())
        GTEST_SKIP() << "the dynamic-signal library resets counters through its property record";
    addCounter({0, 0});
    addCounter({4, 0});
    configureAndStart();
    ASSERT_TRUE(advanceBlocks(0, 1));
    // The reset is set after block 0 is already written, so it only shows from block 1 on.
    ASSERT_TRUE(QlSyncSetParam(0, QlParam::ResetCounter, 0));
    ASSERT_TRUE(QlSyncUpdateParams(0, QlUpdate::Counters));
    ASSERT_TRUE(advanceBlocks(0, 1));
    RecordArrays ai, ctr(2), di;
    ASSERT_TRUE(readEx(ai, ctr, di));
    // Block 0 comes first and still counts 0..99.
    EXPECT_EQ(sampleAt<int32_t>(ctr.pos[0], kScans - 1), int32_t(kScans - 1))
        << "written before the reset";
    ASSERT_TRUE(readEx(ai, ctr, di));
    // Block 1 would start at 100 without the reset; it starts again at 0.
    EXPECT_EQ(sampleAt<int32_t>(ctr.pos[0], 0), 0);
    EXPECT_EQ(sampleAt<int32_t>(ctr.pos[0], kScans - 1), int32_t(kScans - 1));
    // Board 1's counter at scan 100 is its preset plus the 1100 Hz events over 100 scans, masked.
    EXPECT_EQ(sampleAt<uint32_t>(ctr.pos[1], 0),
              uint32_t((0x7FFFFFF0 + events(kScans, 1100, kTimebase, kDivisor)) & kCounterMask))
        << "the other counter went on";
}

QL_BOTH_PROGRAMS(SimAcquisition);
