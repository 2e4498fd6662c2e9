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
