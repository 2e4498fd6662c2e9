/*
 * Tests that ShiftRegWords packs each setting of a dsa::TShiftRegRec into its own bits of four
 * 16-bit words, and that ValidateShiftRegRec sets values outside their allowed lists to zero. The
 * packing test is table-driven: each case applies a setter to a zeroed record and compares all
 * four words at once.
 */
#include "calibration/frmShiftRegCtrlDialog.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One table row: a name for SCOPED_TRACE, a setter applied to a zeroed record, and the four words
// expected in order.
struct WordsCase {
    const char* name;
    std::function<void(dsa::TShiftRegRec&)> set;
    std::array<uint16_t, 4> words;
};

} // namespace

// Each setting lands on its own bits; the gain of channels 2 to 7 travels with indexes 1 and 2
// exchanged, that of channels 0 and 1 as it stands.
TEST(ShiftRegWords, EachSettingLandsOnItsBits) {
    using R = dsa::TShiftRegRec&;
    // Each case changes only its own fields, so the expected words show just that setting's bits.
    // For example, channel 3 gain index 1 gives 0x0002 and index 2 gives 0x0001 in the third word,
    // the exchange of indexes the header describes.
    const WordsCase cases[] = {
        {"nothing set", [](R) {}, {0, 0, 0, 0}},
        {"DIO as input", [](R r) { r.IsDioInput = 1; }, {0x0080, 0, 0, 0}},
        {"clock pins, CAN, over-sampling",
         [](R r) {
             r.IsExtClk2Output = 1;
             r.IsExtClk1Output = 1;
             r.IsExtClkOutput = 1;
             r.IsCanListenOnly[0] = 1;
             r.IsCanListenOnly[1] = 1;
             r.IsCanRecvEnable = 1;
             // All seven settings together are expected to give 0x037D in the first word and
             // nothing in the other three.
             r.OverSample = 3;
         },
         {0x037D, 0, 0, 0}},
        {"DIO 0 and 5 DC coupled",
         [](R r) { r.AnalogAndDioVal[0].AcDcDio = r.AnalogAndDioVal[5].AcDcDio = 1; },
         {0x8400, 0, 0, 0}},
        {"channel 0 gain 5", [](R r) { r.AnalogAndDioVal[0].AmpGainIdx = 1; }, {0, 0x0004, 0, 0}},
        {"channel 1 gain 100", [](R r) { r.AnalogAndDioVal[1].AmpGainIdx = 3; }, {0, 0x3000, 0, 0}},
        {"channel 3 gain 5", [](R r) { r.AnalogAndDioVal[3].AmpGainIdx = 1; }, {0, 0, 0x0002, 0}},
        {"channel 3 gain 20", [](R r) { r.AnalogAndDioVal[3].AmpGainIdx = 2; }, {0, 0, 0x0001, 0}},
        {"channel 2 gain 5", [](R r) { r.AnalogAndDioVal[2].AmpGainIdx = 1; }, {0, 0, 0x0080, 0}},
        {"channel 4 gain 100", [](R r) { r.AnalogAndDioVal[4].AmpGainIdx = 3; }, {0, 0, 0x0C00, 0}},
        {"channel 5 gain 5", [](R r) { r.AnalogAndDioVal[5].AmpGainIdx = 1; }, {0, 0, 0, 0x0020}},
        {"channel 6 gain 5", [](R r) { r.AnalogAndDioVal[6].AmpGainIdx = 1; }, {0, 0, 0, 0x8000}},
        {"channel 7 gain 20", [](R r) { r.AnalogAndDioVal[7].AmpGainIdx = 2; }, {0, 0, 0, 0x0100}},
        {"channel 0 ICP off, single ended, 0.15 Hz",
         [](R r) {
             auto& c = r.AnalogAndDioVal[0];
             // The chained assignment sets all three fields of one channel to 1.
             c.IcpOnOff = c.SingleDiff = c.AcFreq = 1;
         },
         {0, 0x0070, 0, 0}},
        {"channel 1 and 2 the same",
         [](R r) {
             // Both channels' bits are expected in the second word only (0xC701), although channel
             // 2's gain lands in the third word.
             for (int ch : {1, 2}) {
                 auto& c = r.AnalogAndDioVal[ch];
                 c.IcpOnOff = c.SingleDiff = c.AcFreq = 1;
             }
         },
         {0, 0xC701, 0, 0}},
        {"channels 3 and 4 the same",
         [](R r) {
             for (int ch : {3, 4}) {
                 auto& c = r.AnalogAndDioVal[ch];
                 c.IcpOnOff = c.SingleDiff = c.AcFreq = 1;
             }
         },
         {0, 0, 0x701C, 0}},
        {"channels 5, 6 and 7 the same",
         [](R r) {
             // These three channels span two words: 0x0100 in the third word and the rest in the
             // fourth.
             for (int ch : {5, 6, 7}) {
                 auto& c = r.AnalogAndDioVal[ch];
                 c.IcpOnOff = c.SingleDiff = c.AcFreq = 1;
             }
         },
         {0, 0, 0x0100, 0x1CC7}},
        {"DC coupling of channel 0 is ORed as it stands",
         [](R r) { r.AnalogAndDioVal[0].AcFreq = 2; },
         {0, 0x0080, 0, 0}},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Value-initialised, so every field the case does not set is zero.
        dsa::TShiftRegRec rec{};
        c.set(rec);
        // Comparing the whole array makes a stray bit in any word fail the case.
        EXPECT_EQ(ShiftRegWords(rec), c.words);
    }
}

TEST(ShiftRegWords, SettingsFileValuesOutsideTheirListsBecomeZero) {
    dsa::TShiftRegRec rec{};
    auto& c = rec.AnalogAndDioVal[3];
    c.AcFreq = 2;
    c.AmpGainIdx = 4;
    c.IcpOnOff = -1;
    c.SingleDiff = 1;
    c.AcDcDio = 7;
    c.IcpLevel = 2;
    // Works in place on the record.
    ValidateShiftRegRec(rec);
    // AcFreq 2 is kept while IcpLevel 2 becomes zero, so each field is checked against its own
    // list of values.
    EXPECT_EQ(c.AcFreq, 2);
    EXPECT_EQ(c.AmpGainIdx, 0);
    EXPECT_EQ(c.IcpOnOff, 0);
    EXPECT_EQ(c.SingleDiff, 1);
    EXPECT_EQ(c.AcDcDio, 0);
    EXPECT_EQ(c.IcpLevel, 0);
}
