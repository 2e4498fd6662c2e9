#include "simulator/tests/SimTestSupport.h"

#include <bit>
#include <vector>

namespace {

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
        {258, 500},      {262, 0x20003},  {263, 128}, {513, 7},      {514, 0x200002}, {518, 12},
        {519, 0x200001}, {524, 0x100200}, {529, 40},  {530, 60},     {531, 3},        {545, 5},
        {546, 2},        {547, 1},        {1363, 25}, {2561, 20000},
    };
    const std::vector<ParamCase> daqOnly = {{257, 25}, {259, 10}, {266, 2}, {269, 3}, {522, 4}};
    const std::vector<ParamCase> dsaOnly = {
        {260, 256}, {520, 3}, {561, 100},     {562, 0x81000}, {563, 2},
        {567, 5},   {569, 9}, {576, 0x80200}, {1285, 10},     {2563, 42},
    };
    for (const auto* table : {&common, daq() ? &daqOnly : &dsaOnly}) {
        for (const ParamCase& c : *table) {
            ASSERT_TRUE(QlSetParam(0, c.id, c.value)) << "id " << c.id << " error " << lastError();
            if (c.id == 2563) continue; // the event handle is only ever written
            EXPECT_EQ(get(0, c.id), c.value) << "id " << c.id;
            EXPECT_NE(get(1, c.id), c.value) << "another board keeps its own value, id " << c.id;
        }
    }
}

TEST_P(SimParams, FlagsComeBackWithNoiseAboveTheLowByte) {
    const std::vector<uint32_t> flags =
        daq() ? std::vector<uint32_t>{1281, 1286, 1287, 1301, 1297, 1303}
              : std::vector<uint32_t>{1281, 1283, 1286, 1288, 1301, 1536, 1539};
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
    ASSERT_TRUE(QlSetParam(0, 272, bits));
    // Read back as the board's clock makes it: its timebase over a whole divisor.
    const double made = daq() ? 80e6 / 8000 : 26214400.0 / 2621;
    EXPECT_EQ(get(0, 272), std::bit_cast<uint32_t>(float(made)));
    if (daq()) {
        EXPECT_EQ(get(0, 272), 0x461C4000u);
        // The numerator and divisor form answers the same clock.
        ASSERT_TRUE(QlSetParam(0, 259, 10));
        ASSERT_TRUE(QlSetParam(0, 257, 30));
        EXPECT_EQ(get(0, 257), 30u);
        EXPECT_EQ(get(0, 272), std::bit_cast<uint32_t>(3.0f));
    }
    EXPECT_FALSE(QlSetParam(0, 272, std::bit_cast<uint32_t>(-5.0f)));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_FALSE(QlSetParam(0, 272, 0x7FC00000)); // NaN
    EXPECT_EQ(lastError(), QlError::InvalidValue);
}

TEST_P(SimParams, BoardsRefuseWhatTheyCannotTake) {
    struct Refusal {
        uint32_t board, id, value;
        int32_t code;
        bool daqCase, dsaCase;
    };
    const Refusal cases[] = {
        {0, 0x9999, 1, QlError::InvalidParamId, true, true}, // unknown identifier
        {0, 2562, 0, QlError::InvalidParamId, true, true},   // the last error cannot be written
        {0, 1827, 1, QlError::InvalidParamId, true, true},   // group status is read-only
        {0, 1281, 2, QlError::InvalidValue, true, true},     // a flag is 0 or 1
        {0, 258, 0, QlError::InvalidValue, true, true},      // empty scan
        {0, 263, 0, QlError::InvalidValue, true, true},      // no blocks
        {5, 258, 100, QlError::InvalidBoardNo, true, true},  // no such board
        {0, 1536, 1, QlError::InvalidParamId, true,
         false}, // capability reports are read-only here...
        {0, 259, 20, QlError::InvalidValue, true, false}, // the divisor is a power of ten
        {0, 1362, 99, QlError::InvalidChannelNo, true,
         false}, // reset of a counter that does not exist
        {0, 257, 100, QlError::InvalidParamId, false, true}, // ...and this library has no numerator
        {0, 260, 0, QlError::InvalidValue, false, true},     // slave clock divisor 1..256
        {0, 260, 257, QlError::InvalidValue, false, true},
        {0, 1302, 1, QlError::InvalidParamId, false,
         true}, // multiplex is a data-acquisition setting
    };
    for (const Refusal& r : cases) {
        if (daq() ? !r.daqCase : !r.dsaCase) continue;
        EXPECT_FALSE(QlSetParam(r.board, r.id, r.value)) << "id " << r.id << " value " << r.value;
        EXPECT_EQ(lastError(), r.code) << "id " << r.id << " value " << r.value;
    }
    uint32_t v = 0;
    EXPECT_FALSE(QlGetParam(0, 0x9999, &v));
    EXPECT_EQ(lastError(), QlError::InvalidParamId);
    EXPECT_FALSE(QlUpdateParams(0, 32));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_TRUE(QlUpdateParams(0, 8));
}

TEST_P(SimParams, SwitchingOnHardwareTheBoardLacksIsRefused) {
    // Board 1 of the default set has no counter clock outputs.
    ASSERT_TRUE(QlSetParam(0, 1318, 1));
    EXPECT_FALSE(QlSetParam(1, 1318, 1));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_TRUE(QlSetParam(1, 1318, 0));
}

TEST_P(SimParams, DataAcquisitionBoardsReportCounterCapabilities) {
    if (!daq()) GTEST_SKIP() << "these identifiers are sense selects on the other boards";
    // Board 0 has no counter adjustment; board 2 has adjustment and four sub-counters.
    EXPECT_EQ(get(0, 1536), 0u);
    EXPECT_EQ(get(2, 1536), 1u);
    EXPECT_EQ(get(2, 1537), 1u);
    EXPECT_EQ(get(2, 1538), 4u);
}

TEST_P(SimParams, GroupSettingsReachEveryBoardOrNone) {
    ASSERT_TRUE(QlSyncSetMaster(0));
    ASSERT_TRUE(QlSyncAddSlave(1));
    ASSERT_TRUE(QlSyncSetParam(0, 258, 2048));
    EXPECT_EQ(get(0, 258), 2048u);
    EXPECT_EQ(get(1, 258), 2048u);
    EXPECT_NE(get(2, 258), 2048u);

    // Board 1 cannot switch on counter clock outputs, so board 0 must not either.
    EXPECT_FALSE(QlSyncSetParam(0, 1318, 1));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_EQ(get(0, 1318) & 0xFF, 0u);

    EXPECT_FALSE(QlSyncSetParam(1, 258, 10)) << "a slave leads no group";
    EXPECT_EQ(lastError(), QlError::MasterNotExists);
    EXPECT_TRUE(QlSyncUpdateParams(0, 4));
}

QL_BOTH_PROGRAMS(SimParams);
