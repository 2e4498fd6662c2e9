// "Clock Setup": what the window sends for each choice, and the entries it refuses.

#include "setup/fClkSetup.h"
#include "setup/tests/ClockBoards.h"
#include "tests/ToolWindowTest.h"

#include <QPushButton>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The fixture works on the three boards of kClockBoards and keeps one clock window across
// clockWindow calls until powerCycle drops it.
class ClockSetup : public ToolWindowTest {
protected:
    ClockSetup() : ToolWindowTest(kClockBoards) {}

    // Selects the board and shows the window on it, as the main window does.
    TfrmClockSetup& clockWindow(int board) {
        // The boards are listed on first use. The selected board and the group board are both set
        // to the board under test before the window is shown.
        if (host.boards.empty()) listBoards();
        host.selectedBoard = host.groupBoard = board;
        // The window is built and refreshed only once. Later calls go through SetCurrBoardNo,
        // which refills the window only for a different board, so entries typed on the same board
        // survive.
        if (!window) {
            window = std::make_unique<TfrmClockSetup>(program(), host);
            window->Refresh();
        }
        window->SetCurrBoardNo(board);
        window->show();
        return *window;
    }

    // The next case starts from boards as they power on.
    void powerCycle() {
        // The window is dropped before the boards are reset, so the next case fills a new window
        // from the powered-on boards instead of keeping the previous case's entries.
        window.reset();
        ToolWindowTest::powerCycle();
    }

    std::unique_ptr<TfrmClockSetup> window;
};

// One case: a trace name, the program it runs under, the board index, the edits made by control
// name, and the parameter values expected in clockParams' form, with flags compared by their low
// byte. Only the listed parameters are checked.
struct ClockCase {
    const char* name;
    Program program;
    int board;
    std::function<void(QWidget&)> edit;
    std::map<uint32_t, uint32_t> expected;
};

std::vector<ClockCase> clockCases() {
    using P = Program;
    using W = QWidget&;
    return {
        {"output #0: divisor 40, reverse, 80 MHz, async",
         P::Daq,
         0,
         [](W w) {
             check(w, "chkUseClkOut0");
             type(w, "txtClkOut0_Divisor", "40");
             choose(w, "cmbClkOut0_Mode", "Reverse");
             choose(w, "cmbClkOut0_Timebase", "80MHz");
             check(w, "chkClkOut0_Async");
         },
         {{QlParam::ClkOut0Divisor, 40},
          {QlParam::ClkOut0Mode, 0x281101},
          {QlParam::ClkOut0Enable, 1},
          {QlParam::ClkOut1Enable, 0}}},
        {"output #1 alone: divisor 7, low, sample clock",
         P::Daq,
         0,
         [](W w) {
             check(w, "chkUseClkOut1");
             // The blanks around 7 are accepted: the divisor is expected as 7.
             type(w, "txtClkOut1_Divisor", " 7 ");
             // Output #0 is left unchecked here, so its enable is expected to be 0.
             choose(w, "cmbClkOut1_Mode", "Low");
         },
         {{QlParam::ClkOut1Divisor, 7},
          {QlParam::ClkOut1Mode, 0x200002 | 0x80000},
          {QlParam::ClkOut1Enable, 1},
          {QlParam::ClkOut0Enable, 0}}},
        {"external clock from fo_int_sig1 driving its output",
         P::Daq,
         0,
         [](W w) {
             check(w, "chkUseExtClock");
             choose(w, "cmbExtClock_Src", "fo_int_sig1");
             type(w, "txtExtClock_Divisor", "12");
             choose(w, "cmbExtClock_Edge", "Falling Edge");
             check(w, "chkExtClock_Output");
             choose(w, "cmbExtClock_OutSel", "2d_div_ext_clk2");
             choose(w, "cmbExtClock_OutMode", "Reverse");
         },
         {{QlParam::ExtClockDivisor, 12},
          {QlParam::ExtClockMode, 0x130000 | 0x100001 | 0x100010 | 0x2100000 | 0x100100},
          {QlParam::ExtClockEnable, 1}}},
        {"the external clock input drives no output",
         P::Daq,
         0,
         [](W w) {
             check(w, "chkUseExtClock");
             choose(w, "cmbExtClock_Src", "fo_int_sig2");
             check(w, "chkExtClock_Output");
             // The output box was checked under another source; after switching to the external
             // input, the expected mode word has none of the output parts of the previous case.
             choose(w, "cmbExtClock_Src", "External Clock Input");
             type(w, "txtExtClock_Divisor", "3");
         },
         {{QlParam::ExtClockDivisor, 3},
          {QlParam::ExtClockMode, 0x110000},
          {QlParam::ExtClockEnable, 1}}},
        {"the internal sample clock is not divided: its divisor is not looked at",
         P::Daq,
         0,
         [](W w) {
             check(w, "chkUseExtClock");
             choose(w, "cmbExtClock_Src", "Internal Sample Clock");
             // Divisor 0 is not refused for the internal sample clock, and divisor 1 is expected.
             // Output #1's divisor of 0 is not refused either, because that output's box is
             // unchecked.
             type(w, "txtExtClock_Divisor", "0");
             type(w, "txtClkOut1_Divisor", "0"); // its output is off
         },
         {{QlParam::ExtClockDivisor, 1},
          {QlParam::ExtClockMode, 0x120000},
          {QlParam::ExtClockEnable, 1},
          {QlParam::ClkOut1Enable, 0}}},
        {"divided signals: multiplier, divisors, input inversion, async",
         P::Dsa,
         0,
         [](W w) {
             choose(w, "cmbDivSig0_Mux", "MCLK");
             // "x8" is expected as multiplier 3, and "x4" in the older-model case as 2, so the
             // parameter holds a code, not the factor.
             choose(w, "cmbDivSig0_Multiplier", "x8");
             choose(w, "cmbDivSig0_InInv", "High");
             check(w, "chkDivSig0_AsyncSel", false);
             choose(w, "cmbDivSig1_Mux", "SCLK");
             type(w, "txtDivSig1_Divisor", "25");
             choose(w, "cmbDivSig1_InInv", "Low");
             check(w, "chkDivSig1_AsyncSel");
             choose(w, "cmbDivSig2_Mux", "F0_INT_SIG0");
             type(w, "txtDivSig2_Divisor", "3");
             choose(w, "cmbDivSig2_InInv", "High");
             check(w, "chkDivSig2_AsyncSel");
         },
         {{QlParam::DivSigMultiplier(0), 3},
          {QlParam::DivSigMode(0), 0x81000 | 0x80080},
          {QlParam::DivSigDivisor(1), 25},
          {QlParam::DivSigMode(1), 0x82000 | 0x80010},
          {QlParam::DivSigDivisor(2), 3},
          {QlParam::DivSigMode(2), 0x8A000 | 0x80080 | 0x80010}}},
        {"divided-signal outputs and the external clock",
         P::Dsa,
         0,
         [](W w) {
             check(w, "chkUseDivExtClk1");
             choose(w, "cmbDivExtClk1_Mux", "SCLK");
             choose(w, "cmbDivExtClk1_Mode", "Const High");
             // With DIV_EXT_CLK2 switched off, ClkOut1Enable is expected to be 0: the two divided
             // outputs are sent on the ClkOut parameters.
             check(w, "chkUseDivExtClk2", false);
             check(w, "chkUseExtClock");
             choose(w, "cmbExtClock_Mux", "EXT_CLOCK");
             choose(w, "cmbExtClock_Mode", "Reverse");
         },
         {{QlParam::ClkOut0Mode, 0x200004 | 0x82000},
          {QlParam::ClkOut0Enable, 1},
          {QlParam::ClkOut1Enable, 0},
          {QlParam::ExtClockMode, 0x100100 | 0x87000},
          {QlParam::ExtClockEnable, 1}}},
        {"the sync mode offered by an Async Sel box",
         P::Dsa,
         0,
         [](W w) {
             // Checking this async box is what adds "Sync with fo_int_sig1" to the sync list;
             // without it, choose would fail its assertion.
             check(w, "chkDivSig1_AsyncSel");
             choose(w, "cmbAdcSyncMode", "Sync with fo_int_sig1");
         },
         {{QlParam::AdcSyncMode, 0x80200}}},
        {"external trigger with its output",
         P::Dsa,
         0,
         [](W w) {
             check(w, "chkUseExtTrigger");
             choose(w, "cmbExtTrigger_Mode", "Both Edge Start");
             choose(w, "cmbExtTrigger_Isel", "2d_ext_clock");
             check(w, "chkExtTrigger_UseOutput");
             choose(w, "cmbExtTrigger_OutMode", "Const Low");
             choose(w, "cmbExtTrigger_Mux", "F0_INT_SIG2");
         },
         {{QlParam::ExtTriggerWord, 0x20003 | 0x70020000 | 0x100010 | 0x100200 | 0x8C000},
          {QlParam::ExtTriggerEnable, 1}}},
        {"older model: divisor output and multiplied output",
         P::Dsa,
         1,
         [](W w) {
             check(w, "chkUseClkOut0");
             type(w, "txtClkOut0_Divisor", "9");
             choose(w, "cmbClkOut0_Mode", "Reverse");
             check(w, "chkUseClkOut1");
             choose(w, "cmbClkOut1_Kind", "Multiplier");
             choose(w, "cmbClkOut1_Multiplier", "x4");
             check(w, "chkClkOut1_UseInternal");
             // The emptied divisor is not refused, because output #1 uses the multiplier kind.
             type(w, "txtClkOut1_Divisor", ""); // not the kind in use
         },
         {{QlParam::ClkOut0Divisor, 9},
          {QlParam::ClkOut0Mode, 0x200001 | 0x80000},
          {QlParam::ClkOut1Multiplier, 2},
          {QlParam::ClkOut1Mode, 0x200000 | 0x80000 | 0x200008},
          {QlParam::ClkOut1UseInternal, 1},
          {QlParam::ClkOut0Enable, 1},
          {QlParam::ClkOut1Enable, 1}}},
    };
}

} // namespace

// Only the cases of the running program are run, each on a fresh window. Ok must show no message,
// hide the window, and leave every listed parameter at its expected value.
TEST_P(ClockSetup, ApplySendsTheChosenSettings) {
    for (const ClockCase& c : clockCases()) {
        if (c.program != program()) continue;
        SCOPED_TRACE(c.name);
        TfrmClockSetup& w = clockWindow(c.board);
        c.edit(w);
        w.btnOk->click();
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        EXPECT_FALSE(w.isVisible()) << "Ok closes the window";
        const auto held = clockParams(uint32_t(c.board));
        for (const auto& [id, value] : c.expected) {
            // ASSERT stops the case when the board lacks the parameter, before at() is reached.
            ASSERT_TRUE(held.count(id)) << id;
            EXPECT_EQ(held.at(id), value) << "parameter " << id;
        }
        powerCycle();
    }
}

TEST_P(ClockSetup, ARefusedEntryStoresAndSendsNothing) {
    struct Refusal {
        const char* name;
        Program program;
        int board;
        std::function<void(QWidget&)> edit;
        const char* message;
    };
    using W = QWidget&;
    // A valid output #0 placed before the refused entry shows that every entry is checked before
    // anything is stored: even the valid divisor must leave no trace.
    const auto validFirst = [](W w) {
        check(w, "chkUseClkOut0");
        type(w, "txtClkOut0_Divisor", "40");
    };
    const std::vector<Refusal> refusals = {
        {"output #0 divisor 0", Program::Daq, 0,
         [](W w) {
             check(w, "chkUseClkOut0");
             type(w, "txtClkOut0_Divisor", "0");
         },
         "Divisor value must be 1 <= 16777217"},
        {"a valid output #0, an empty output #1", Program::Daq, 0,
         [&](W w) {
             validFirst(w);
             check(w, "chkUseClkOut1");
             type(w, "txtClkOut1_Divisor", "  ");
         },
         "Divisor value must be 1 <= 65536"},
        {"a divided external clock with divisor 0", Program::Daq, 0,
         [&](W w) {
             validFirst(w);
             check(w, "chkUseExtClock");
             choose(w, "cmbExtClock_Src", "fo_int_sig2");
             type(w, "txtExtClock_Divisor", "0");
         },
         "Divisor value must be 1 <= 268435456"},
        {"a divided signal with divisor 0 after a valid one", Program::Dsa, 0,
         [](W w) {
             choose(w, "cmbDivSig0_Mux", "SCLK");
             type(w, "txtDivSig0_Divisor", "5");
             choose(w, "cmbDivSig1_Mux", "SCLK");
             type(w, "txtDivSig1_Divisor", "0");
             check(w, "chkUseDivExtClk1");
         },
         "Divisor value must be 1 <= 6777216"},
        {"MCLK without a multiplier", Program::Dsa, 0,
         [](W w) {
             choose(w, "cmbDivSig2_Mux", "MCLK");
             // Clearing the selection directly, which choose cannot do, leaves MCLK with no
             // multiplier chosen.
             control<QComboBox>(w, "cmbDivSig2_Multiplier").setCurrentIndex(-1);
         },
         "Multiplier value must be selected"},
        {"older model: output #1 multiplied, output #0 divisor 0", Program::Dsa, 1,
         [](W w) {
             check(w, "chkUseClkOut1");
             // With output #1 switched to the multiplier kind, only output #0's divisor of 0 is
             // left to refuse.
             choose(w, "cmbClkOut1_Kind", "Multiplier");
             check(w, "chkUseClkOut0");
             type(w, "txtClkOut0_Divisor", "0");
         },
         "Divisor value must be 1 <= 6777216"},
    };
    // The clock fields of a board object.
    const auto fields = [](const TBoardInfo& i) {
        std::vector<int32_t> f = {i.AdcSyncMode, i.UseExtTrigger, i.ExtTrigger.Mode};
        for (const TClkDivRec* r :
             {&i.ClkOut[0], &i.ClkOut[1], &i.ExtClock, &i.DivSig[0], &i.DivSig[1], &i.DivSig[2]})
            f.insert(f.end(), {r->Enable, r->Divisor, r->Mode, r->Timebase, r->Multiplier,
                               r->StartHigh, r->AsyncSel, r->UseAsync});
        return f;
    };
    for (const Refusal& r : refusals) {
        if (r.program != program()) continue;
        SCOPED_TRACE(r.name);
        // Cleared for each refusal because the message list is compared whole, and it must hold
        // exactly the one message.
        recorder.messages.clear();
        TfrmClockSetup& w = clockWindow(r.board);
        // Both snapshots are taken after the window is shown, so they hold the state the window
        // was filled from.
        const auto paramsBefore = clockParams(uint32_t(r.board));
        const auto fieldsBefore = fields(*host.SelectedBoardObject());
        r.edit(w);
        w.btnOk->click();
        EXPECT_EQ(recorder.messages, QStringList{QString::fromLatin1(r.message)});
        EXPECT_TRUE(w.isVisible()) << "a refused entry keeps the window open";
        EXPECT_EQ(fields(*host.SelectedBoardObject()), fieldsBefore);
        EXPECT_EQ(clockParams(uint32_t(r.board)), paramsBefore);
        powerCycle();
    }
}

TEST_P(ClockSetup, ADivisorThatIsNoNumberStopsWithTheConversionMessage) {
    // Board 1, the older dynamic-signal layout, is used in that program because output #0 with its
    // divisor edit belongs to that layout. Apply is pressed instead of Ok, and the conversion
    // message must be the only one shown.
    TfrmClockSetup& w = clockWindow(daq() ? 0 : 1);
    const auto before = clockParams(uint32_t(daq() ? 0 : 1));
    check(w, "chkUseClkOut0");
    type(w, "txtClkOut0_Divisor", "4x");
    w.btnApply->click();
    EXPECT_EQ(recorder.messages, QStringList{"'4x' is not a valid integer value"});
    EXPECT_EQ(clockParams(uint32_t(daq() ? 0 : 1)), before);
}

TEST_P(ClockSetup, AsyncSelBoxesOfferTheSyncModes) {
    if (daq()) GTEST_SKIP() << "dynamic-signal boards only";
    TfrmClockSetup& w = clockWindow(0);
    // Power-on words have the async bit clear: only "None".
    QComboBox* sync = &control<QComboBox>(w, "cmbAdcSyncMode");
    // At power on no async box is checked, so the list holds only "None". Checking DivSig1's box
    // adds its single sync mode.
    EXPECT_EQ(sync->count(), 1);
    check(w, "chkDivSig1_AsyncSel");
    ASSERT_EQ(sync->count(), 2);
    EXPECT_EQ(sync->itemText(1), "Sync with fo_int_sig1");
    sync->setCurrentIndex(1);
    check(w, "chkDivSig0_AsyncSel");
    // Checking another box keeps the chosen sync mode. Unchecking the box whose mode is chosen
    // falls back to "None".
    EXPECT_EQ(sync->currentText(), "Sync with fo_int_sig1") << "the choice stays";
    check(w, "chkDivSig1_AsyncSel", false);
    EXPECT_EQ(sync->currentText(), "None");
}

QL_BOTH_PROGRAMS(ClockSetup);
