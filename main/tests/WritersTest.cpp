// Needs the main window: it sends the selected board's settings and rebuilds the group.

#include "main/tests/MainWindowTestSupport.h"

#include "board/ParamIds.h"

#include <QCheckBox>
#include <QListWidget>

#include <functional>
#include <map>

namespace {

// Board 0 supports everything the writers touch; board 1 is an older dynamic-signal model.
const char* const kWriterBoards = R"(
[board]
model = 0x3420
seq_no = 0x51
ctr = 4
ctr_clk_out = 1
multiplex = 1
extra_ctr = 1
ext_pll = 1
[board]
model = 0x121B
seq_no = 0x52
ctr = 2
ctr_clk_out = 1
)";

// One scripted write: `edit` changes the chosen board's info, `write` sends it from the window,
// and `expected` lists parameter words to read back; a case runs only under its own program.
struct WriterCase {
    const char* name;
    Program program;
    int board;
    // Runs on the board info the window has selected, before `write`.
    std::function<void(TBoardInfo&)> edit;
    std::function<void(TfrmMain&)> write;
    std::map<uint32_t, uint32_t> expected; // parameters as the board holds them afterwards
};

// Fixture whose window starts with the two boards described in `kWriterBoards`.
class Writers : public MainWindowTest {
protected:
    Writers() : MainWindowTest(kWriterBoards) {}
};

// Names repeat across programs (two "clock outputs", two "sense"), so SCOPED_TRACE output alone
// does not tell which program a failure came from.
std::vector<WriterCase> cases() {
    using P = Program;
    return {
        {"clock outputs",
         P::Daq,
         0,
         [](TBoardInfo& i) {
             // The expected mode word is Mode | Timebase | 0x81000, so it ends up as 0x281102.
             i.ClkOut[0] = {.Enable = true,
                            .Divisor = 7,
                            .UseAsync = true,
                            .Timebase = 0x80100,
                            .Mode = 0x200002};
             // Only Enable is changed here; ClkOut1Enable must read back as 0.
             i.ClkOut[1].Enable = false;
         },
         [](TfrmMain& w) { w.SendBoardSettings(BoardSetting::ClockOut); },
         {{QlParam::ClkOut0Divisor, 7},
          {QlParam::ClkOut0Mode, 0x200002 | 0x80100 | 0x81000},
          {QlParam::ClkOut0Enable, 1},
          {QlParam::ClkOut1Enable, 0}}},
        {"clock outputs",
         P::Dsa,
         0,
         [](TBoardInfo& i) {
             // Expected mode words are Timebase | Mode: 0x8D000 | 0x200004 = 0x28D004, and 0x81000
             // | 0x200001 = 0x281001.
             i.ClkOut[0] = {.Enable = true, .Timebase = 0x8D000, .Mode = 0x200004};
             i.ClkOut[1] = {.Enable = true, .Timebase = 0x81000, .Mode = 0x200001};
             i.UseSlaveClkDiv = true;
             // ClkOut0Divisor is also expected as 1, although no divisor is set in this case.
             i.SlaveClkDiv = 12;
         },
         [](TfrmMain& w) { w.SendBoardSettings(BoardSetting::ClockOut); },
         {{QlParam::ClkOut0Mode, 0x28D004},
          {QlParam::ClkOut1Mode, 0x281001},
          {QlParam::ClkOut0Enable, 1},
          {QlParam::ClkOut1Enable, 1},
          {QlParam::SlaveClockDivisor, 12},
          {QlParam::ClkOut0Divisor, 1}}},
        {"older clock outputs",
         P::Dsa,
         1,
         [](TBoardInfo& i) {
             // 0x200002 | 0x80080 gives the expected 0x280082.
             i.ClkOut[0] = {.Enable = true, .Divisor = 9, .Mode = 0x200002, .StartHigh = 0x80080};
             // Mode | StartHigh is 0x280001; the expected 0x280009 also has 0x8 set.
             i.ClkOut[1] = {.Enable = true,
                            .Mode = 0x200001,
                            .UseMultiplier = true,
                            .Multiplier = 4,
                            .StartHigh = 0x80000,
                            .UseInternal = true};
         },
         [](TfrmMain& w) { w.SendBoardSettings(BoardSetting::ClockOut); },
         {{QlParam::ClkOut0Divisor, 9},
          {QlParam::ClkOut0Mode, 0x280082},
          {QlParam::ClkOut1Multiplier, 4},
          {QlParam::ClkOut1Mode, 0x280009},
          {QlParam::ClkOut1UseInternal, 1},
          {QlParam::ClkOut0Enable, 1},
          {QlParam::ClkOut1Enable, 1}}},
        {"external clock",
         P::Daq,
         0,
         [](TBoardInfo& i) {
             // The expected word combines AsyncSel, Mode, OutputMuxSel and OutputMode, plus
             // 0x100010 because UseOutput is on.
             i.ExtClock = {.Enable = true,
                           .UseOutput = true,
                           .Divisor = 3,
                           .AsyncSel = 0x170000,
                           .Mode = 0x100002,
                           .OutputMuxSel = 0x200000,
                           .OutputMode = 0x100300};
         },
         [](TfrmMain& w) { w.SendBoardSettings(BoardSetting::ExtClock); },
         {{QlParam::ExtClockDivisor, 3},
          {QlParam::ExtClockMode, 0x170000 | 0x100002 | 0x100010 | 0x200000 | 0x100300},
          {QlParam::ExtClockEnable, 1}}},
        {"external clock, async 0x110000 keeps the output off",
         P::Daq,
         0,
         [](TBoardInfo& i) {
             // UseOutput is set, yet the only expected mode word is 0x110000, without the 0x100010
             // the case above expects.
             i.ExtClock = {.Enable = true, .UseOutput = true, .Divisor = 2, .AsyncSel = 0x110000};
         },
         [](TfrmMain& w) { w.SendBoardSettings(BoardSetting::ExtClock); },
         {{QlParam::ExtClockMode, 0x110000}, {QlParam::ExtClockEnable, 1}}},
        {"external clock",
         P::Dsa,
         0,
         [](TBoardInfo& i) {
             // 0x87000 | 0x100200 = 0x187200.
             i.ExtClock = {.Enable = true, .Timebase = 0x87000, .Mode = 0x100200};
         },
         [](TfrmMain& w) { w.SendBoardSettings(BoardSetting::ExtClock); },
         {{QlParam::ExtClockMode, 0x187200}, {QlParam::ExtClockEnable, 1}}},
        {"external trigger",
         P::Dsa,
         0,
         [](TBoardInfo& i) {
             i.UseExtTrigger = true;
             // IselMode is a signed field, so its high-bit value needs the cast; the expected word
             // ORs it with Mode, Timebase, OutputMode and 0x100010 for UseOutput.
             i.ExtTrigger = {.Mode = 0x20003,
                             .UseOutput = true,
                             .IselMode = int32_t(0x80020000),
                             .Timebase = 0x8B000,
                             .OutputMode = 0x100400};
         },
         [](TfrmMain& w) { w.SendBoardSettings(BoardSetting::ExtTrigger); },
         {{QlParam::ExtTriggerWord, 0x80020000u | 0x20003 | 0x100010 | 0x100400 | 0x8B000},
          {QlParam::ExtTriggerEnable, 1}}},
        {"sense",
         P::Daq,
         0,
         [](TBoardInfo& i) {
             // Gains run 3, 2, 1, 0; only groups 1 and 3 use the external ground.
             for (int g = 0; g < 4; ++g)
                 i.SenseInfo[g] = {.UseExtGND = g % 2 == 1, .Gain = 3 - g};
         },
         [](TfrmMain& w) { w.SendBoardSettings(BoardSetting::SenseInfo); },
         {{QlParam::SenseGain0, 3},
          {QlParam::SenseGain1, 2},
          {QlParam::SenseGain2, 1},
          {QlParam::SenseGain3, 0},
          {QlParam::SenseExtGnd0, 0},
          {QlParam::SenseExtGnd1, 1},
          {QlParam::SenseExtGnd2, 0},
          {QlParam::SenseExtGnd3, 1}}},
        {"sense",
         P::Dsa,
         0,
         [](TBoardInfo& i) { i.SenseInfo[1].UseExtGND = i.SenseInfo[3].UseExtGND = true; },
         [](TfrmMain& w) { w.SendBoardSettings(BoardSetting::SenseInfo); },
         {{QlParam::SenseSelect1, 0},
          {QlParam::SenseSelect2, 1},
          {QlParam::SenseSelect3, 0},
          {QlParam::SenseSelect4, 1}}},
        {"misc",
         P::Daq,
         0,
         [](TBoardInfo& i) {
             i.UseExtTrigger = true;
             // The expected trigger word 0x100110 carries none of Mode's 0x20003 bits.
             i.ExtTrigger = {.Mode = 0x20003, .UseOutput = true, .Invert = true};
             i.UseDioOutput = true;
             i.UseMultiplex = true;
             i.UseExtraCtr = true;
         },
         [](TfrmMain& w) { w.SendBoardSettings(BoardSetting::EtcInfo); },
         {{QlParam::ExtTriggerWord, 0x100110},
          {QlParam::ExtTriggerEnable, 1},
          {QlParam::DioOutput, 1},
          {QlParam::MultiplexMode, 1},
          {QlParam::ExtraCtrEnable, 1}}},
        {"misc",
         P::Dsa,
         0,
         [](TBoardInfo& i) {
             i.UsePacked = true;
             i.UseDioOutput = true;
             i.UseExtraCtr = true;
             i.UseExtPLLClock = true;
             // With EtcInfo the dynamic-signal program also writes SenseSelect1 from group 0.
             i.SenseInfo[0].UseExtGND = true;
         },
         [](TfrmMain& w) { w.SendBoardSettings(BoardSetting::EtcInfo); },
         {{QlParam::PackedDataMode, 1},
          {QlParam::DioOutput, 1},
          {QlParam::ExtraCtrEnable, 1},
          {QlParam::ExtPllClockEnable, 1},
          {QlParam::SenseSelect1, 1}}},
        {"ADC sync and divided-signal clocks",
         P::Dsa,
         0,
         [](TBoardInfo& i) {
             i.AdcSyncMode = 0x80400;
             // 0x81000 | 0x80010 | 0x80080 = 0x81090 is the expected DivSigMode(0).
             i.DivSig[0] = {
                 .AsyncSel = 0x80010, .Timebase = 0x81000, .Multiplier = 5, .StartHigh = 0x80080};
             // Here 0x8A000 | 0x80000 | 0x80000 = 0x8A000. DivSigMode(2) is never edited, yet it
             // is expected to read 0x80000.
             i.DivSig[1] = {
                 .Divisor = 25, .AsyncSel = 0x80000, .Timebase = 0x8A000, .StartHigh = 0x80000};
         },
         [](TfrmMain& w) {
             w.SendBoardSettings(BoardSetting::AdcSyncMode);
             // The two writes go one after the other, so a single case checks both groups of
             // words.
             w.SendBoardSettings(BoardSetting::DivSigClk);
         },
         {{QlParam::AdcSyncMode, 0x80400},
          {QlParam::DivSigMultiplier(0), 5},
          {QlParam::DivSigMode(0), 0x81090},
          {QlParam::DivSigDivisor(1), 25},
          {QlParam::DivSigMode(1), 0x8A000},
          {QlParam::DivSigMode(2), 0x80000}}},
    };
}

} // namespace

TEST_P(Writers, SendTheBoardsSettingsAsParameterWords) {
    for (const WriterCase& c : cases()) {
        // Cases for the other program are skipped.
        if (c.program != program()) continue;
        SCOPED_TRACE(c.name);
        TfrmMain& w = open();
        // Selecting the row decides which board SelectedBoardInfo returns and which board the
        // writes go to. `c.board` must match the row order of `kWriterBoards`.
        w.lstCardList->setCurrentRow(c.board);
        TBoardInfo& info = *w.SelectedBoardInfo();
        c.edit(info);
        c.write(w);
        // Any message the window records during the write counts as a failure. The joined text
        // shows what was said.
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        for (const auto& [id, value] : c.expected) {
            uint32_t v = 0;
            ASSERT_TRUE(QlGetParam(uint32_t(c.board), id, &v)) << id;
            // Enable and select words are compared only in their low byte. The test relies on the
            // ids between these bounds all being such flags.
            const bool isFlag =
                (id >= QlParam::ExtTriggerEnable && id <= QlParam::ExtPllClockEnable) ||
                (id >= QlParam::SenseSelect1 && id <= QlParam::SenseSelect4);
            EXPECT_EQ(isFlag ? (v & 0xFF) : v, value) << "parameter " << id;
        }
        // Drops the window, so the next case starts from a new one.
        window.reset();
    }
}

TEST_P(Writers, CounterClockOutputsOfEveryBoard) {
    TfrmMain& w = open();
    // Both configured boards carry counters, so both must be listed.
    ASSERT_EQ(w.FCtrBoardList.size(), 2u);
    for (auto& [text, info] : w.FCtrBoardList) {
        // The list text is turned into a number and added to High. Board 0's expected High of 100
        // assumes its text reads as 0.
        info->CtrClkOut[0] = {.Enable = true, .High = 100 + text.toInt(), .Low = 200, .Flags = 3};
        // Output 1 is disabled, but it is given 9s everywhere so that any count that leaks through
        // shows up.
        info->CtrClkOut[1] = {.Enable = false, .High = 9, .Low = 9, .Flags = 9};
    }
    // A single call covers every board in FCtrBoardList, not only the selected one.
    w.SendCtrClockOuts();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    const auto param = [](uint32_t board, uint32_t id) {
        uint32_t v = 0;
        EXPECT_TRUE(QlGetParam(board, id, &v));
        return v;
    };
    EXPECT_EQ(param(0, QlParam::CtrClkOut0High), 100u);
    EXPECT_EQ(param(0, QlParam::CtrClkOut0Flags), 3u);
    EXPECT_EQ(param(0, QlParam::CtrClkOut0Enable) & 0xFF, 1u);
    EXPECT_EQ(param(0, QlParam::CtrClkOut1Enable) & 0xFF, 0u);
    // The 9 written above must not reach the board, so the earlier value of 1 stays.
    EXPECT_EQ(param(0, QlParam::CtrClkOut1High), 1u) << "a disabled output keeps its counts";
    // The older dynamic-signal board is skipped by that program.
    EXPECT_EQ(param(1, QlParam::CtrClkOut0High), daq() ? 101u : 1u);
}

// Instantiates each test once per program, so program() and daq() change between runs.
QL_BOTH_PROGRAMS(Writers);
