// A group configured on the substitute boards with no window: what the library is told, what
// the run's context holds, and how a refusal ends the configuration.

#include "acquisition/GroupConfig.h"
#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "board/ParamIds.h"
#include "platform/Convert.h"
#include "tests/ManualBoard.h"
#include "tests/SimulatorFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <vector>

namespace {

// The settings a configuration is valid with: 2.5 scans per second, 100 scans per block.
TGroupSettings validSettings() {
    TGroupSettings s;
    s.rate = 2.5f;
    s.scanSize = 100;
    s.timeOut = 5000;
    s.dmaBlocks = 8;
    s.aiSkipBlocks = 3;
    return s;
}

class GroupConfig : public ::testing::TestWithParam<Program> {
protected:
    GroupConfig() : sim(kManualBoard) {
        EXPECT_TRUE(LoadBoardLibrary(program()));
        EXPECT_TRUE(QlInitialBoards());
        EXPECT_TRUE(QlOpen(0));
        QlSyncClear();
        EXPECT_TRUE(QlSyncSetMaster(0));
        EXPECT_TRUE(QlSyncClearChannels(0));
    }
    ~GroupConfig() override { UnloadBoardLibrary(); }

    Program program() const { return GetParam(); }
    bool dsa() const { return program() == Program::Dsa; }

    // Analog inputs 0 and 2; counter 0 counting events (with a sub-counter) beside counter 1
    // counting time on the 40 MHz timebase.
    void addChannels() {
        for (uint32_t ch : {0u, 2u})
            EXPECT_TRUE(QlSyncAddChannel(0, ch));
        EXPECT_TRUE(addCounter(program(), 0, 0, 1, true));
        EXPECT_TRUE(addCounter(program(), 1, 2, 1));
    }

    uint32_t param(uint32_t id) {
        uint32_t v = 0;
        EXPECT_TRUE(QlGetParam(0, id, &v)) << id;
        return v;
    }

    // Records each failed call and raises as the window does.
    TGroupConfig configure(const TGroupSettings& settings) {
        return ConfigureGroup(program(), 0, settings, tables, [this](bool success) {
            if (success) return;
            failures.push_back(LastCallFailure(program(), 0));
            if (failures.back()) throw BoardError(failures.back()->text);
        });
    }

    SimulatorEnvironment sim;
    TChannelTables tables;
    std::vector<std::optional<CallFailure>> failures;
};

TEST_P(GroupConfig, TheGroupIsSetAndTheContextFollowsIt) {
    addChannels();
    const TGroupConfig config = configure(validSettings());
    EXPECT_TRUE(failures.empty());
    const TAcqContext& c = config.context;
    EXPECT_EQ(c.program, program());
    EXPECT_EQ(c.SyncBoardNo, 0);
    EXPECT_EQ(c.FChannelCountAI, 2);
    EXPECT_EQ(c.FChannelCountCTR, 2);
    EXPECT_EQ(config.counterChannels, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(param(QlParam::ScanSize), 100u);
    EXPECT_EQ(param(QlParam::DmaBlockCount), 8u);
    // The time counter beside the event counter makes one meter, ticking at 40 MHz.
    EXPECT_FALSE(config.timerSourceMissing);
    ASSERT_EQ(c.FFreqMeasures.size(), 1u);
    EXPECT_EQ(c.FFreqMeasures[0].TickColumn, 1);
    EXPECT_DOUBLE_EQ(c.FFreqMeasures[0].TickPeriodMs, 0.000025);
    ASSERT_EQ(c.FCorrGain.size(), 2u);
    ASSERT_EQ(c.FCorrOffset.size(), 2u);
    if (dsa()) {
        // The rate shown is the one the library answers.
        EXPECT_EQ(config.rate, double(std::bit_cast<float>(param(QlParam::SampleRateFloat))));
        EXPECT_EQ(param(QlParam::AiSkipBlockCount), 3u);
        EXPECT_EQ(c.FNoOfAISkip, 3);
        // The counter's sub-counter is a column of its own.
        EXPECT_EQ(c.FCNTDataVec, (std::vector<int32_t>{0, 0, 1}));
        EXPECT_EQ(c.FCorrGain[1], QlSyncGetChannelFactor(0, 2));
        EXPECT_EQ(c.FCorrOffset[1], QlSyncGetChannelOffset(0, 2));
        ASSERT_EQ(config.memo.size(), 2);
        EXPECT_EQ(config.memo[1], QString::asprintf("Gain[%.18f]", double(c.FCorrGain[1])) +
                                      QStringLiteral("Offset[%1(%2)]")
                                          .arg(IntToHex(uint32_t(c.FCorrOffset[1]), 8))
                                          .arg(c.FCorrOffset[1]));
        EXPECT_EQ(c.FCorrPacked.size(), 2u);
    } else {
        EXPECT_EQ(config.rate, 2.5);
        EXPECT_EQ(param(QlParam::SampleRateNumerator), 25u);
        EXPECT_EQ(param(QlParam::SampleRateDivisor), 10u);
        EXPECT_EQ(param(QlParam::ReadTimeout), 5000u);
        EXPECT_EQ(c.FCNTDataVec, (std::vector<int32_t>{0, 1}));
        EXPECT_TRUE(config.memo.isEmpty());
        EXPECT_EQ(std::bit_cast<uint32_t>(c.FCorrGain[1]), 0x39A00140u) << "10 V";
    }
    EXPECT_EQ(c.FActiveChannelsCNT, int32_t(c.FCNTDataVec.size()));
    // The counter set-ups were read into the tables.
    EXPECT_EQ(tables.counterKind(program(), 1), 2);
}

TEST_P(GroupConfig, FiveVoltBoardsScaleByTheirRange) {
    if (dsa()) GTEST_SKIP() << "the other program's boards give their own factors";
    addChannels();
    for (const uint32_t model : {0x4190u, 0x41A0u, 0x1120u}) {
        TGroupSettings s = validSettings();
        s.modelNo = model;
        const TGroupConfig config = configure(s);
        ASSERT_EQ(config.context.FCorrGain.size(), 2u);
        EXPECT_EQ(std::bit_cast<uint32_t>(config.context.FCorrGain[0]),
                  model == 0x1120u ? 0x39A00140u : 0x39200140u)
            << std::hex << model;
    }
}

// The library refuses a group without analog channels: the failure is reported once and
// ends the configuration.
TEST_P(GroupConfig, ARefusalEndsTheConfiguration) {
    EXPECT_THROW(configure(validSettings()), BoardError);
    ASSERT_EQ(failures.size(), 1u);
    ASSERT_TRUE(failures[0]);
    EXPECT_EQ(failures[0]->text, "Must added channel 1 or more");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, GroupConfig, ::testing::Values(Program::Daq, Program::Dsa),
                         [](const auto& info) {
                             return info.param == Program::Daq ? "Daq" : "Dsa";
                         });

TEST(GroupSettings, BadSettingsAreNamedBeforeAnyCall) {
    const struct {
        Program program;
        float rate;
        int32_t scanSize;
        int32_t group;
        const char* message;
    } cases[] = {
        {Program::Daq, 100, 1000, 0, ""},
        {Program::Dsa, 100, 1000, 0, ""},
        {Program::Daq, 0, 1000, 0, "Error Sampling rate"},
        {Program::Dsa, -5, 1000, 0, "Error Sampling rate"},
        {Program::Daq, 0.01f, 1000, 0, ""},
        {Program::Daq, 1e-11f, 1000, 0, "Error Sampling rate"}, // rounds to no whole rate
        {Program::Daq, 3e9f, 1000, 0, "Error Sampling rate"},   // beyond the numerator
        {Program::Dsa, 3e9f, 1000, 0, ""},
        {Program::Daq, 100, 0, 0, "Error ScanSize"},
        {Program::Dsa, 100, -1, 0, "Error ScanSize"},
        {Program::Daq, 100, 1000, -1, "Error Master board not Defined"},
        {Program::Daq, 0, 0, -1, "Error Sampling rate"}, // the first that applies
    };
    for (const auto& c : cases) {
        TGroupSettings s;
        s.rate = c.rate;
        s.scanSize = c.scanSize;
        EXPECT_EQ(GroupSettingsError(c.program, s, c.group), QString::fromLatin1(c.message))
            << c.rate << " / " << c.scanSize << " / " << c.group;
    }
}

TEST(GroupSettings, RatesTravelAsTheirTypedDecimals) {
    const struct {
        float rate;
        double numerator;
        int32_t divisor;
    } cases[] = {
        {2.5f, 25, 10}, {0.1f, 1, 10}, {10000, 10000, 1}, {123.25f, 12325, 100}, {0.05f, 5, 100},
    };
    for (const auto& c : cases) {
        const TRateRatio r = RateRatio(c.rate);
        EXPECT_EQ(r.numerator, c.numerator) << c.rate;
        EXPECT_EQ(r.divisor, c.divisor) << c.rate;
    }
}

} // namespace
