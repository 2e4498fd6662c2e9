/*
 * Exercises the simulated board devices through the library entries: register regions and ports as
 * little-endian memory, EEPROM words per side, devices addressed by device number, and calibration
 * data that persists only once written to EEPROM. SimDevices runs on the built-in board set, while
 * SimI2c uses kPxiPair so that PXI-only devices can be contrasted with a plain board.
 * QL_BOTH_PROGRAMS runs every test under both the Daq and the Dsa program, and restart() checks
 * what survives a reload.
 */
#include "simulator/tests/SimTestSupport.h"

#include <array>
#include <vector>

namespace {

class SimDevices : public SimLibraryTest {
protected:
    // The EEPROM of a board side: dsa devices 0 and 3, daq device 1 with the side.
    bool readWord(uint32_t board, uint8_t side, uint32_t address, uint32_t& value) {
        return daq() ? QlReadEepromExDaq(board, 1, side, 0, address, &value)
                     : QlReadEepromExDsa(board, side ? 3 : 0, 0, address, &value);
    }
    bool writeWord(uint32_t board, uint8_t side, uint32_t address, uint32_t value) {
        return daq() ? QlWriteEepromExDaq(board, 1, side, 0, address, value)
                     : QlWriteEepromExDsa(board, side ? 3 : 0, 0, address, value);
    }
};

// Board 0 is a plain board in slot 3, board 1 a PXI board in slot 7.
const char* const kPxiPair = R"(
[board]
model = 0x1120
seq_no = 0x51
slot = 3
[board]
model = 0x1120
seq_no = 0x52
slot = 7
pxi = 1
)";

class SimI2c : public SimLibraryTest {
protected:
    SimI2c() : SimLibraryTest(kPxiPair) {}
};

} // namespace

TEST_P(SimDevices, RegistersOfEachRegionAreLittleEndianMemory) {
    ASSERT_TRUE(QlWriteDword(0, 1, 0x40, 0x12345678));
    EXPECT_EQ(QlReadDword(0, 1, 0x40), 0x12345678u);
    // Little-endian: the lowest address holds the lowest byte, 0x78, and offset 3 holds 0x12.
    EXPECT_EQ(QlReadByte(0, 1, 0x40), 0x78);
    EXPECT_EQ(QlReadByte(0, 1, 0x43), 0x12);
    EXPECT_EQ(QlReadDword(0, 2, 0x40), 0u) << "each region is its own";
    EXPECT_EQ(QlReadDword(1, 1, 0x40), 0u) << "each board is its own";
    ASSERT_TRUE(QlWriteByte(0, 1, 0x41, 0xAB));
    // The byte write at 0x41 replaces only the second byte: 0x12345678 becomes 0x1234AB78.
    EXPECT_EQ(QlReadDword(0, 1, 0x40), 0x1234AB78u);
    if (!daq()) {
        EXPECT_TRUE(QlWriteDwordEx(0, 0, 0x10, 0x400));
        EXPECT_EQ(QlReadDwordEx(0, 0, 0x10), 0x400u);
    }

    EXPECT_EQ(QlReadDword(0, 3, 0), 0xFFFFFFFFu) << "no fourth region";
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    // Four bytes from 0xFFFE run past the region end, so the write is refused.
    EXPECT_FALSE(QlWriteDword(0, 0, 0xFFFE, 1)) << "past the end of the region";
    EXPECT_EQ(QlReadDword(7, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(lastError(), QlError::InvalidBoardNo);

    ASSERT_TRUE(QlWritePortWord(0, 0x10, 0xBEEF));
    EXPECT_EQ(QlReadPortByte(0, 0x10), 0xEF);
    EXPECT_EQ(QlReadPortWord(0, 0x10), 0xBEEF);
    EXPECT_TRUE(QlWritePortDword(0, 0x20, 7));
    EXPECT_EQ(QlReadPortDword(0, 0x20), 7u);
    // A dword read at port 0xFE is expected to fail and return all ones, as failed reads do
    // elsewhere.
    EXPECT_EQ(QlReadPortDword(0, 0xFE), 0xFFFFFFFFu);
}

TEST_P(SimDevices, EepromWordsKeepPerSideAndSurviveARestart) {
    uint32_t v = 0;
    ASSERT_TRUE(readWord(0, 0, 72, v));
    EXPECT_EQ(v, 0xFFFFu) << "an erased word";
    // The 0x1BEEF write is truncated to its low 16 bits, as the next read expects.
    ASSERT_TRUE(writeWord(0, 0, 72, 0x1BEEF));
    ASSERT_TRUE(writeWord(0, 1, 72, 0x0102));
    ASSERT_TRUE(readWord(0, 0, 72, v));
    EXPECT_EQ(v, 0xBEEFu) << "words are 16 bits";
    ASSERT_TRUE(readWord(0, 1, 72, v));
    EXPECT_EQ(v, 0x0102u);
    EXPECT_FALSE(writeWord(0, 0, 0x10000, 1));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    if (daq()) {
        EXPECT_FALSE(QlReadEepromExDaq(0, 1, 2, 0, 0, &v)) << "a board has two sides";
    }

    restart();
    ASSERT_TRUE(readWord(0, 0, 72, v));
    EXPECT_EQ(v, 0xBEEFu);
    ASSERT_TRUE(readWord(0, 1, 72, v));
    EXPECT_EQ(v, 0x0102u);
    ASSERT_TRUE(readWord(1, 0, 72, v));
    EXPECT_EQ(v, 0xFFFFu);
}

// Every device of simulator/I2cDevices.md keeps what its width holds; devices a board has
// not fitted do not answer.
TEST_P(SimI2c, DevicesKeepTheirWidthAndAnswerOnlyWhereFitted) {
    // A row describes one write and read-back on one device. writeError Timeout marks a device the
    // board lacks, so no read is checked for it. Any other nonzero error means the write is
    // refused and the value is kept.
    struct Row {
        const char* what;
        uint32_t board;
        uint32_t device, side; // daq: device and side, or chip (side 2); dsa: device code
        uint32_t powerOn;
        uint32_t written;
        int32_t writeError; // 0: accepted
        uint32_t readBack;
    };
    constexpr uint32_t kChip = 2;
    // Read-backs show each device width: 0x1FF keeps 0xFF, and 0x12345 keeps 0x2345. The
    // temperature sensor and the slot ID refuse writes. The slot ID of PXI board 1 reads its
    // configured slot, 7.
    const std::vector<Row> rows =
        daq() ? std::vector<Row>{
                    {"register device, main", 0, 0, 0, 0, 0x12345678, 0, 0x12345678},
                    {"register device, sub", 0, 0, 1, 0, 0xABCDEF01, 0, 0xABCDEF01},
                    {"EEPROM", 0, 1, 0, 0xFFFF, 0x12345678, 0, 0x5678},
                    {"temperature sensor", 0, 5, kChip, 0x1900, 1, QlError::InvalidValue, 0x1900},
                    {"trigger", 0, 6, kChip, 0, 0x1FF, 0, 0xFF},
                    {"calibration DAC", 0, 7, kChip, 0, 0x12345, 0, 0x2345},
                    {"PXI GA select", 0, 9, kChip, 0, 0x301, 0, 0x01},
                }
              : std::vector<Row>{
                    {"main EEPROM", 0, 0, 0, 0xFFFF, 0x12345678, 0, 0x5678},
                    {"PLL", 0, 1, 0, 0, 0x1A5, 0, 0xA5},
                    {"main port control", 0, 2, 0, 0, 0x12345, 0, 0x2345},
                    {"main port control, not on PXI", 1, 2, 0, 0, 1, QlError::Timeout, 0},
                    {"counter module registers", 0, 4, 0, 0, 0x12345678, 0, 0x12345678},
                    {"slot ID", 1, 6, 0, 7, 1, QlError::InvalidValue, 7},
                    {"slot ID, PXI only", 0, 6, 0, 0, 1, QlError::Timeout, 0},
                    {"trigger output", 1, 7, 0, 0, 0x3C3, 0, 0xC3},
                    {"no such device", 0, 9, 0, 0, 1, QlError::Timeout, 0},
                };
    // Daq rows with side kChip go through the chip entries, and all other rows go through the
    // EEPROM entries with their device and side.
    const auto read = [&](const Row& r, uint32_t& v) {
        if (!daq()) return QlReadEepromExDsa(r.board, r.device, 0, 0, &v);
        return r.side == kChip ? QlReadChip(r.board, r.device, 0, &v)
                               : QlReadEepromExDaq(r.board, r.device, uint8_t(r.side), 0, 0, &v);
    };
    const auto write = [&](const Row& r) {
        if (!daq()) return QlWriteEepromExDsa(r.board, r.device, 0, 0, r.written);
        return r.side == kChip
                   ? QlWriteChip(r.board, r.device, 0, r.written)
                   : QlWriteEepromExDaq(r.board, r.device, uint8_t(r.side), 0, 0, r.written);
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const bool fitted = r.writeError != QlError::Timeout;
        uint32_t v = 0;
        EXPECT_EQ(read(r, v), fitted);
        if (fitted) {
            EXPECT_EQ(v, r.powerOn);
        } else {
            EXPECT_EQ(lastError(), QlError::Timeout);
        }
        EXPECT_EQ(write(r), r.writeError == 0);
        if (r.writeError) {
            EXPECT_EQ(lastError(), r.writeError);
        }
        if (fitted) {
            ASSERT_TRUE(read(r, v));
            EXPECT_EQ(v, r.readBack);
        }
    }
    // Register devices start from 0 at every power-on.
    restart();
    // v starts at 1 so that the read visibly stores the expected 0.
    uint32_t v = 1;
    ASSERT_TRUE(daq() ? QlReadEepromExDaq(0, 0, 0, 0, 0, &v) : QlReadEepromExDsa(0, 4, 0, 0, &v));
    EXPECT_EQ(v, 0u);
}

// Channel 2, mode 1 of board 0 is used throughout. Daq compares the Reference field and Dsa the
// Gain field.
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
    // Reloading the EEPROM replaces the working copy, so the unsaved 77 is lost.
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
        // QlUpdateAiDacForTest accepts 0 and refuses 4 on channel 3.
        EXPECT_TRUE(QlUpdateAiDacForTest(0, 3, 0));
        EXPECT_FALSE(QlUpdateAiDacForTest(0, 3, 4));
    } else {
        // A Dsa gain of zero is refused with InvalidValue.
        EXPECT_FALSE(QlSetChannelCalDacDsa(0, 2, 1, dsa::TQlChannelCalDac{0, 0.0f}));
        EXPECT_EQ(lastError(), QlError::InvalidValue);
    }
}

TEST_P(SimDevices, EntriesOfFeaturesNotModelledFailCleanly) {
    // QlSpeakerOn has no simulated device, so it reports NotSupported instead of succeeding
    // silently.
    EXPECT_FALSE(QlSpeakerOn(0));
    EXPECT_EQ(lastError(), QlError::NotSupported);
}

QL_BOTH_PROGRAMS(SimDevices);
QL_BOTH_PROGRAMS(SimI2c);
