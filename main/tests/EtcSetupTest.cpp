/*
 * Tests the Etc. Setup dialog of the main window on simulated boards, in both programs. runDialog
 * queues a modal action on the recorder that edits the dialog and presses Ok or Cancel. It then
 * clicks the main window's button, which shows the dialog and consumes that action. param reads
 * back what the board library holds, so each test compares the dialog's effect on library
 * parameters or on the window's TBoardInfo. Two run fixtures check that the button is off during
 * an acquisition, and that a slave clock divisor set here and applied in Clock Setup decides
 * whether Start succeeds.
 */
#include "board/BoardError.h"
#include "board/ErrorCodes.h"
#include "board/ParamIds.h"
#include "main/tests/AcquisitionRunSupport.h"
#include "setup/fClkSetup.h"
#include "setup/fEtcSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

#include <functional>
#include <map>

namespace {

// Board 0: multiplex, extra counters, PLL, sense selects 1 and 2 (model bit 10);
// board 1: a data-acquisition 0816-5M, a dynamic-signal model without DIO output (bit 15)
// but with all four sense selects (bits 10 and 13).
const char* const kBoards = R"(
[board]
model = 0x1424
seq_no = 0x71
multiplex = 1
extra_ctr = 1
ext_pll = 1
[board]
model = 0xE590
seq_no = 0x72
)";

class EtcSetup : public MainWindowTest {
protected:
    // Board 0 has the multiplex, extra-counter and PLL switches; board 1 is the 0816 model that
    // lacks DIO output.
    EtcSetup() : MainWindowTest(kBoards) {}

    // Opens the dialog on a board; `edit` runs on it while it is shown, then Ok or Cancel.
    void runDialog(int board, const std::function<void(TfrmEtcSetup&)>& edit, bool ok = true) {
        // A window is opened only once, so repeated calls in one test share the same window and
        // the TBoardInfo objects the test holds references to.
        if (!window) open();
        window->lstCardList->setCurrentRow(board);
        // edit is captured by reference, so the queued action must run during the click below,
        // before runDialog returns.
        recorder.modalActions.push_back([&edit, ok](QDialog& d) {
            // The cast relies on the next modal dialog being Etc. Setup; actions are consumed in
            // the order they were queued.
            auto& dialog = static_cast<TfrmEtcSetup&>(d);
            edit(dialog);
            (ok ? dialog.btnOk : dialog.btnCancel)->click();
            // The result the button click set is handed back as the dialog's modal result.
            return dialog.result();
        });
        window->btnEtcSetup->click();
    }

    static uint32_t param(uint32_t board, uint32_t id) {
        uint32_t v = 0;
        EXPECT_TRUE(QlGetParam(board, id, &v)) << id;
        // Only the low byte is compared for ids at or above ExtTriggerEnable, so a stored 0x101
        // reads as 1; lower ids are compared whole.
        return id >= QlParam::ExtTriggerEnable ? (v & 0xFF) : v;
    }
};

// One row of the Ok table: the program it applies to, the board to open on, the edits to make and
// the parameters to read back.
struct EtcCase {
    const char* name;
    Program program;
    int board;
    std::function<void(TfrmEtcSetup&)> edit;
    // Only the listed parameters are checked; any other parameter may hold anything.
    std::map<uint32_t, uint32_t> expected;
};

} // namespace

TEST_P(EtcSetup, OkSendsTheSwitches) {
    using P = Program;
    using D = TfrmEtcSetup&;
    const std::vector<EtcCase> cases = {
        {"trigger output inverted, DIO output, multiplex, extra counters",
         P::Daq,
         0,
         [](D d) {
             d.chkUseExtTrigger->setChecked(true);
             // With output mode and Invert on, this index yields the word 0x100110; the next case
             // shows that Invert alone does not change the word.
             d.cmbExtTrigger_Mode->setCurrentIndex(3);
             d.chkUseOutputMode->setChecked(true);
             d.chkInvert->setChecked(true);
             d.chkUseDioOutput->setChecked(true);
             d.chkUseMultiplex->setChecked(true);
             d.chkUseExtraCtr->setChecked(true);
         },
         {{QlParam::ExtTriggerWord, 0x100110},
          {QlParam::ExtTriggerEnable, 1},
          {QlParam::DioOutput, 1},
          {QlParam::MultiplexMode, 1},
          {QlParam::ExtraCtrEnable, 1}}},
        {"Invert counts only with the output mode",
         P::Daq,
         0,
         [](D d) {
             // Without the output-mode box, Invert must leave no trace, so index 4 yields only
             // 0x20004.
             d.chkUseExtTrigger->setChecked(true);
             d.cmbExtTrigger_Mode->setCurrentIndex(4);
             d.chkInvert->setChecked(true);
         },
         {{QlParam::ExtTriggerWord, 0x20004}, {QlParam::ExtTriggerEnable, 1}}},
        {"sense gains and grounds",
         P::Daq,
         0,
         [](D d) {
             // Combo indices reach the parameters unchanged, and every gain or ground that was not
             // touched must read 0.
             d.cmbSenseGain[0]->setCurrentIndex(3);
             d.cmbSenseGain[2]->setCurrentIndex(1);
             d.chkExtGnd[1]->setChecked(true);
         },
         {{QlParam::SenseGain0, 3},
          {QlParam::SenseGain1, 0},
          {QlParam::SenseGain2, 1},
          {QlParam::SenseGain3, 0},
          {QlParam::SenseExtGnd0, 0},
          {QlParam::SenseExtGnd1, 1},
          {QlParam::SenseExtGnd2, 0},
          {QlParam::SenseExtGnd3, 0}}},
        {"packed, DIO output, extra counters, PLL, sense selects",
         P::Dsa,
         0,
         [](D d) {
             d.chkUsePacked->setChecked(true);
             d.chkUseDioOutput->setChecked(true);
             d.chkUseExtraCtr->setChecked(true);
             d.chkUseExtPLLClock->setChecked(true);
             // The boxes are numbered from zero and the parameters from one, so box 1 sets
             // SenseSelect2 while SenseSelect1 stays 0.
             d.chkSenseSel[1]->setChecked(true);
         },
         {{QlParam::PackedDataMode, 1},
          {QlParam::DioOutput, 1},
          {QlParam::ExtraCtrEnable, 1},
          {QlParam::ExtPllClockEnable, 1},
          {QlParam::SenseSelect1, 0},
          {QlParam::SenseSelect2, 1}}},
        {"a model without DIO output never keeps it",
         P::Dsa,
         1,
         [](D d) {
             // Checking a disabled box in code still works, so Ok itself must send 0 for this
             // model.
             EXPECT_FALSE(d.chkUseDioOutput->isEnabled());
             d.chkUseDioOutput->setChecked(true);
             // Box 3 maps to SenseSelect4, which board 1 has.
             d.chkSenseSel[3]->setChecked(true);
         },
         {{QlParam::DioOutput, 0}, {QlParam::SenseSelect4, 1}}},
    };
    for (const EtcCase& c : cases) {
        // Each case belongs to one program; cases of the other program are skipped.
        if (c.program != program()) continue;
        SCOPED_TRACE(c.name);
        runDialog(c.board, c.edit);
        // A good Ok raises no message box.
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        for (const auto& [id, value] : c.expected)
            EXPECT_EQ(param(uint32_t(c.board), id), value) << "parameter " << id;
        // The window is dropped and the simulator's state folder is removed, so parameters sent by
        // one case do not carry into the next.
        window.reset();
        std::filesystem::remove_all(sim.stateFolder());
    }
}

TEST_P(EtcSetup, DataAcquisitionSenseGroupsShowWhatTheBoardHolds) {
    if (!daq()) GTEST_SKIP() << "data-acquisition boards only";
    open();
    // Values are set before the dialog opens, so the dialog has to read them from the board.
    ASSERT_TRUE(QlSetParam(0, QlParam::SenseGain0, 2));
    ASSERT_TRUE(QlSetParam(0, QlParam::SenseExtGnd3, 1));
    runDialog(0, [](TfrmEtcSetup& d) {
        // Gain index 2 is shown as "x4".
        EXPECT_EQ(d.cmbSenseGain[0]->currentText(), "x4");
        EXPECT_TRUE(d.chkExtGnd[3]->isChecked());
        for (QGroupBox* g : d.grpSense)
            EXPECT_TRUE(g->isVisibleTo(&d));
    });
    EXPECT_EQ(param(0, QlParam::SenseGain0), 2u) << "stored back unchanged";
    EXPECT_EQ(param(0, QlParam::SenseExtGnd3), 1u);

    // The 0816 boards have no sense groups: they are not shown and Ok keeps their values.
    TBoardInfo& fast = *window->BoardInfoAt(1);
    // Set directly on the window's record; Ok must not overwrite it.
    fast.SenseInfo[2] = {.UseExtGND = true, .Gain = 3};
    runDialog(1, [](TfrmEtcSetup& d) {
        for (QGroupBox* g : d.grpSense)
            EXPECT_FALSE(g->isVisibleTo(&d));
    });
    EXPECT_EQ(fast.SenseInfo[2].Gain, 3);
    EXPECT_TRUE(fast.SenseInfo[2].UseExtGND);
}

TEST_P(EtcSetup, SlaveClockDivisorIsKeptWhileItsBoxIsOff) {
    if (daq()) GTEST_SKIP() << "dynamic-signal boards only";
    open();
    TBoardInfo& info = *window->BoardInfoAt(0);
    info.SlaveClkDiv = 12;
    runDialog(0, [](TfrmEtcSetup& d) {
        // While its box is off the edit is disabled, and text typed into it is ignored on Ok.
        EXPECT_FALSE(d.edSlaveClkDiv->isEnabled());
        d.edSlaveClkDiv->setText("99");
    });
    EXPECT_EQ(info.SlaveClkDiv, 12);
    runDialog(0, [](TfrmEtcSetup& d) {
        d.chkUseSlaveClkDiv->setChecked(true);
        // Text that is not a number is stored as divisor 1, while the box state is still kept.
        d.edSlaveClkDiv->setText("x");
    });
    EXPECT_TRUE(info.UseSlaveClkDiv);
    EXPECT_EQ(info.SlaveClkDiv, 1) << "not a number";
}

TEST_P(EtcSetup, CancelStoresNothing) {
    open();
    const TBoardInfo before = *window->BoardInfoAt(0);
    runDialog(
        0, [](TfrmEtcSetup& d) { d.chkUseExtraCtr->setChecked(true); }, false);
    EXPECT_EQ(window->BoardInfoAt(0)->UseExtraCtr, before.UseExtraCtr);
    // The board starts with extra counters off, and Cancel must not send them.
    EXPECT_EQ(param(0, QlParam::ExtraCtrEnable), 0u);
}

QL_BOTH_PROGRAMS(EtcSetup);

// Regrouping or switching a board's lines under a running acquisition is not on.
class EtcSetupRun : public AcquisitionRun {};

TEST_P(EtcSetupRun, IsNotAvailableWhileARunGoesOn) {
    TfrmMain& w = configure();
    start();
    // The handler is also called directly, to show it opens no dialog even when reached without
    // the button.
    EXPECT_FALSE(w.btnEtcSetup->isEnabled());
    w.btnEtcSetupClick();
    EXPECT_EQ(recorder.modalCount, 0);
    stop();
    // The button comes back only once the stop has completed, so the test waits for it.
    ASSERT_TRUE(waitUntil([&w] { return w.btnEtcSetup->isEnabled(); }));
}

QL_BOTH_PROGRAMS(EtcSetupRun);

// A slave whose clock divisor does not split the leader's rate divisor (80 MHz / 1000 Hz =
// 80000) cannot start with the group: the run ends with the library's refusal, and a divisor
// that fits lets the next Start run.
class SlaveClockRun : public AcquisitionRun {
protected:
    // Adds a second board whose mode 0x10002 is the one the main window lists as Slave.
    SlaveClockRun()
        : AcquisitionRun(std::string(kManualBoard) +
                         "[board]\nmodel = 0x1120\nseq_no = 0x42\nmode = 0x10002\nai = 4\n") {}

    // Etc. Setup on the slave, then Apply in Clock Setup sends the divisor to it.
    void setSlaveDivisor(const char* divisor) {
        // Row 1 is the slave.
        window->lstCardList->setCurrentRow(1);
        recorder.modalActions.push_back([divisor](QDialog& d) {
            auto& dialog = static_cast<TfrmEtcSetup&>(d);
            dialog.chkUseSlaveClkDiv->setChecked(true);
            dialog.edSlaveClkDiv->setText(QString::fromLatin1(divisor));
            dialog.btnOk->click();
            return dialog.result();
        });
        window->btnEtcSetup->click();
        // Clock Setup's Apply is what sends the divisor to the library.
        window->btnClockSetup->click();
        ASSERT_TRUE(window->FClockSetup);
        window->FClockSetup->btnApply->click();
        // Row 0 is reselected so Start runs the group from its leader.
        window->lstCardList->setCurrentRow(0);
    }
};

TEST_P(SlaveClockRun, StartsOnlyWithADivisorThatFitsTheLeadersClock) {
    TfrmMain& w = configure();
    // 80000 / 256 = 312.5, not a whole number, so the start must be refused.
    setSlaveDivisor("256");
    ASSERT_TRUE(recorder.errors.isEmpty()) << recorder.errors.join(" | ").toStdString();
    uint32_t held = 0;
    ASSERT_TRUE(QlGetParam(1, QlParam::SlaveClockDivisor, &held));
    EXPECT_EQ(held, 256u);

    w.btnStart->click();
    // The refused start ends the read thread; the Start button returns only after that.
    ASSERT_TRUE(waitUntil([&w] { return w.FReadThread && w.FReadThread->isFinished(); }));
    ASSERT_TRUE(waitUntil([&w] { return w.btnStart->isEnabled(); }));
    EXPECT_EQ(recorder.errors,
              QStringList{QString::fromStdString(BoardErrorText(program(), QlError::CannotStart))})
        << "nothing to stop after a refused start";
    EXPECT_FALSE(w.btnStop->isEnabled());
    EXPECT_EQ(readyBlocks(), -1) << "the group does not acquire";

    recorder.errors.clear();
    // 80000 / 128 = 625, a whole number, so this divisor lets the group start.
    setSlaveDivisor("128");
    ASSERT_TRUE(QlGetParam(1, QlParam::SlaveClockDivisor, &held));
    EXPECT_EQ(held, 128u) << "Etc. Setup works again after the refused start";
    start();
    feed(1);
    stop();
    EXPECT_EQ(recorder.errors, QStringList());
}

// Only the dynamic-signal program has slave clock divisors, so only it is instantiated.
INSTANTIATE_TEST_SUITE_P(Programs, SlaveClockRun, ::testing::Values(Program::Dsa), programName);
