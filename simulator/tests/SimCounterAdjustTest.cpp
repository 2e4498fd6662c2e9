// The counter-adjustment blocks and trigger-level records, as simulator/CounterAdjustment.md
// gives them.

#include "simulator/tests/SimTestSupport.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Board numbers of the built-in sets.
constexpr uint32_t kDaqPlain = 0, kDaqMain = 1, kDaqExp = 2;
// Board numbers in the Dsa built-in set. kDsaBoth carries both the main and expansion blocks, so
// it serves as main and expansion board alike.
constexpr uint32_t kDsaVariant = 0, kDsaOlder = 1, kDsaBoth = 2, kDsaBit15 = 3;

class SimCounterAdjust : public SimLibraryTest {
protected:
    // The Daq set splits the main and expansion circuits across two boards, while the Dsa set has
    // one board with both.
    uint32_t mainBoard() const { return daq() ? kDaqMain : kDsaBoth; }
    uint32_t expBoard() const { return daq() ? kDaqExp : kDsaBoth; }
    // Reads a raw 16-bit EEPROM word. Daq uses device 1 with the side flag, and Dsa uses device 3
    // for the expansion side and 0 for the main side. On a failed read the test is marked failed
    // and 0 is returned.
    uint32_t word(uint32_t board, bool expansion, uint32_t address) {
        uint32_t v = 0;
        const bool ok = daq() ? QlReadEepromExDaq(board, 1, expansion, 0, address, &v)
                              : QlReadEepromExDsa(board, expansion ? 3 : 0, 0, address, &v);
        EXPECT_TRUE(ok);
        return v;
    }
};

// Mirrors the expected level-to-DAC conversion. The level in millivolts is scaled over the min to
// max span onto 0..4095, then multiplied by gain/1000, shifted by offset and clamped. For example,
// 1500 mV over -35..60 V gives round(36500*4095/95000)=1573, and with gain 1000 and offset 15 the
// result is 1588.
uint16_t dacCode(double level, double minV, double maxV, uint16_t offset, uint16_t gain) {
    const double code = std::round((level - 1000 * minV) * 4095 / (1000 * (maxV - minV)));
    return uint16_t(std::clamp(std::round(code * gain / 1000) + offset, 0.0, 4095.0));
}

} // namespace

// Words are 16 bits at byte addresses, so a word address advances by 2 per field.
TEST_P(SimCounterAdjust, BlocksShipWithDefaultsAtTheMappedAddresses) {
    TQlBoardCntAdjCalData main{};
    ASSERT_TRUE(QlReadEepromForCntAdj(mainBoard(), &main));
    EXPECT_EQ(main.MinInputVlotage, -35);
    EXPECT_EQ(main.MaxInputVlotage, 60);
    EXPECT_EQ(main.BandWidth, 5000);
    EXPECT_EQ(main.DacGainOffset[1][3][3], 1000);
    // -35 in 16-bit two's complement is 0xFFDD.
    EXPECT_EQ(word(mainBoard(), false, 0x800), 0xFFDDu);
    EXPECT_EQ(word(mainBoard(), false, 0x80A), 5000u);
    EXPECT_EQ(word(mainBoard(), false, 0x80C), 0xFFFFu) << "the gap after the header";
    EXPECT_EQ(word(mainBoard(), false, 0x810), 15u);
    // 0x84E is 31 words past 0x810, which is the flat index of [1][3][3] with four-by-four inner
    // rows.
    EXPECT_EQ(word(mainBoard(), false, 0x84E), 1000u);

    TQlBoardExpCntAdjCalData exp{};
    ASSERT_TRUE(QlReadEepromForExpCntAdj(expBoard(), &exp));
    EXPECT_EQ(exp.TriggerLevelMax, 40);
    EXPECT_EQ(exp.DacGainOffset[7][3][2], 15);
    EXPECT_EQ(word(expBoard(), true, 0x90), 15u);
    // 0x18E is 127 words past 0x90, which is [7][3][3] of the expansion array in the same layout.
    EXPECT_EQ(word(expBoard(), true, 0x18E), 1000u);
}

// On Daq the plain board lacks the circuit, and on Dsa the older board does. Channel group 2 is
// out of range even on a supported board, so that case reports InvalidValue rather than
// NotSupported.
TEST_P(SimCounterAdjust, BoardsWithoutTheCircuitAnswerNotSupported) {
    const uint32_t plain = daq() ? kDaqPlain : kDsaOlder;
    TQlBoardCntAdjCalData main{};
    TQlBoardExpCntAdjCalData exp{};
    TQlBoardAdjChannelProp adj{};
    EXPECT_FALSE(QlReadEepromForCntAdj(plain, &main));
    EXPECT_EQ(lastError(), QlError::NotSupported);
    EXPECT_FALSE(QlWriteEepromForCntAdj(plain, main));
    EXPECT_EQ(lastError(), QlError::NotSupported);
    EXPECT_FALSE(QlReadEepromForExpCntAdj(plain, &exp));
    EXPECT_FALSE(QlGetAdjChannelProp(plain, 0, &adj));
    EXPECT_EQ(lastError(), QlError::NotSupported);
    EXPECT_FALSE(QlGetAdjChannelProp(mainBoard(), 2, &adj));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    if (daq()) {
        EXPECT_FALSE(QlReadEepromForCntAdj(kDaqExp, &main)) << "no main-board circuit";
    }
}

// The block write and a raw word write must both reach the stored EEPROM, and restart must reload
// them. -12 therefore reads back as 0xFFF4, and the raw 77 at 0x18E reappears as
// DacGainOffset[7][3][3].
TEST_P(SimCounterAdjust, BlockWritesAreTheDirectWordsAndSurviveARestart) {
    TQlBoardCntAdjCalData main{};
    ASSERT_TRUE(QlReadEepromForCntAdj(mainBoard(), &main));
    main.MinInputVlotage = -12;
    main.DacGainOffset[0][0][0] = 0x1234;
    ASSERT_TRUE(QlWriteEepromForCntAdj(mainBoard(), main));
    EXPECT_EQ(word(mainBoard(), false, 0x800), 0xFFF4u);
    EXPECT_EQ(word(mainBoard(), false, 0x810), 0x1234u);

    const bool written = daq() ? QlWriteEepromExDaq(expBoard(), 1, 1, 0, 0x18E, 77)
                               : QlWriteEepromExDsa(expBoard(), 3, 0, 0x18E, 77);
    ASSERT_TRUE(written);
    restart();
    TQlBoardExpCntAdjCalData exp{};
    ASSERT_TRUE(QlReadEepromForExpCntAdj(expBoard(), &exp));
    EXPECT_EQ(exp.DacGainOffset[7][3][3], 77);
    ASSERT_TRUE(QlReadEepromForCntAdj(mainBoard(), &main));
    EXPECT_EQ(main.MinInputVlotage, -12);
}

// Group 1 covers the expansion module pins. The table spot-checks which pins support adjustment
// and AC/DC switching.
TEST_P(SimCounterAdjust, SetKeepsSupportedPinsAndDerivesTheirDacs) {
    const uint32_t board = expBoard();
    TQlBoardAdjChannelProp p{};
    ASSERT_TRUE(QlGetAdjChannelProp(board, 1, &p));
    // Pin table of the expansion module.
    const struct {
        uint32_t pin;
        bool adj, acDc;
    } table[] = {{0, false, false}, {7, false, false},  {8, true, false}, {9, true, true},
                 {11, true, true},  {32, false, false}, {33, true, true}, {39, true, true}};
    for (const auto& row : table) {
        EXPECT_EQ(p.SupportAdj[row.pin] != 0, row.adj) << row.pin;
        EXPECT_EQ(p.SupportAcDc[row.pin] != 0, row.acDc) << row.pin;
    }
    EXPECT_EQ(p.AdjTrgLevel[9].High, 2000);
    EXPECT_EQ(p.AdjTrgLevel[9].Low, 800);

    // Every one of the 40 pins receives identical settings, including a DAC pair of {1,1}. The
    // read-back then shows which parts a pin keeps: unsupported pins stay zero, AC coupling sticks
    // only where switchable, and DAC values are recomputed from the levels rather than taken as
    // written.
    for (uint32_t pin = 0; pin < 40; ++pin) {
        p.AdjAcCoupling[pin] = 1;
        p.AdjTrgLevel[pin] = {1500, -700};
        p.AdjDacVal[pin] = {1, 1};
    }
    ASSERT_TRUE(QlSetAdjChannelPropByRef(board, 1, &p));
    restart();
    TQlBoardAdjChannelProp q{};
    ASSERT_TRUE(QlGetAdjChannelProp(board, 1, &q));
    EXPECT_EQ(q.AdjAcCoupling[8], 0) << "no AC/DC switch on this pin";
    EXPECT_EQ(q.AdjAcCoupling[9], 1);
    EXPECT_EQ(q.AdjTrgLevel[0].High, 0) << "an unsupported pin takes nothing";
    EXPECT_EQ(q.AdjDacVal[0].High, 0);
    EXPECT_EQ(q.AdjTrgLevel[9].Low, -700);
    // Pin 9 is entry 1 of group 0: 15, 1000, 15, 1000.
    EXPECT_EQ(q.AdjDacVal[9].High, dacCode(1500, -35, 60, 15, 1000));
    // For -700 mV: round(34300*4095/95000)=1479, plus the offset 15, gives 1494.
    EXPECT_EQ(q.AdjDacVal[9].Low, dacCode(-700, -35, 60, 15, 1000));

    TQlBoardExpCntAdjCalData block{};
    ASSERT_TRUE(QlReadEepromForExpCntAdj(board, &block));
    block.DacGainOffset[0][1][0] = 100; // offset of the high DAC of pin 9
    block.DacGainOffset[0][1][1] = 500; // its gain
    ASSERT_TRUE(QlWriteEepromForExpCntAdj(board, block));
    ASSERT_TRUE(QlSetAdjChannelProp(board, 1, q));
    ASSERT_TRUE(QlGetAdjChannelProp(board, 1, &q));
    // With gain 500 and offset 100, the code becomes round(1573*500/1000)=787 plus 100, which is
    // 887.
    EXPECT_EQ(q.AdjDacVal[9].High, dacCode(1500, -35, 60, 100, 500));
}

// Each case changes one pin from a valid snapshot. The cases put the high level below the low
// level, 61000 mV above the 60 V maximum, and -36000 mV below the -35 V minimum.
TEST_P(SimCounterAdjust, SetRefusesLevelsTheBlockCannotConvert) {
    const uint32_t board = mainBoard();
    TQlBoardAdjChannelProp p{}, before{};
    ASSERT_TRUE(QlGetAdjChannelProp(board, 0, &before));
    const uint32_t pin = daq() ? 9 : 0;
    const struct {
        int32_t high, low;
        int32_t error;
    } cases[] = {{1000, 2000, QlError::InvalidValue},
                 {61000, 0, QlError::InvalidValue},
                 {0, -36000, QlError::InvalidValue}};
    for (const auto& c : cases) {
        p = before;
        p.AdjTrgLevel[pin] = {c.high, c.low};
        EXPECT_FALSE(QlSetAdjChannelProp(board, 0, p)) << c.high << "/" << c.low;
        EXPECT_EQ(lastError(), c.error);
    }
    // Writing an all-zero block makes even the previously valid snapshot unconvertible. The memcmp
    // then shows that a refused set leaves no partial change behind.
    TQlBoardCntAdjCalData cleared{};
    ASSERT_TRUE(QlWriteEepromForCntAdj(board, cleared));
    EXPECT_FALSE(QlSetAdjChannelProp(board, 0, before));
    EXPECT_EQ(lastError(), QlError::CannotUpdateCalInfo);
    ASSERT_TRUE(QlGetAdjChannelProp(board, 0, &p));
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << "nothing changed";
}

QL_BOTH_PROGRAMS(SimCounterAdjust);

// Each Dsa board exposes a fixed count of calibration modes. The index count-1 is accepted and
// count is refused, both for the calibration DAC and for QlSetCalMode, which also accepts -1. Only
// the variant board has bit 0x40 set in dword 0 of region 1.
TEST(SimCalModes, DynamicSignalBoardsKeepTheModesOfTheirModel) {
    SimulatorEnvironment sim;
    ASSERT_TRUE(LoadBoardLibrary(Program::Dsa));
    ASSERT_TRUE(QlInitialBoards());
    const struct {
        uint32_t board;
        uint32_t modes;
    } boards[] = {{kDsaVariant, 10}, {kDsaOlder, 5}, {kDsaBoth, 8}, {kDsaBit15, 8}};
    for (const auto& b : boards) {
        EXPECT_EQ(QlReadDwordEx(b.board, 1, 0) & 0x40, b.board == kDsaVariant ? 0x40u : 0u);
        dsa::TQlChannelCalDac cal{};
        EXPECT_TRUE(QlGetChannelCalDacDsa(b.board, 0, b.modes - 1, &cal)) << b.board;
        EXPECT_FALSE(QlGetChannelCalDacDsa(b.board, 0, b.modes, &cal)) << b.board;
        EXPECT_EQ(lastError(), QlError::InvalidValue);
        EXPECT_FALSE(QlSetChannelCalDacDsa(b.board, 0, b.modes, dsa::TQlChannelCalDac{0, 1.0f}));
        EXPECT_TRUE(QlSetCalMode(b.board, int32_t(b.modes - 1)));
        EXPECT_FALSE(QlSetCalMode(b.board, int32_t(b.modes)));
        EXPECT_TRUE(QlSetCalMode(b.board, -1));
    }
    UnloadBoardLibrary();
}

// An eight-mode board measures with amplifier gains 5, 20 and 100 at 30 kHz in modes 5 to 7:
// the factor carries that mode's calibration gain (shipped: 1 + 0.001 * (channel + mode)).
// Its samples are 16 bits over the 10 V range.
TEST(SimCalModes, AmplifierGainsAt30kHzUseTheirModes) {
    // Amplifier gain codes 0 to 3 select gains 1, 5, 20 and 100, in modes 2, 5, 6 and 7. For code
    // 1 the expected factor is 1.006*10000/32768/5, about 0.06140. The check allows a relative
    // tolerance of one part per million.
    SimulatorEnvironment sim;
    ASSERT_TRUE(LoadBoardLibrary(Program::Dsa));
    ASSERT_TRUE(QlInitialBoards());
    ASSERT_TRUE(QlSetParam(kDsaBoth, QlParam::SampleRateFloat, std::bit_cast<uint32_t>(30000.0f)));
    const struct {
        uint16_t ampGain;
        double gain, mode;
    } cases[] = {{0, 1, 2}, {1, 5, 5}, {2, 20, 6}, {3, 100, 7}};
    for (const auto& c : cases) {
        dsa::TQlChannelProp p{};
        ASSERT_TRUE(QlGetChannelPropDsa(kDsaBoth, 1, &p));
        p.AmpGain = c.ampGain;
        ASSERT_TRUE(QlSetChannelPropDsa(kDsaBoth, 1, p));
        const double expected = (1 + 0.001 * (1 + c.mode)) * 10000 / 32768 / c.gain;
        EXPECT_NEAR(QlGetChannelFactor(kDsaBoth, 1), expected, 1e-6 * expected) << c.gain;
    }
    UnloadBoardLibrary();
}
