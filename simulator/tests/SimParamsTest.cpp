#include "simulator/tests/SimTestSupport.h"

#include <bit>
#include <vector>

namespace {

constexpr uint32_t kUnknownSelector = QlUpdate::TriggerLevelDacs << 1;

struct ParamCase {
    uint32_t id;
    uint32_t value;
};

class SimParams : public SimLibraryTest {
protected:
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
    for (const auto* table : {&common, daq() ? &daqOnly : &dsaOnly}) {
        for (const ParamCase& c : *table) {
            ASSERT_TRUE(QlSetParam(0, c.id, c.value)) << "id " << c.id << " error " << lastError();
            if (c.id == QlParam::EventHandle) continue; // the event handle is only ever written
            EXPECT_EQ(get(0, c.id), c.value) << "id " << c.id;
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
        for (uint32_t value : {1u, 0u}) {
            ASSERT_TRUE(QlSetParam(0, id, value)) << id;
            const uint32_t read = get(0, id);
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
        if (daq() ? !r.daqCase : !r.dsaCase) continue;
        EXPECT_FALSE(QlSetParam(r.board, r.id, r.value)) << "id " << r.id << " value " << r.value;
        EXPECT_EQ(lastError(), r.code) << "id " << r.id << " value " << r.value;
    }
    uint32_t v = 0;
    EXPECT_FALSE(QlGetParam(0, kUnknownParam, &v));
    EXPECT_EQ(lastError(), QlError::InvalidParamId);
    EXPECT_FALSE(QlUpdateParams(0, kUnknownSelector));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_TRUE(QlUpdateParams(0, QlUpdate::AiChannelProps));
}

TEST_P(SimParams, SwitchingOnHardwareTheBoardLacksIsRefused) {
    // Board 1 of the default set has no counter clock outputs.
    ASSERT_TRUE(QlSetParam(0, QlParam::CtrClkOut0Enable, 1));
    EXPECT_FALSE(QlSetParam(1, QlParam::CtrClkOut0Enable, 1));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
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
    EXPECT_NE(get(2, QlParam::ScanSize), 2048u);

    // Board 1 cannot switch on counter clock outputs, so board 0 must not either.
    EXPECT_FALSE(QlSyncSetParam(0, QlParam::CtrClkOut0Enable, 1));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_EQ(get(0, QlParam::CtrClkOut0Enable) & 0xFF, 0u);

    EXPECT_FALSE(QlSyncSetParam(1, QlParam::ScanSize, 10)) << "a slave leads no group";
    EXPECT_EQ(lastError(), QlError::MasterNotExists);
    EXPECT_TRUE(QlSyncUpdateParams(0, QlUpdate::Counters));
}

QL_BOTH_PROGRAMS(SimParams);
