// The checks that run the board put back what they change: channel lists, channel records,
// run parameters, and the analog inputs on their connectors, also when a check fails or is
// stopped part way.

#include "board/BoardLibrary.h"
#include "board/DioOutputBytes.h"
#include "board/ParamIds.h"
#include "bringup/BoardRun.h"
#include "bringup/BringUpIoChecks.h"
#include "tests/SimulatorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// One board with counters and DI lines its outputs drive; `extra` adds keys to it.
std::string OneBoard(Program program, const std::string& extra = {}) {
    return std::string("[board]\nmodel = ") + (isDsa(program) ? "0x1210" : "0x1120") +
           "\nctr = 2\ndi = 1\ndio_out = 1\nai = 4\n" + extra;
}

// What the checks may change on the board, as the library reports it.
struct TBoardSettings {
    std::vector<int32_t> ai, ctr, di;
    std::vector<uint8_t> counter1, diRecord, diProperty;
    std::vector<uint32_t> params;
};

void ExpectSame(const TBoardSettings& a, const TBoardSettings& b) {
    EXPECT_EQ(a.ai, b.ai);
    EXPECT_EQ(a.ctr, b.ctr);
    EXPECT_EQ(a.di, b.di);
    EXPECT_EQ(a.counter1, b.counter1);
    EXPECT_EQ(a.diRecord, b.diRecord);
    EXPECT_EQ(a.diProperty, b.diProperty);
    EXPECT_EQ(a.params, b.params);
}

template <class T> std::vector<uint8_t> Bytes(const T& record) {
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

TBoardSettings ReadSettings(Program program) {
    TBoardSettings s;
    for (int32_t k = 0; k < QlGetChannelCount(0); ++k)
        s.ai.push_back(QlGetChannelNo(0, uint32_t(k)));
    for (int32_t k = 0; k < QlGetChannelCountCTR(0); ++k)
        s.ctr.push_back(QlGetChannelNoCTR(0, uint32_t(k)));
    for (int32_t k = 0; k < QlGetChannelCountDI(0); ++k)
        s.di.push_back(QlGetChannelNoDI(0, uint32_t(k)));
    TCounterRecord counter;
    EXPECT_TRUE(GetCounterRecord(program, 0, 1, counter));
    s.counter1 = isDsa(program) ? Bytes(counter.dsa) : Bytes(counter.daq);
    TQlChannelDI di{};
    EXPECT_TRUE(QlGetChannelDI(0, 0, &di));
    s.diRecord = Bytes(di);
    TDiProperty prop;
    EXPECT_TRUE(GetDiProperty(program, 0, 0, prop));
    s.diProperty = isDsa(program) ? Bytes(prop.dsa) : Bytes(prop.daq);
    for (const uint32_t id :
         {QlParam::ScanSize, QlParam::DmaBlockCount, QlParam::ReadTimeout, QlParam::DioOutput}) {
        uint32_t v = 0;
        EXPECT_TRUE(QlGetParam(0, id, &v));
        s.params.push_back(v);
    }
    return s;
}

class BringUpIo : public ::testing::TestWithParam<Program> {
protected:
    Program program() const { return GetParam(); }

    // Loads the library on `config`, opens board 0 and gives it settings of a user's own.
    void open(const std::string& config) {
        sim.writeConfig(config);
        ASSERT_TRUE(LoadBoardLibrary(program()));
        ASSERT_TRUE(QlInitialBoards());
        ASSERT_TRUE(QlOpen(0));
        ASSERT_TRUE(QlAddChannel(0, 3));
        TCounterRecord counter{};
        counter.daq.Kind = counter.dsa.Kind = 2;
        counter.daq.SourceSel = counter.dsa.SourceSel = 5;
        ASSERT_TRUE(AddCounter(program(), 0, 1, counter));
        TDiProperty prop;
        ASSERT_TRUE(GetDiProperty(program(), 0, 0, prop));
        prop.bytes(program())[outputBytes(program()).mask] = 0x42;
        ASSERT_TRUE(SetDiProperty(program(), 0, 0, prop));
        ASSERT_TRUE(QlSetParam(0, QlParam::ScanSize, 333));
        ASSERT_TRUE(QlSetParam(0, QlParam::ReadTimeout, 4321));
        before = ReadSettings(program());
    }

    TBoardContext context(std::function<bool()> stop = [] { return false; }) {
        return ReadBoardContext(program(), 0, TLimitsTable{}, std::move(stop));
    }

    // The largest analog value of one short run of every input: the connectors carry
    // millivolt-sized signals, a calibration reference volts.
    double largestInput() {
        TBoardRun run(program(), 0);
        for (uint32_t ch = 0; ch < 4; ++ch)
            EXPECT_TRUE(QlAddChannel(0, ch));
        QString error;
        const auto data = run.run(10000, 64, error);
        EXPECT_TRUE(data) << error.toStdString();
        if (!data) return 0;
        double largest = 0;
        for (const float v : data->ai)
            largest = std::max(largest, double(std::abs(v)));
        return largest;
    }

    ~BringUpIo() override { UnloadBoardLibrary(); }

    SimulatorEnvironment sim;
    TBoardSettings before;
};

// Each check, passing or failing, leaves the board's settings as it found them.
TEST_P(BringUpIo, ChecksPutBackWhatTheyChange) {
    struct Case {
        const char* what;
        std::string extra;
        TCheck (*check)(const TBoardContext&);
        CheckResult result;
    };
    std::vector<Case> cases{
        {"counter", {}, TestTimebaseCounter, CheckResult::Pass},
        {"counter on the wrong source", "ctr_source_stuck = 10\n", TestTimebaseCounter,
         CheckResult::Fail},
        {"loopback", {}, DoDiLoopback, CheckResult::Pass},
        {"loopback with a line stuck", "di_stuck_low = 0x8000\n", DoDiLoopback, CheckResult::Fail},
    };
    if (isDsa(program())) {
        cases.push_back({"references", {}, CalibrationReferences, CheckResult::Pass});
        cases.push_back({"a reference off", "cal_ref_error_ppm = -20000\n", CalibrationReferences,
                         CheckResult::Fail});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(OneBoard(program(), c.extra));
        const TCheck check = c.check(context());
        EXPECT_EQ(check.result, c.result) << check.detail.toStdString();
        ExpectSame(ReadSettings(program()), before);
        EXPECT_LT(largestInput(), 100) << "inputs on the connectors";
        UnloadBoardLibrary();
    }
}

// Only dynamic-signal boards have calibration modes.
class BringUpCalibration : public BringUpIo {};

// A stop part way through the calibration modes ends the check at once, with the inputs back
// on their connectors.
TEST_P(BringUpCalibration, AStopInsideTheCheckPutsTheInputsBack) {
    open(OneBoard(program()));
    int asked = 0;
    const TCheck check = CalibrationReferences(context([&asked] { return ++asked > 2; }));
    EXPECT_EQ(check.result, CheckResult::Skipped);
    EXPECT_EQ(check.measured, QStringLiteral("2 of 5 modes measured"));
    EXPECT_EQ(check.detail, QStringLiteral("stopped while measuring"));
    EXPECT_LT(largestInput(), 100);
    ExpectSame(ReadSettings(program()), before);
}

INSTANTIATE_TEST_SUITE_P(Programs, BringUpIo, ::testing::Values(Program::Daq, Program::Dsa),
                         [](const auto& info) { return isDsa(info.param) ? "Dsa" : "Daq"; });
INSTANTIATE_TEST_SUITE_P(Dsa, BringUpCalibration, ::testing::Values(Program::Dsa));

} // namespace
