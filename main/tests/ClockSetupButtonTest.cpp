// "Clock Setup" as the main window opens it: the window follows the board selected there, and
// what it sends the main window reads back at its next start.

#include "main/tests/MainWindowTestSupport.h"
#include "setup/fClkSetup.h"
#include "setup/tests/ClockBoards.h"

#include <QListWidget>

namespace {

class ClockSetupButton : public MainWindowTest {
protected:
    ClockSetupButton() : MainWindowTest(kClockBoards) {}

    TfrmClockSetup& clockWindow(int board) {
        if (!window) open();
        window->lstCardList->setCurrentRow(board);
        window->btnClockSetup->click();
        EXPECT_TRUE(window->FClockSetup);
        return *window->FClockSetup;
    }
};

} // namespace

// What the window sends, a new main window reads back and shows: the same bits mean the same
// thing on the way out and on the way in.
TEST_P(ClockSetupButton, SettingsSurviveARestartOfTheProgram) {
    {
        TfrmClockSetup& w = clockWindow(0);
        if (daq()) {
            check(w, "chkUseClkOut0");
            type(w, "txtClkOut0_Divisor", "40");
            choose(w, "cmbClkOut0_Mode", "Reverse");
            choose(w, "cmbClkOut0_Timebase", "80MHz");
            check(w, "chkClkOut0_Async");
        } else {
            choose(w, "cmbDivSig0_InInv", "High");
            check(w, "chkDivSig0_AsyncSel", false);
            choose(w, "cmbDivSig2_InInv", "Low");
            check(w, "chkDivSig2_AsyncSel");
            choose(w, "cmbAdcSyncMode", "Sync with fo_int_sig2");
        }
        w.btnOk->click();
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    }
    window.reset();
    UnloadBoardLibrary();

    TfrmClockSetup& w = clockWindow(0);
    const TBoardInfo& info = *window->SelectedBoardInfo();
    if (daq()) {
        EXPECT_EQ(info.ClkOut[0].Divisor, 40);
        EXPECT_EQ(info.ClkOut[0].Mode, 0x200001);
        EXPECT_TRUE(info.ClkOut[0].UseAsync);
        EXPECT_EQ(control<QLineEdit>(w, "txtClkOut0_Divisor").text(), "40");
        EXPECT_EQ(control<QComboBox>(w, "cmbClkOut0_Mode").currentText(), "Reverse");
        EXPECT_EQ(control<QComboBox>(w, "cmbClkOut0_Timebase").currentText(), "80MHz");
        EXPECT_TRUE(control<QCheckBox>(w, "chkClkOut0_Async").isChecked());
        EXPECT_TRUE(control<QCheckBox>(w, "chkUseClkOut0").isChecked());
    } else {
        EXPECT_EQ(info.DivSig[0].StartHigh, 0x80080);
        EXPECT_EQ(info.DivSig[0].AsyncSel, 0x80000);
        EXPECT_EQ(info.DivSig[2].StartHigh, 0x80000);
        EXPECT_EQ(info.DivSig[2].AsyncSel, 0x80010);
        EXPECT_EQ(control<QComboBox>(w, "cmbDivSig0_InInv").currentText(), "High");
        EXPECT_FALSE(control<QCheckBox>(w, "chkDivSig0_AsyncSel").isChecked());
        EXPECT_EQ(control<QComboBox>(w, "cmbDivSig2_InInv").currentText(), "Low");
        EXPECT_TRUE(control<QCheckBox>(w, "chkDivSig2_AsyncSel").isChecked());
        EXPECT_EQ(control<QComboBox>(w, "cmbAdcSyncMode").currentText(), "Sync with fo_int_sig2");
    }
}

// The window shows the board selected in the main window and stores into that board only;
// showing the window again keeps what was typed and not applied yet.
TEST_P(ClockSetupButton, TheWindowFollowsTheSelectedBoard) {
    const char* divisor = daq() ? "txtClkOut0_Divisor" : "txtDivSig0_Divisor";
    TfrmClockSetup& w = clockWindow(0);
    if (daq()) check(w, "chkUseClkOut0");
    type(w, divisor, "77");
    window->btnClockSetup->click();
    EXPECT_EQ(control<QLineEdit>(w, divisor).text(), "77");

    window->lstCardList->setCurrentRow(2);
    EXPECT_EQ(control<QLineEdit>(w, divisor).text(), "1") << "board 2's own value";
    if (daq()) check(w, "chkUseClkOut0");
    type(w, divisor, "55");
    w.btnApply->click();
    const uint32_t id = daq() ? QlParam::ClkOut0Divisor : QlParam::DivSigDivisor(0);
    EXPECT_EQ(clockParams(2).at(id), 55u);
    EXPECT_EQ(clockParams(0).at(id), 1u);
    EXPECT_EQ(window->BoardInfoAt(0)->ClkOut[0].Enable, false);
}

QL_BOTH_PROGRAMS(ClockSetupButton);
