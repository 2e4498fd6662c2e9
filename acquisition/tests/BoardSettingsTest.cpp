/*
 * Checks how ReadBoardSettings decodes a board's parameter words into TBoardInfo for both
 * programs, and how the per-program model tables name boards. Parameters come from a map-backed
 * ParamReader that throws on any id it does not hold, so a test also fails when the decoder reads
 * a word its layout should not need. daqDefaults and dsaDefaults hold the words each program's
 * layout reads; a test changes a few of them, decodes into a fresh TBoardInfo and compares the
 * fields it gets.
 */
#include "acquisition/BoardInfo.h"
#include "acquisition/BoardKinds.h"
#include "board/ParamIds.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// Parameters as a board would report them; reading one not listed is a test error.
ParamReader params(std::map<uint32_t, uint32_t> values) {
    // The map is moved into the lambda, so the reader owns its copy and the caller may pass a
    // temporary.
    return [values = std::move(values)](uint32_t id) {
        const auto it = values.find(id);
        // Throwing rather than returning 0 lets the exception escape ReadBoardSettings, and gtest
        // reports it as a test failure.
        if (it == values.end())
            throw std::out_of_range("parameter not expected: " + std::to_string(id));
        return it->second;
    };
}

// Every word the data-acquisition layout reads, with enables at 0 and divisors at 1; a test
// overwrites only the words it checks.
std::map<uint32_t, uint32_t> daqDefaults() {
    return {{QlParam::ExtTriggerWord, 0x20000},
            {QlParam::ExtTriggerEnable, 0},
            {QlParam::DioOutput, 0},
            {QlParam::MultiplexMode, 0},
            {QlParam::ExtraCtrEnable, 0},
            {QlParam::ExtClockEnable, 0},
            {QlParam::ExtClockDivisor, 1},
            {QlParam::ExtClockMode, 0x100000},
            {QlParam::ClkOut0Enable, 0},
            {QlParam::ClkOut0Divisor, 1},
            {QlParam::ClkOut0Mode, 0x200000},
            {QlParam::ClkOut1Enable, 0},
            {QlParam::ClkOut1Divisor, 1},
            {QlParam::ClkOut1Mode, 0x200000}};
}

// The dynamic-signal layout reads more words: three divided-signal clocks and four sense selects
// besides the shared ones.
std::map<uint32_t, uint32_t> dsaDefaults() {
    std::map<uint32_t, uint32_t> p = {
        {QlParam::ExtTriggerEnable, 0},  {QlParam::ExtTriggerWord, 0x20000},
        {QlParam::PackedDataMode, 0},    {QlParam::DioOutput, 0},
        {QlParam::ClkOut0Enable, 0},     {QlParam::ClkOut0Mode, 0x80000},
        {QlParam::ClkOut0Divisor, 1},    {QlParam::ClkOut1Enable, 0},
        {QlParam::ClkOut1Mode, 0x80000}, {QlParam::ClkOut1Divisor, 1},
        {QlParam::ClkOut1Multiplier, 1}, {QlParam::ClkOut1UseInternal, 0},
        {QlParam::ExtClockEnable, 0},    {QlParam::ExtClockMode, 0x100000},
        {QlParam::AdcSyncMode, 0x80000}, {QlParam::ExtraCtrEnable, 0},
        {QlParam::ExtPllClockEnable, 0}};
    // Indexes 0 to 2 match DivSig[0..2]; DivSig[2] keeps these values in DynamicSignalWordsDecode
    // and decodes to divisor 1 and timebase 0x80000.
    for (uint32_t k = 0; k < 3; ++k) {
        p[QlParam::DivSigDivisor(k)] = 1;
        p[QlParam::DivSigMode(k)] = 0x80000;
        p[QlParam::DivSigMultiplier(k)] = 0;
    }
    // The inclusive loop relies on SenseSelect1 through SenseSelect4 being consecutive ids, which
    // gives four entries.
    for (uint32_t id = QlParam::SenseSelect1; id <= QlParam::SenseSelect4; ++id)
        p[id] = 0;
    return p;
}

} // namespace

// Each row gives three words in and the fields they should decode to.
TEST(BoardSettings, DataAcquisitionWordsDecode) {
    const struct {
        uint32_t trigger, clock, clkOut;
        int32_t triggerMode;
        bool triggerOut, invert;
        int32_t asyncSel, clockMode, outputMux, outputMode;
        bool clockOut;
        bool useAsync;
        int32_t timebase, outMode;
    } cases[] = {
        // Plain words.
        {0x20000, 0x100000, 0x200000, 0x20000, false, false, 0x100000, 0x100000, 0x100000, 0x100000,
         false, false, 0x80000, 0x200000},
        // Trigger mode 3 is not mistaken for mode 1; output and inversion bits.
        {0x120113, 0x100010, 0x281103, 0x20003, true, true, 0x100000, 0x100000, 0x100000, 0x100000,
         true, true, 0x80100, 0x200003},
        {0x20004, 0x170312, 0x280002, 0x20004, false, false, 0x170000, 0x100002, 0x100000, 0x100300,
         true, false, 0x80000, 0x200002},
        // Asynchronous selection 0x110000 keeps the clock output off even with its bits set.
        {0x20002, 0x110010, 0x200001, 0x20002, false, false, 0x110000, 0x100000, 0x100000, 0x100000,
         false, false, 0x80000, 0x200001},
    };
    // Each case starts from fresh defaults, so no word set by an earlier case carries over.
    for (const auto& c : cases) {
        auto p = daqDefaults();
        p[QlParam::ExtTriggerWord] = c.trigger;
        p[QlParam::ExtClockMode] = c.clock;
        p[QlParam::ClkOut0Mode] = c.clkOut;
        // Every case expects ExtClock.Enable to be true with this value.
        p[QlParam::ExtClockEnable] = 0xA5A5A501; // a flag with noise above its low byte
        TBoardInfo info;
        // The returned words are checked against the inputs at the end of the loop: the clock and
        // clock-output words come back unchanged.
        const TBoardSettingWords words = ReadBoardSettings(Program::Daq, info, params(p));
        // Any failure inside the loop prints the case's three words in hex, so the failing row can
        // be found.
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.trigger << " " << c.clock << " " << c.clkOut);
        EXPECT_EQ(info.ExtTrigger.Mode, c.triggerMode);
        EXPECT_EQ(info.ExtTrigger.UseOutput, c.triggerOut);
        EXPECT_EQ(info.ExtTrigger.Invert, c.invert);
        EXPECT_EQ(info.ExtClock.AsyncSel, c.asyncSel);
        EXPECT_EQ(info.ExtClock.Mode, c.clockMode);
        EXPECT_EQ(info.ExtClock.OutputMuxSel, c.outputMux);
        EXPECT_EQ(info.ExtClock.OutputMode, c.outputMode);
        EXPECT_EQ(info.ExtClock.UseOutput, c.clockOut);
        EXPECT_TRUE(info.ExtClock.Enable);
        EXPECT_EQ(info.ClkOut[0].UseAsync, c.useAsync);
        EXPECT_EQ(info.ClkOut[0].Timebase, c.timebase);
        EXPECT_EQ(info.ClkOut[0].Mode, c.outMode);
        EXPECT_EQ(words.ExtClock, c.clock);
        EXPECT_EQ(words.ClkOut0, c.clkOut);
    }
}

TEST(BoardSettings, DynamicSignalWordsDecode) {
    auto p = dsaDefaults();
    // The expectations below split this word into Mode 0x20003, IselMode 0x80020000, output on,
    // OutputMode 0x100400 and Timebase 0x8B000.
    p[QlParam::ExtTriggerWord] =
        0x80120000 | 0x100010 | 0x400 | 0x8B000 | 0x3; // isel 0x80020000, output, mode 3
    // Expected to decode to Timebase 0x81000, StartHigh 0x80080 and AsyncSel 0x80000; with the
    // multiplier in use, Divisor reads as 0 even though the divisor parameter holds 1.
    p[QlParam::DivSigMode(0)] = 0x81080;               // MCLK: multiplier, start high
    p[QlParam::DivSigMultiplier(0)] = 4;
    // Expected to decode to Timebase 0x8A000 and AsyncSel 0x80010 with the default StartHigh
    // 0x80000, and the divisor parameter is taken as is.
    p[QlParam::DivSigMode(1)] = 0x8A010; // another source: divisor, async
    p[QlParam::DivSigDivisor(1)] = 25;
    p[QlParam::ClkOut0Mode] = 0x8D000 | 0x200004;
    p[QlParam::ExtClockMode] = 0x100210 | 0x87000;
    p[QlParam::ExtPllClockEnable] = 1;
    TBoardInfo info;
    // ExtPllClockEnable 1 becomes UseExtPLLClock only on a model whose spec reports external PLL
    // clock support, which is set here.
    info.SpecInfo.ModelNo = 0x1210;
    info.SpecInfo.SupportExtPLLClock = true;
    ReadBoardSettings(Program::Dsa, info, params(p));

    EXPECT_EQ(info.ExtTrigger.Mode, 0x20003);
    EXPECT_EQ(info.ExtTrigger.IselMode, int32_t(0x80020000));
    EXPECT_TRUE(info.ExtTrigger.UseOutput);
    EXPECT_EQ(info.ExtTrigger.OutputMode, 0x100400);
    EXPECT_EQ(info.ExtTrigger.Timebase, 0x8B000);

    EXPECT_TRUE(info.DivSig[0].UseMultiplier);
    EXPECT_EQ(info.DivSig[0].Timebase, 0x81000);
    EXPECT_EQ(info.DivSig[0].Multiplier, 4);
    EXPECT_EQ(info.DivSig[0].Divisor, 0);
    EXPECT_EQ(info.DivSig[0].StartHigh, 0x80080);
    EXPECT_EQ(info.DivSig[0].AsyncSel, 0x80000);
    EXPECT_FALSE(info.DivSig[1].UseMultiplier);
    EXPECT_EQ(info.DivSig[1].Timebase, 0x8A000);
    EXPECT_EQ(info.DivSig[1].Divisor, 25);
    EXPECT_EQ(info.DivSig[1].AsyncSel, 0x80010);
    EXPECT_EQ(info.DivSig[1].StartHigh, 0x80000);
    EXPECT_EQ(info.DivSig[2].Divisor, 1);
    EXPECT_EQ(info.DivSig[2].Timebase, 0x80000);

    EXPECT_EQ(info.ClkOut[0].Mode, 0x200004);
    EXPECT_EQ(info.ClkOut[0].Timebase, 0x8D000);
    // ExtClockMode 0x100210 | 0x87000 is expected to give Mode 0x100200, Timebase 0x87000 and the
    // output turned on.
    EXPECT_EQ(info.ExtClock.Mode, 0x100200);
    EXPECT_EQ(info.ExtClock.Timebase, 0x87000);
    EXPECT_TRUE(info.ExtClock.UseOutput);
    EXPECT_EQ(info.AdcSyncMode, 0x80000);
    EXPECT_TRUE(info.UseExtPLLClock);
}

TEST(BoardSettings, OlderDynamicSignalModelsUseTheOlderLayout) {
    // No divided-signal clocks, ADC sync, DIO output or external clock word are read.
    auto p = dsaDefaults();
    // With these ids erased, any read of them throws, which shows that the older layout does not
    // ask for them.
    for (uint32_t id :
         {QlParam::DivSigDivisor(0), QlParam::DivSigMode(0), QlParam::DivSigMultiplier(0),
          QlParam::DivSigDivisor(1), QlParam::DivSigMode(1), QlParam::DivSigMultiplier(1),
          QlParam::DivSigDivisor(2), QlParam::DivSigMode(2), QlParam::DivSigMultiplier(2),
          QlParam::AdcSyncMode, QlParam::DioOutput, QlParam::ExtClockEnable, QlParam::ExtClockMode})
        p.erase(id);
    // Expected to split into Mode 0x200002, StartHigh 0x80080, AsyncSel 0x80000 and Timebase
    // 0x80000.
    p[QlParam::ClkOut0Mode] = 0x80080 | 0x200002;
    p[QlParam::ClkOut0Divisor] = 12;
    p[QlParam::ClkOut1Mode] = 0x200008;
    p[QlParam::ClkOut1Multiplier] = 3;
    p[QlParam::ClkOut1UseInternal] = 1;
    TBoardInfo info;
    info.SpecInfo.ModelNo = 0x121B;
    // The rest of the test only means something if this model is classed as older, so it stops
    // here otherwise.
    ASSERT_TRUE(IsOlderModel(info.SpecInfo.ModelNo));
    ReadBoardSettings(Program::Dsa, info, params(p));
    // No divided-signal word is read on this layout, so DivSig[0] stays disabled.
    EXPECT_FALSE(info.DivSig[0].Enable);
    EXPECT_EQ(info.ClkOut[0].Divisor, 12);
    EXPECT_EQ(info.ClkOut[0].Timebase, 0x80000);
    EXPECT_EQ(info.ClkOut[0].StartHigh, 0x80080);
    EXPECT_EQ(info.ClkOut[0].AsyncSel, 0x80000);
    EXPECT_EQ(info.ClkOut[0].Mode, 0x200002);
    EXPECT_TRUE(info.ClkOut[1].UseMultiplier);
    EXPECT_EQ(info.ClkOut[1].Multiplier, 3);
    EXPECT_EQ(info.ClkOut[1].Timebase, 0x81000);
    EXPECT_TRUE(info.ClkOut[1].UseInternal);
}

// Each row gives a model and whether sense inputs 0–1 and 2–3 should use external ground when
// every select word has its low bit set.
TEST(BoardSettings, SenseSelectsFollowTheModelBits) {
    const struct {
        uint32_t model;
        bool first, third;
    } cases[] = {{0x1210, false, false}, {0x1420, true, false}, {0x3420, true, true}};
    for (const auto& c : cases) {
        auto p = dsaDefaults();
        for (uint32_t id = QlParam::SenseSelect1; id <= QlParam::SenseSelect4; ++id)
            p[id] = 0x77000001;
        TBoardInfo info;
        info.SpecInfo.ModelNo = c.model;
        ReadBoardSettings(Program::Dsa, info, params(p));
        EXPECT_EQ(info.SenseInfo[0].UseExtGND, c.first) << std::hex << c.model;
        EXPECT_EQ(info.SenseInfo[1].UseExtGND, c.first) << std::hex << c.model;
        EXPECT_EQ(info.SenseInfo[2].UseExtGND, c.third) << std::hex << c.model;
        EXPECT_EQ(info.SenseInfo[3].UseExtGND, c.third) << std::hex << c.model;
    }
}

// A model from the other program's table gets the same fallback name as an unknown one, and the
// two sizes pin each table's entry count, so adding or dropping a row fails here.
TEST(BoardKinds, NamesComeFromEachProgramsTable) {
    EXPECT_EQ(ModelName(Program::Daq, 0x4190), "TARVI-0816-5M");
    EXPECT_EQ(ModelName(Program::Daq, 0x8145), "TARVI-1616-1005");
    EXPECT_EQ(ModelName(Program::Dsa, 0x121C), "TARVI-1624E_CNT");
    EXPECT_EQ(ModelName(Program::Dsa, 0x4190), "TARVI-DAQ") << "a data-acquisition model";
    EXPECT_EQ(ModelName(Program::Daq, 0x1210), "TARVI-DAQ");
    EXPECT_EQ(BoardKinds(Program::Daq).size(), 36u);
    EXPECT_EQ(BoardKinds(Program::Dsa).size(), 28u);
}
