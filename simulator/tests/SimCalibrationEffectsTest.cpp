// What calibration modes and trigger-level DACs change in a run, as
// simulator/CounterAdjustment.md gives it.

#include "simulator/tests/SimAcquisitionSupport.h"

namespace {

using namespace sim::waveforms;

// The three boards of the acquisition tests; the master carries both counter-adjustment
// circuits, the variant bit (ten modes) and input amplifiers.
std::string circuitBoards() {
    std::string config = kThreeBoards;
    const std::string model = "model = 0x1120";
    config.replace(config.find(model), model.size(),
                   "model = 0x41B0\nctr_adj = 1\nvariant = 0x40\nai_amp = 1");
    return config;
}

class SimCalibrationEffects : public AcquisitionTest {
protected:
    SimCalibrationEffects() : AcquisitionTest(circuitBoards()) {}

    // Counter 0's first column value at the last scan of one block.
    int32_t countOfOneBlock() {
        configureAndStart();
        EXPECT_TRUE(advanceBlocks(0, 1));
        RecordArrays ai, ctr(1), di;
        EXPECT_TRUE(readEx(ai, ctr, di));
        const int32_t count = sampleAt<int32_t>(ctr.pos[0], kScans - 1);
        EXPECT_TRUE(QlSyncStop(0));
        return count;
    }
};

} // namespace

// The record alone changes nothing a run sees; the DAC update loads it.
TEST_P(SimCalibrationEffects, TheComparatorFollowsTheLoadedDacs) {
    addCounter({0, 0});
    const uint32_t unit = daq() ? 1 : 0, pin = daq() ? 39 : 0;
    const int32_t counted = int32_t(events(kScans - 1, counterInputHz(0, 0), kTimebase, kDivisor));
    EXPECT_EQ(countOfOneBlock(), counted) << "shipped: 2000 / 800 mV, DC";

    TQlBoardAdjChannelProp p{};
    ASSERT_TRUE(QlGetAdjChannelProp(0, unit, &p));
    ASSERT_TRUE(p.SupportAdj[pin] && p.SupportAcDc[pin]);
    p.AdjTrgLevel[pin] = {5100, 800};
    ASSERT_TRUE(QlSetAdjChannelProp(0, unit, p));
    EXPECT_EQ(countOfOneBlock(), counted) << "set, not loaded";
    ASSERT_TRUE(QlSyncUpdateParams(0, QlUpdate::TriggerLevelDacs));
    EXPECT_EQ(countOfOneBlock(), 0) << "above the wave's top";

    // A DAC value d puts out -35000 + (d - 15) * 95000 / 4095 mV: 4900 mV lies below 5 V.
    p.AdjTrgLevel[pin] = {4900, 800};
    ASSERT_TRUE(QlSetAdjChannelProp(0, unit, p));
    ASSERT_TRUE(QlUpdateParams(0, QlUpdate::TriggerLevelDacs));
    EXPECT_EQ(countOfOneBlock(), counted);
}

// DI lines behind comparators read what the comparators put out: 1 above the high level, 0
// below the low one, held in between. Lines 0..15 go to the main board's pins, 16..31 to the
// module's; which pins are adjustable and switch to AC comes back in the records.
TEST_P(SimCalibrationEffects, DiLinesReadTheirComparators) {
    addDi(0, true);
    const struct {
        int32_t high, low;
        bool ac;
    } cases[] = {{2000, 800, false},
                 {5100, 800, false},
                 {2000, -1000, false},
                 {2000, 800, true},
                 {3000, 800, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.high << "/" << c.low << (c.ac ? " AC" : " DC"));
        TQlBoardAdjChannelProp records[2]{};
        for (uint32_t unit : {0u, 1u}) {
            TQlBoardAdjChannelProp& p = records[unit];
            ASSERT_TRUE(QlGetAdjChannelProp(0, unit, &p));
            for (uint32_t pin = 0; pin < 40; ++pin) {
                p.AdjTrgLevel[pin] = {c.high, c.low};
                p.AdjAcCoupling[pin] = c.ac;
            }
            ASSERT_TRUE(QlSetAdjChannelProp(0, unit, p));
            ASSERT_TRUE(QlGetAdjChannelProp(0, unit, &p));
        }
        ASSERT_TRUE(QlSyncUpdateParams(0, QlUpdate::TriggerLevelDacs));
        configureAndStart();
        ASSERT_TRUE(advanceBlocks(0, 1));
        RecordArrays ai, ctr, di(1);
        ASSERT_TRUE(readEx(ai, ctr, di));
        uint32_t held = 0;
        for (uint32_t n = 0; n < kScans; ++n) {
            const uint32_t word = diWord(0, 0, n, true);
            uint32_t expected = word;
            for (uint32_t line = 0; line < 32; ++line) {
                const TQlBoardAdjChannelProp& p = records[line < 16 ? 0 : 1];
                if (!p.SupportAdj[line]) continue;
                const uint32_t bit = 1u << line;
                double mv = word & bit ? 5000 : 0;
                if (p.AdjAcCoupling[line]) mv = line < 16 ? mv - 2500 : 0;
                if (mv > c.high) held |= bit;
                if (mv < c.low) held &= ~bit;
                expected = (expected & ~bit) | (held & bit);
            }
            ASSERT_EQ(sampleAt<uint32_t>(di.pos[0], n), expected) << "scan " << n;
        }
        EXPECT_TRUE(QlSyncStop(0));
    }
}

// Every board of the group the board leads switches; a mode one of them lacks changes none.
TEST_P(SimCalibrationEffects, CalibrationModesSwitchTheGroupsInputs) {
    if (daq()) {
        EXPECT_FALSE(QlSetCalMode(0, 0));
        EXPECT_EQ(lastError(), QlError::NotSupported);
        return;
    }
    addAi(0, 1); // gain code 1: half the range
    EXPECT_FALSE(QlSetCalMode(0, 9)) << "boards 1 and 2 keep modes 0 to 4";
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_FALSE(QlSetCalMode(0, -2));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    const float measuring = QlSyncGetChannelFactor(0, 0); // at 1000 Hz: mode 0's calibration
    ASSERT_TRUE(QlSetCalMode(0, 3));
    EXPECT_TRUE(QlSetCalMode(1, 0)) << "a slave on its own";
    EXPECT_NE(QlSyncGetChannelFactor(0, 0), measuring) << "mode 3's calibration";

    // Board 0's channel 0 in mode 3, amplifier gain 1: 0.9 * 10 V / 2 across the input, in
    // the unit of the factor (mV), to a count.
    configureAndStart();
    EXPECT_FALSE(QlSetCalMode(0, 4));
    EXPECT_EQ(lastError(), QlError::AlreadyStarted);
    ASSERT_TRUE(advanceBlocks(0, 1));
    RecordArrays ai(1), ctr, di;
    ASSERT_TRUE(readEx(ai, ctr, di));
    const ProgramScale scale = programScale(0);
    const double shown = scale.factor * double(sampleAt<int32_t>(ai.pos[0], 7) + scale.offset);
    EXPECT_NEAR(shown, 4500.0, scale.factor);
    EXPECT_TRUE(QlSyncStop(0));
    ASSERT_TRUE(QlSetCalMode(0, -1)); // back to the connectors
    EXPECT_EQ(QlSyncGetChannelFactor(0, 0), measuring);
}

QL_BOTH_PROGRAMS(SimCalibrationEffects);
