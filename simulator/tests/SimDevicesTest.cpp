#include "simulator/tests/SimTestSupport.h"

#include <array>

namespace {

class SimDevices : public SimLibraryTest {
protected:
    bool readWord(uint32_t board, uint32_t device, uint8_t side, uint32_t address,
                  uint32_t& value) {
        return daq() ? QlReadEepromExDaq(board, device, side, 0, address, &value)
                     : QlReadEepromExDsa(board, device + 8 * side, 0, address, &value);
    }
    bool writeWord(uint32_t board, uint32_t device, uint8_t side, uint32_t address,
                   uint32_t value) {
        return daq() ? QlWriteEepromExDaq(board, device, side, 0, address, value)
                     : QlWriteEepromExDsa(board, device + 8 * side, 0, address, value);
    }
};

} // namespace

TEST_P(SimDevices, RegistersOfEachRegionAreLittleEndianMemory) {
    ASSERT_TRUE(QlWriteDword(0, 1, 0x40, 0x12345678));
    EXPECT_EQ(QlReadDword(0, 1, 0x40), 0x12345678u);
    EXPECT_EQ(QlReadByte(0, 1, 0x40), 0x78);
    EXPECT_EQ(QlReadByte(0, 1, 0x43), 0x12);
    EXPECT_EQ(QlReadDword(0, 2, 0x40), 0u) << "each region is its own";
    EXPECT_EQ(QlReadDword(1, 1, 0x40), 0u) << "each board is its own";
    ASSERT_TRUE(QlWriteByte(0, 1, 0x41, 0xAB));
    EXPECT_EQ(QlReadDword(0, 1, 0x40), 0x1234AB78u);
    if (!daq()) {
        EXPECT_TRUE(QlWriteDwordEx(0, 0, 0x10, 0x400));
        EXPECT_EQ(QlReadDwordEx(0, 0, 0x10), 0x400u);
    }

    EXPECT_EQ(QlReadDword(0, 3, 0), 0xFFFFFFFFu) << "no fourth region";
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_FALSE(QlWriteDword(0, 0, 0xFFFE, 1)) << "past the end of the region";
    EXPECT_EQ(QlReadDword(7, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(lastError(), QlError::InvalidBoardNo);

    ASSERT_TRUE(QlWritePortWord(0, 0x10, 0xBEEF));
    EXPECT_EQ(QlReadPortByte(0, 0x10), 0xEF);
    EXPECT_EQ(QlReadPortWord(0, 0x10), 0xBEEF);
    EXPECT_TRUE(QlWritePortDword(0, 0x20, 7));
    EXPECT_EQ(QlReadPortDword(0, 0x20), 7u);
    EXPECT_EQ(QlReadPortDword(0, 0xFE), 0xFFFFFFFFu);
}

TEST_P(SimDevices, EepromWordsKeepPerDeviceAndSurviveARestart) {
    uint32_t v = 0;
    ASSERT_TRUE(readWord(0, 1, 0, 72, v));
    EXPECT_EQ(v, 0xFFFFu) << "an erased word";
    ASSERT_TRUE(writeWord(0, 1, 0, 72, 0x1BEEF));
    ASSERT_TRUE(writeWord(0, 1, 1, 72, 0x0102));
    ASSERT_TRUE(readWord(0, 1, 0, 72, v));
    EXPECT_EQ(v, 0xBEEFu) << "words are 16 bits";
    ASSERT_TRUE(readWord(0, 1, 1, 72, v));
    EXPECT_EQ(v, 0x0102u);
    ASSERT_TRUE(readWord(0, 0, 0, 72, v));
    EXPECT_EQ(v, 0xFFFFu);
    EXPECT_FALSE(writeWord(0, 1, 0, 0x10000, 1));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    if (daq()) {
        ASSERT_TRUE(QlWriteChip(0, 5, 3, 0x55));
        ASSERT_TRUE(QlReadChip(0, 5, 3, &v));
        EXPECT_EQ(v, 0x55u);
        EXPECT_FALSE(QlReadEepromExDaq(0, 1, 2, 0, 0, &v)) << "a board has two sides";
    }

    restart();
    ASSERT_TRUE(readWord(0, 1, 0, 72, v));
    EXPECT_EQ(v, 0xBEEFu);
    ASSERT_TRUE(readWord(0, 1, 1, 72, v));
    EXPECT_EQ(v, 0x0102u);
    ASSERT_TRUE(readWord(1, 1, 0, 72, v));
    EXPECT_EQ(v, 0xFFFFu);
}

TEST_P(SimDevices, CalibrationChangesLastOnlyOnceWritten) {
    // Writes go to a working copy: reading the EEPROM drops them, writing it keeps them.
    auto reference = [&](uint32_t channel) -> float {
        if (daq()) {
            daq::TQlChannelCalDac c{};
            EXPECT_TRUE(QlGetChannelCalDacDaq(0, channel, 1, &c));
            return c.Reference;
        }
        dsa::TQlChannelCalDac c{};
        EXPECT_TRUE(QlGetChannelCalDacDsa(0, channel, 1, &c));
        return c.Gain;
    };
    auto set = [&](uint32_t channel, float value) {
        if (daq()) {
            const daq::TQlChannelCalDac c{uint8_t(value), 1, 2};
            ASSERT_TRUE(QlSetChannelCalDacDaq(0, channel, 1, &c));
        } else {
            ASSERT_TRUE(QlSetChannelCalDacDsa(0, channel, 1, dsa::TQlChannelCalDac{3, value}));
        }
    };
    const float factory = reference(2);
    set(2, 77);
    EXPECT_EQ(reference(2), 77);
    ASSERT_TRUE(QlReadEeprom(0));
    EXPECT_EQ(reference(2), factory);

    set(2, 77);
    restart();
    EXPECT_EQ(reference(2), factory) << "never written";

    set(2, 78);
    ASSERT_TRUE(QlWriteEeprom(0));
    restart();
    EXPECT_EQ(reference(2), 78);

    if (daq()) {
        ASSERT_TRUE(QlSetChannelCalAdj(0, 3, TQlChannelCalAdj{0x1111, 0x2222}));
        ASSERT_TRUE(QlWriteEeprom(0));
        restart();
        TQlChannelCalAdj adj{};
        ASSERT_TRUE(QlGetChannelCalAdj(0, 3, &adj));
        EXPECT_EQ(adj.Gain, 0x1111);
        EXPECT_EQ(adj.Offset, 0x2222);
        EXPECT_TRUE(QlUpdateAiDacForTest(0, 3, 0));
        EXPECT_FALSE(QlUpdateAiDacForTest(0, 3, 4));
    } else {
        EXPECT_FALSE(QlSetChannelCalDacDsa(0, 2, 1, dsa::TQlChannelCalDac{0, 0.0f}));
        EXPECT_EQ(lastError(), QlError::InvalidValue);
    }
}

TEST_P(SimDevices, EntriesOfFeaturesNotModelledFailCleanly) {
    EXPECT_FALSE(QlOpenCAN(0));
    EXPECT_EQ(lastError(), QlError::NotSupported);
    EXPECT_EQ(QlReadRS485(0, nullptr, 0), -1);
    EXPECT_EQ(lastError(), QlError::NotSupported);
}

QL_BOTH_PROGRAMS(SimDevices);
