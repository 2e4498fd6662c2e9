/*
 * Tests the parameters of the simulated boards: single-board QlSetParam and QlGetParam, group
 * QlSyncSetParam, and the ranges and bits each register takes. It also checks which identifiers,
 * values and boards each program refuses, and with what error. Tests branch on daq() where the two
 * libraries differ, and QL_BOTH_PROGRAMS runs them for both programs. SimParams wraps the read so
 * that a failed QlGetParam fails the test and returns 0. Settings live in a state folder that
 * survives enumeration and a library reload until it is removed.
 */
#include "simulator/tests/SimTestSupport.h"

#include <bit>
#include <filesystem>
#include <vector>

namespace {

// The bit just above TriggerLevelDacs, a selector that QlUpdateParams refuses.
constexpr uint32_t kUnknownSelector = QlUpdate::TriggerLevelDacs << 1;

struct ParamCase {
    uint32_t id;
    uint32_t value;
};

class SimParams : public SimLibraryTest {
protected:
    // Reports a failed read as a test failure and returns 0 in that case, so the caller goes on.
    uint32_t get(uint32_t board, uint32_t id) {
        uint32_t v = 0;
        EXPECT_TRUE(QlGetParam(board, id, &v)) << "id " << id << " error " << lastError();
        return v;
    }
};

} // namespace

TEST_P(SimParams, ValuesRoundTrip) {
    const std::vector<ParamCase> common = {
        {QlParam::ScanSize, 500},         {QlParam::ExtTriggerWord, 0x20003},
        {QlParam::DmaBlockCount, 128},    {QlParam::ClkOut0Divisor, 7},
        {QlParam::ClkOut0Mode, 0x200002}, {QlParam::ClkOut1Divisor, 12},
        {QlParam::ClkOut1Mode, 0x200001}, {QlParam::ExtClockMode, 0x100200},
        {QlParam::CtrClkOut0High, 40},    {QlParam::CtrClkOut0Low, 60},
        {QlParam::CtrClkOut0Flags, 3},    {QlParam::CtrClkOut1High, 5},
        {QlParam::CtrClkOut1Low, 2},      {QlParam::CtrClkOut1Flags, 1},
        {QlParam::CanPollingTime, 25},    {QlParam::ReadTimeout, 20000},
    };
    const std::vector<ParamCase> daqOnly = {{QlParam::SampleRateNumerator, 25},
                                            {QlParam::SampleRateDivisor, 10},
                                            {QlParam::SenseGain0, 2},
                                            {QlParam::SenseGain3, 3},
                                            {QlParam::ExtClockDivisor, 4}};
    const std::vector<ParamCase> dsaOnly = {
        {QlParam::SlaveClockDivisor, 256}, {QlParam::ClkOut1Multiplier, 3},
        {QlParam::DivSigDivisor(0), 100},  {QlParam::DivSigMode(0), 0x81000},
        {QlParam::DivSigMultiplier(0), 2}, {QlParam::DivSigDivisor(2), 5},
        {QlParam::DivSigMultiplier(2), 5}, {QlParam::AdcSyncMode, 0x80200},
        {QlParam::AiSkipBlockCount, 10},   {QlParam::EventHandle, 42},
    };
    // The shared table comes first, then the table for the program under test.
    for (const auto* table : {&common, daq() ? &daqOnly : &dsaOnly}) {
        for (const ParamCase& c : *table) {
            ASSERT_TRUE(QlSetParam(0, c.id, c.value)) << "id " << c.id << " error " << lastError();
            if (c.id == QlParam::EventHandle) continue; // the event handle is only ever written
            EXPECT_EQ(get(0, c.id), c.value) << "id " << c.id;
            // Board 1 was never set, so a match here would mean the boards share one store.
            EXPECT_NE(get(1, c.id), c.value) << "another board keeps its own value, id " << c.id;
        }
    }
}

TEST_P(SimParams, FlagsComeBackWithNoiseAboveTheLowByte) {
    const std::vector<uint32_t> flags =
        daq() ? std::vector<uint32_t>{QlParam::ExtTriggerEnable, QlParam::ClkOut0Enable,
                                      QlParam::ClkOut1Enable,    QlParam::DioOutput,
                                      QlParam::SenseExtGnd0,     QlParam::ActAsMaster}
              : std::vector<uint32_t>{QlParam::ExtTriggerEnable, QlParam::PackedDataMode,
                                      QlParam::ClkOut0Enable,    QlParam::ClkOut1UseInternal,
                                      QlParam::DioOutput,        QlParam::SenseSelect1,
                                      QlParam::SenseSelect4};
    for (uint32_t id : flags) {
        // Both 1 and 0 are written, so the noise check covers a cleared flag too.
        for (uint32_t value : {1u, 0u}) {
            ASSERT_TRUE(QlSetParam(0, id, value)) << id;
            const uint32_t read = get(0, id);
            // Only the low byte holds the flag, so readers mask with 0xFF, as later tests do.
            EXPECT_EQ(read & 0xFF, value) << id;
            EXPECT_NE(read >> 8, 0u) << "upper bytes hold noise, id " << id;
        }
    }
}

TEST_P(SimParams, SampleRateTravelsAsFloatBits) {
    const uint32_t bits = std::bit_cast<uint32_t>(10000.0f);
    ASSERT_EQ(bits, 0x461C4000u);
    ASSERT_TRUE(QlSetParam(0, QlParam::SampleRateFloat, bits));
    // Read back as the board's clock makes it: its timebase over a whole divisor.
    const double made = daq() ? 80e6 / 8000 : 26214400.0 / 2621;
    EXPECT_EQ(get(0, QlParam::SampleRateFloat), std::bit_cast<uint32_t>(float(made)));
    if (daq()) {
        EXPECT_EQ(get(0, QlParam::SampleRateFloat), 0x461C4000u);
        // The numerator and divisor form answers the same clock.
        ASSERT_TRUE(QlSetParam(0, QlParam::SampleRateDivisor, 10));
        // The divisor is set first; the rate then reads back as numerator over divisor, 30 / 10 =
        // 3.
        ASSERT_TRUE(QlSetParam(0, QlParam::SampleRateNumerator, 30));
        EXPECT_EQ(get(0, QlParam::SampleRateNumerator), 30u);
        EXPECT_EQ(get(0, QlParam::SampleRateFloat), std::bit_cast<uint32_t>(3.0f));
    }
    EXPECT_FALSE(QlSetParam(0, QlParam::SampleRateFloat, std::bit_cast<uint32_t>(-5.0f)));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_FALSE(QlSetParam(0, QlParam::SampleRateFloat, 0x7FC00000)); // NaN
    EXPECT_EQ(lastError(), QlError::InvalidValue);
}

TEST_P(SimParams, BoardsRefuseWhatTheyCannotTake) {
    struct Refusal {
        uint32_t board, id, value;
        int32_t code;
        bool daqCase, dsaCase;
    };
    const Refusal cases[] = {
        {0, kUnknownParam, 1, QlError::InvalidParamId, true, true}, // unknown identifier
        {0, QlParam::LastError, 0, QlError::InvalidParamId, true,
         true}, // the last error cannot be written
        {0, QlParam::GroupStatus, 1, QlError::InvalidParamId, true,
         true}, // group status is read-only
        {0, QlParam::ExtTriggerEnable, 2, QlError::InvalidValue, true, true}, // a flag is 0 or 1
        {0, QlParam::ScanSize, 0, QlError::InvalidValue, true, true},         // empty scan
        {0, QlParam::DmaBlockCount, 0, QlError::InvalidValue, true, true},    // no blocks
        {5, QlParam::ScanSize, 100, QlError::InvalidBoardNo, true, true},     // no such board
        {0, QlParam::SupportCounterAdjust, 1, QlError::InvalidParamId, true,
         false}, // capability reports are read-only here...
        {0, QlParam::SampleRateDivisor, 20, QlError::InvalidValue, true,
         false}, // the divisor is a power of ten
        {0, QlParam::ResetCounter, 99, QlError::InvalidChannelNo, true,
         false}, // reset of a counter that does not exist
        {0, QlParam::SampleRateNumerator, 100, QlError::InvalidParamId, false,
         true}, // ...and this library has no numerator
        {0, QlParam::SlaveClockDivisor, 0, QlError::InvalidValue, false,
         true}, // slave clock divisor 1..256
        {0, QlParam::SlaveClockDivisor, 257, QlError::InvalidValue, false, true},
        {0, QlParam::MultiplexMode, 1, QlError::InvalidParamId, false,
         true}, // multiplex is a data-acquisition setting
    };
    for (const Refusal& r : cases) {
        // daqCase and dsaCase say for which program a refusal applies.
        if (daq() ? !r.daqCase : !r.dsaCase) continue;
        EXPECT_FALSE(QlSetParam(r.board, r.id, r.value)) << "id " << r.id << " value " << r.value;
        EXPECT_EQ(lastError(), r.code) << "id " << r.id << " value " << r.value;
    }
    uint32_t v = 0;
    EXPECT_FALSE(QlGetParam(0, kUnknownParam, &v));
    EXPECT_EQ(lastError(), QlError::InvalidParamId);
    EXPECT_FALSE(QlUpdateParams(0, kUnknownSelector));
    // An unknown selector is refused with InvalidValue, not with InvalidParamId as an unknown
    // parameter is.
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_TRUE(QlUpdateParams(0, QlUpdate::AiChannelProps));
}

TEST_P(SimParams, SwitchingOnHardwareTheBoardLacksIsRefused) {
    // Board 1 of the default set has no counter clock outputs.
    ASSERT_TRUE(QlSetParam(0, QlParam::CtrClkOut0Enable, 1));
    EXPECT_FALSE(QlSetParam(1, QlParam::CtrClkOut0Enable, 1));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    // Switching off the output that board 1 lacks is still taken.
    EXPECT_TRUE(QlSetParam(1, QlParam::CtrClkOut0Enable, 0));
}

TEST_P(SimParams, DataAcquisitionBoardsReportCounterCapabilities) {
    if (!daq()) GTEST_SKIP() << "these identifiers are sense selects on the other boards";
    // Board 0 has no counter adjustment; board 2 has adjustment and four sub-counters.
    EXPECT_EQ(get(0, QlParam::SupportCounterAdjust), 0u);
    EXPECT_EQ(get(2, QlParam::SupportCounterAdjust), 1u);
    EXPECT_EQ(get(2, QlParam::SupportSubCounter), 1u);
    EXPECT_EQ(get(2, QlParam::SubCounterChannelCount), 4u);
}

TEST_P(SimParams, GroupSettingsReachEveryBoardOrNone) {
    ASSERT_TRUE(QlSyncSetMaster(0));
    ASSERT_TRUE(QlSyncAddSlave(1));
    ASSERT_TRUE(QlSyncSetParam(0, QlParam::ScanSize, 2048));
    EXPECT_EQ(get(0, QlParam::ScanSize), 2048u);
    EXPECT_EQ(get(1, QlParam::ScanSize), 2048u);
    // Board 2 is outside the group and keeps its own value.
    EXPECT_NE(get(2, QlParam::ScanSize), 2048u);

    // Board 1 cannot switch on counter clock outputs, so board 0 must not either.
    EXPECT_FALSE(QlSyncSetParam(0, QlParam::CtrClkOut0Enable, 1));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    // The refused setting left board 0 off as well; the mask drops the noise that flags carry
    // above the low byte.
    EXPECT_EQ(get(0, QlParam::CtrClkOut0Enable) & 0xFF, 0u);

    EXPECT_FALSE(QlSyncSetParam(1, QlParam::ScanSize, 10)) << "a slave leads no group";
    EXPECT_EQ(lastError(), QlError::MasterNotExists);
    EXPECT_TRUE(QlSyncUpdateParams(0, QlUpdate::Counters));
}

QL_BOTH_PROGRAMS(SimParams);

// The ranges and bits of simulator/Parameters.md: each end is taken, one past it and a bit the
// register lacks are refused with 772 and leave the value as it was.
TEST_P(SimParams, ClockRegistersTakeTheirDocumentedRanges) {
    struct Register {
        uint32_t id;
        uint32_t min, max; // a range, or
        uint32_t bits;     // the bits the register has (0: a range)
    };
    using namespace QlParam;
    const std::vector<Register> daqRegisters = {
        {ClkOut0Divisor, 1, 16777217, 0},
        {ClkOut1Divisor, 1, 65537, 0},
        {ExtClockDivisor, 1, 268435456, 0},
        {SenseGain0, 0, 3, 0},
        {SenseGain3, 0, 3, 0},
        {ClkOut0Mode, 0, 0, 0x281103},
        {ClkOut1Mode, 0, 0, 0x281103},
        {ExtClockMode, 0, 0, 0xFF70F1F},
        {ExtTriggerWord, 0, 0, 0x120117},
    };
    const std::vector<Register> dsaRegisters = {
        {SlaveClockDivisor, 1, 256, 0},    {ClkOut0Divisor, 1, 6777216, 0},
        {ClkOut1Divisor, 1, 6777216, 0},   {ClkOut1Multiplier, 1, 5, 0},
        {DivSigDivisor(0), 1, 6777216, 0}, {DivSigDivisor(2), 1, 6777216, 0},
        {DivSigMultiplier(1), 1, 5, 0},    {ClkOut0Mode, 0, 0, 0x28F09F},
        {ClkOut1Mode, 0, 0, 0x28F09F},     {DivSigMode(0), 0, 0, 0x8F090},
        {DivSigMode(2), 0, 0, 0x8F090},    {ExtClockMode, 0, 0, 0x18F710},
        {AdcSyncMode, 0, 0, 0x80700},      {ExtTriggerWord, 0, 0, 0xF01AF713},
    };
    // Besides refusing the value, the register must keep what it held before.
    const auto refused = [this](uint32_t id, uint32_t value) {
        const uint32_t before = get(0, id);
        EXPECT_FALSE(QlSetParam(0, id, value)) << "id " << id << " value " << value;
        EXPECT_EQ(lastError(), QlError::InvalidValue) << "id " << id;
        EXPECT_EQ(get(0, id), before) << "id " << id;
    };
    for (const Register& r : daq() ? daqRegisters : dsaRegisters) {
        if (r.bits) {
            EXPECT_TRUE(QlSetParam(0, r.id, r.bits)) << "id " << r.id;
            // Walks all 32 single bits after all the register's bits were taken at once; bit
            // becomes 0 after bit 31, which ends the loop.
            for (uint32_t bit = 1; bit; bit <<= 1)
                if (!(r.bits & bit)) refused(r.id, bit);
            continue;
        }
        for (uint32_t v : {r.min, r.max})
            EXPECT_TRUE(QlSetParam(0, r.id, v)) << "id " << r.id << " value " << v;
        refused(r.id, r.max + 1);
        // min − 1 is tried only above 0, since 0 − 1 would wrap to 0xFFFFFFFF.
        if (r.min > 0) refused(r.id, r.min - 1);
    }
}

// What a board was given stays through re-enumeration and a reload of the library; only a
// power cut (the state file removed) brings back the power-on values.
TEST_P(SimParams, BoardsKeepTheirSettingsUntilPoweredOff) {
    using namespace QlParam;
    const std::vector<ParamCase> settings = {
        {ClkOut0Divisor, 40},
        {ClkOut0Enable, 1},
        {ExtTriggerWord, daq() ? 0x20003u : 0x1A0003u},
        {daq() ? ExtClockDivisor : DivSigDivisor(1), 25},
        {ScanSize, 700},
    };
    for (const ParamCase& c : settings)
        ASSERT_TRUE(QlSetParam(0, c.id, c.value)) << c.id;
    const auto rate = std::bit_cast<uint32_t>(250.0f);
    ASSERT_TRUE(QlSetParam(1, SampleRateFloat, rate));
    // The rate is read back rather than compared with 250, since the board rounds it to its own
    // clock.
    const uint32_t rateMade = get(1, SampleRateFloat);

    // Run after each event that must not reset the boards: a second enumeration and a library
    // reload.
    const auto kept = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const ParamCase& c : settings)
            EXPECT_EQ(get(0, c.id) & (c.id == ClkOut0Enable ? 0xFF : ~0u), c.value) << c.id;
        EXPECT_EQ(get(1, SampleRateFloat), rateMade);
        // Board 1's ClkOut0Divisor was never set and stays at its power-on 1.
        EXPECT_EQ(get(1, ClkOut0Divisor), 1u) << "another board keeps its own";
    };
    ASSERT_TRUE(QlInitialBoards());
    kept("enumerated again");
    restart();
    kept("library reloaded");

    // With the library unloaded and the state folder gone, the boards come back with power-on
    // values: divisor 1 and scan size 1000.
    UnloadBoardLibrary();
    std::filesystem::remove_all(sim_.stateFolder());
    ASSERT_TRUE(LoadBoardLibrary(program()));
    ASSERT_TRUE(QlInitialBoards());
    EXPECT_EQ(get(0, ClkOut0Divisor), 1u);
    EXPECT_EQ(get(0, ScanSize), 1000u);
}

namespace {

// One board with 24-bit resolution and two AI channels.
const char* const kWideBoard = R"(
[board]
model = 0x1424
resolution = 24
ai = 2
)";

class SimPackedMode : public SimLibraryTest {
protected:
    SimPackedMode() : SimLibraryTest(kWideBoard) {}
};

} // namespace

// The packed-mode switch decides how a dynamic-signal board's samples travel: the property
// byte and the factor follow it (simulator/Parameters.md).
TEST_P(SimPackedMode, PackedModeSwitchesTheSampleWidth) {
    if (daq()) GTEST_SKIP() << "dynamic-signal boards only";
    const auto packedByte = [] {
        dsa::TQlChannelProp prop{};
        EXPECT_TRUE(QlGetChannelPropDsa(0, 1, &prop));
        return prop.Packed;
    };
    // The factor of the 24-bit channel while unpacked, the base the packed factor is compared
    // with.
    const float wide = QlGetChannelFactor(0, 1);
    EXPECT_EQ(packedByte(), 0);
    ASSERT_TRUE(QlSetParam(0, QlParam::PackedDataMode, 1));
    EXPECT_EQ(packedByte(), 1);
    // 24-bit samples become 16-bit ones: each count is worth 2^8 times as much.
    EXPECT_FLOAT_EQ(QlGetChannelFactor(0, 1), wide * 256.0f);
    ASSERT_TRUE(QlSetParam(0, QlParam::PackedDataMode, 0));
    // Switching back restores the unpacked factor exactly.
    EXPECT_FLOAT_EQ(QlGetChannelFactor(0, 1), wide);
}

QL_BOTH_PROGRAMS(SimPackedMode);

// The external clock input (1 MHz, simulator/Parameters.md) divided by the external clock
// divisor makes the rate in use while it is enabled as the source.
TEST_P(SimParams, TheExternalClockInputSetsTheRateInUse) {
    if (!daq()) GTEST_SKIP() << "data-acquisition boards only";
    using namespace QlParam;
    ASSERT_TRUE(QlSetParam(0, SampleRateFloat, std::bit_cast<uint32_t>(1000.0f)));
    ASSERT_TRUE(QlSetParam(0, ExtClockDivisor, 8));
    ASSERT_TRUE(QlSetParam(0, ExtClockMode, 0x110000));
    EXPECT_EQ(std::bit_cast<float>(get(0, SampleRateFloat)), 1000.0f) << "not enabled yet";
    ASSERT_TRUE(QlSetParam(0, ExtClockEnable, 1));
    // 1 MHz over the divisor 8 gives 125000 Hz, in place of the 1000 Hz set.
    EXPECT_EQ(std::bit_cast<float>(get(0, SampleRateFloat)), 125000.0f);
    // The enable stays on; the mode alone decides whether the divided input is used.
    ASSERT_TRUE(QlSetParam(0, ExtClockMode, 0x130000));
    EXPECT_EQ(std::bit_cast<float>(get(0, SampleRateFloat)), 1000.0f) << "another source";
}
