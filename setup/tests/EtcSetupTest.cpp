// "Etc. Setup": what Ok sends of each switch, what the dialog shows of the board, and what
// Cancel and a switched-off box leave alone.

#include "board/ParamIds.h"
#include "setup/fEtcSetup.h"
#include "tests/ToolWindowTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <map>
#include <vector>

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

// Fixture on the two boards of kBoards; program() names the program the parameterised run drives,
// and daq() says whether it is the data-acquisition one.
class EtcSetup : public ToolWindowTest {
protected:
    EtcSetup() : ToolWindowTest(kBoards) {}

    // Opens the dialog on a board; `edit` runs on it while it is shown, then Ok or Cancel.
    // After Ok the settings go to the board as the main window sends them.
    void runDialog(int board, const std::function<void(TfrmEtcSetup&)>& edit, bool ok = true) {
        // Boards are listed only when none are yet, so a test that listed them first and holds a
        // TBoardInfo reference sees the same record the dialog writes to.
        if (host.boards.empty()) listBoards();
        // Selected and group board both name `board`, so the dialog and the sends after Ok act on
        // the same board.
        host.selectedBoard = host.groupBoard = board;
        TfrmEtcSetup dialog(program(), host);
        // The board number is set before FormCreate, since the controls already show that board's
        // values when `edit` gets the dialog.
        dialog.FCurrBoardNo = board;
        dialog.FormCreate();
        edit(dialog);
        (ok ? dialog.btnOk : dialog.btnCancel)->click();
        // Cancel returns here, so nothing is sent; CancelStoresNothing relies on this.
        if (dialog.result() != QDialog::Accepted) return;
        // Sense settings are sent only in the data-acquisition program; the etc. settings are sent
        // in both.
        if (daq()) host.SendBoardSettings(BoardSetting::SenseInfo);
        host.SendBoardSettings(BoardSetting::EtcInfo);
    }

    // A failed read fails the test and names the id. For ids from ExtTriggerEnable upward, only
    // the low byte is compared: a stored 0x1FF reads as 0xFF.
    static uint32_t param(uint32_t board, uint32_t id) {
        uint32_t v = 0;
        EXPECT_TRUE(QlGetParam(board, id, &v)) << id;
        return id >= QlParam::ExtTriggerEnable ? (v & 0xFF) : v;
    }
};

// One edit of the dialog on one board of kBoards, run only in `program`; `expected` lists the
// parameters checked after Ok, and no others.
struct EtcCase {
    const char* name;
    Program program;
    int board;
    std::function<void(TfrmEtcSetup&)> edit;
    std::map<uint32_t, uint32_t> expected;
};

} // namespace

TEST_P(EtcSetup, OkSendsTheSwitches) {
    using P = Program;
    using D = TfrmEtcSetup&;
    // The first two cases differ in mode index and output mode. Index 3 with output mode and
    // Invert expects 0x100110. Index 4 with Invert but without output mode expects 0x20004, so
    // Invert does nothing without the output mode.
    const std::vector<EtcCase> cases = {
        {"trigger output inverted, DIO output, multiplex, extra counters",
         P::Daq,
         0,
         [](D d) {
             d.chkUseExtTrigger->setChecked(true);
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
             d.chkUseExtTrigger->setChecked(true);
             d.cmbExtTrigger_Mode->setCurrentIndex(4);
             d.chkInvert->setChecked(true);
         },
         {{QlParam::ExtTriggerWord, 0x20004}, {QlParam::ExtTriggerEnable, 1}}},
        {"sense gains and grounds",
         P::Daq,
         0,
         [](D d) {
             // All eight sense parameters are listed, so those not touched must read 0.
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
             // chkSenseSel is indexed from 0: box 1 is SenseSelect2, while SenseSelect1 stays 0.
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
             // On board 1 the box is disabled; checking it anyway must still send 0.
             EXPECT_FALSE(d.chkUseDioOutput->isEnabled());
             d.chkUseDioOutput->setChecked(true);
             d.chkSenseSel[3]->setChecked(true);
         },
         {{QlParam::DioOutput, 0}, {QlParam::SenseSelect4, 1}}},
    };
    // Cases of the other program are skipped; powerCycle runs after each case before the next one
    // starts.
    for (const EtcCase& c : cases) {
        if (c.program != program()) continue;
        SCOPED_TRACE(c.name);
        runDialog(c.board, c.edit);
        // Any message recorded during the case fails it, listed joined by " | ".
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        for (const auto& [id, value] : c.expected)
            EXPECT_EQ(param(uint32_t(c.board), id), value) << "parameter " << id;
        powerCycle();
    }
}

TEST_P(EtcSetup, DataAcquisitionSenseGroupsShowWhatTheBoardHolds) {
    if (!daq()) GTEST_SKIP() << "data-acquisition boards only";
    listBoards();
    // Values are put on the board before the dialog opens: gain 2 must show as "x4", and Ok must
    // store both values back unchanged.
    ASSERT_TRUE(QlSetParam(0, QlParam::SenseGain0, 2));
    ASSERT_TRUE(QlSetParam(0, QlParam::SenseExtGnd3, 1));
    runDialog(0, [](TfrmEtcSetup& d) {
        EXPECT_EQ(d.cmbSenseGain[0]->currentText(), "x4");
        EXPECT_TRUE(d.chkExtGnd[3]->isChecked());
        for (QGroupBox* g : d.grpSense)
            EXPECT_TRUE(g->isVisibleTo(&d));
    });
    EXPECT_EQ(param(0, QlParam::SenseGain0), 2u) << "stored back unchanged";
    EXPECT_EQ(param(0, QlParam::SenseExtGnd3), 1u);

    // The 0816 boards have no sense groups: they are not shown and Ok keeps their values.
    TBoardInfo& fast = *host.boards[1];
    // The host record of board 1 is changed directly, because its dialog has no sense groups that
    // could show or set it.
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
    listBoards();
    TBoardInfo& info = *host.boards[0];
    info.SlaveClkDiv = 12;
    runDialog(0, [](TfrmEtcSetup& d) {
        EXPECT_FALSE(d.edSlaveClkDiv->isEnabled());
        // Text typed into the disabled field must not reach the record: it stays 12.
        d.edSlaveClkDiv->setText("99");
    });
    EXPECT_EQ(info.SlaveClkDiv, 12);
    runDialog(0, [](TfrmEtcSetup& d) {
        d.chkUseSlaveClkDiv->setChecked(true);
        // A box that is on with text that is not a number stores 1.
        d.edSlaveClkDiv->setText("x");
    });
    EXPECT_TRUE(info.UseSlaveClkDiv);
    EXPECT_EQ(info.SlaveClkDiv, 1) << "not a number";
}

TEST_P(EtcSetup, CancelStoresNothing) {
    listBoards();
    // The record is copied before the dialog, so the check below compares it with its state before
    // the dialog.
    const TBoardInfo before = *host.boards[0];
    runDialog(
        0, [](TfrmEtcSetup& d) { d.chkUseExtraCtr->setChecked(true); }, false);
    EXPECT_EQ(host.boards[0]->UseExtraCtr, before.UseExtraCtr);
    EXPECT_EQ(param(0, QlParam::ExtraCtrEnable), 0u);
}

QL_BOTH_PROGRAMS(EtcSetup);
