#include "calibration/frmShiftRegCtrlDialog.h"
#include "main/tests/MainWindowTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>

#include <functional>

namespace {

// Board 0 has no shift register; board 1 is an 0824 with amplifier inputs.
const char* const kShiftRegBoards = R"(
[board]
model = 0x1210
seq_no = 0x81
[board]
model = 0x4214
seq_no = 0x82
ai = 8
ai_amp = 1
ctr_adj = 1
resolution = 24
)";

class ShiftReg : public MainWindowTest {
protected:
    ShiftReg() : MainWindowTest(kShiftRegBoards) {}

    // Opens the dialog on board 1; `edit` runs while it is shown, then Ok or Cancel.
    void runDialog(const std::function<void(TfrmShiftRegCtrlDlg&)>& edit, bool ok) {
        if (!window) open();
        window->lstCardList->setCurrentRow(1);
        recorder.modalActions.push_back([&edit, ok](QDialog& d) {
            auto& dialog = static_cast<TfrmShiftRegCtrlDlg&>(d);
            edit(dialog);
            return ok ? QDialog::Accepted : QDialog::Rejected;
        });
        window->btSetShift->click();
    }

    static dsa::TQlChannelProp prop(uint32_t ch) {
        dsa::TQlChannelProp p{};
        EXPECT_TRUE(QlGetChannelPropDsa(1, ch, &p));
        return p;
    }
};

} // namespace

TEST_P(ShiftReg, OtherBoardsGetTheMessageAndNoDialog) {
    if (daq()) GTEST_SKIP() << "dynamic-signal boards only";
    open();
    window->lstCardList->setCurrentRow(0);
    window->btSetShift->click();
    EXPECT_EQ(recorder.messages, QStringList{"No TARVI-0824 or TARVI-0424 BAORD"});
    EXPECT_EQ(recorder.modalCount, 0);
}

// Gain index 1 ("5") of channel 3 travels as 2 in bits 0-1 of word 2; the DIO lines are
// inputs (DIO output off), which is bit 7 of word 0, and the boards power on with every ICP
// current off (bits 4, 8, 14 of word 1, 2 and 12 of word 2, 0, 6, 10 of word 3). The
// channel's factor drops to a fifth.
TEST_P(ShiftReg, ApplyWritesTheChannelsAndLogsTheWords) {
    if (daq()) GTEST_SKIP() << "dynamic-signal boards only";
    open();
    const float before = QlGetChannelFactor(1, 3);
    runDialog(
        [](TfrmShiftRegCtrlDlg& d) {
            d.findChild<QComboBox*>("cmbGainCh3")->setCurrentIndex(1);
            d.btnApply->click();
            const QStringList memo = d.Memo1->toPlainText().split('\n');
            ASSERT_EQ(memo.size(), 4);
            EXPECT_EQ(memo[0].toStdString(), "SHIFT DATA : [0][0080] [ 0000 0000 1000 0000 ]");
            EXPECT_EQ(memo[2].toStdString(), "SHIFT DATA : [2][1006] [ 0001 0000 0000 0110 ]");
        },
        true);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    EXPECT_EQ(prop(3).AmpGain, 1);
    EXPECT_FLOAT_EQ(QlGetChannelFactor(1, 3), before / 5);
    const QString log = window->Memo1->toPlainText();
    EXPECT_TRUE(log.contains("SHIFT DATA : [0][0080]\nSHIFT DATA : [1][4110]\n"
                             "SHIFT DATA : [2][1006]\nSHIFT DATA : [3][0441]"))
        << log.toStdString();
    // Ok keeps the choice and the settings file has it.
    EXPECT_EQ(window->FShiftRegData.AnalogAndDioVal[3].AmpGainIdx, 1);
    EXPECT_TRUE(settingsText().contains("CH3 - Gain=1"));
}

TEST_P(ShiftReg, CancelAfterApplyRestoresTheOpeningSettings) {
    if (daq()) GTEST_SKIP() << "dynamic-signal boards only";
    runDialog(
        [](TfrmShiftRegCtrlDlg& d) {
            d.cmbAll[1]->setCurrentIndex(3);
            d.btAll[1]->click();
            d.findChild<QComboBox*>("cmbAcFreqCh6")->setCurrentIndex(2);
            d.btnApply->click();
            EXPECT_EQ(prop(5).AmpGain, 3);
            EXPECT_EQ(prop(6).AcCoupling, 2);
        },
        false);
    EXPECT_EQ(prop(5).AmpGain, 0);
    EXPECT_EQ(prop(6).AcCoupling, 0);
    EXPECT_EQ(window->FShiftRegData.AnalogAndDioVal[5].AmpGainIdx, 0);
}

// Flag parameters carry other bits above their low byte: a clock output that is off and a
// DIO that is not an output read as such.
TEST_P(ShiftReg, FlagsAreTheirLowByte) {
    if (daq()) GTEST_SKIP() << "dynamic-signal boards only";
    open();
    ASSERT_TRUE(QlSetParam(1, QlParam::ClkOut0Enable, 0));
    ASSERT_TRUE(QlSetParam(1, QlParam::ClkOut1Enable, 1));
    ASSERT_TRUE(QlSetParam(1, QlParam::DioOutput, 0));
    runDialog(
        [](TfrmShiftRegCtrlDlg& d) {
            EXPECT_EQ(d.FTempShiftRegData.IsExtClk1Output, 0);
            EXPECT_EQ(d.FTempShiftRegData.IsExtClk2Output, 1);
            EXPECT_EQ(d.FTempShiftRegData.IsDioInput, 1);
        },
        false);
}

TEST_P(ShiftReg, SettingsFileValuesAreCheckedWhenRead) {
    if (daq()) GTEST_SKIP() << "dynamic-signal boards only";
    writeSettings("[SHIFT REG - Analog and DIO Setup]\n"
                  "CH1 - Gain=7\nCH2 - DIO AC/DC Coupling=-3\nCH4 - Gain=2\n");
    TfrmMain& w = open();
    EXPECT_EQ(w.FShiftRegData.AnalogAndDioVal[1].AmpGainIdx, 0);
    EXPECT_EQ(w.FShiftRegData.AnalogAndDioVal[2].AcDcDio, 0);
    EXPECT_EQ(w.FShiftRegData.AnalogAndDioVal[4].AmpGainIdx, 2);
}

// Ok loads the shift registers of the dialog's board, not of the board that leads the group:
// its ICP current flows only then. Cancel loads nothing.
TEST_P(ShiftReg, OkLoadsTheDialogsBoard) {
    if (daq()) GTEST_SKIP() << "dynamic-signal boards only";
    const auto status = [](uint32_t ch) {
        dsa::TQlChannelPropICP icp{};
        EXPECT_TRUE(QlGetAIChannelPropICP(1, ch, &icp));
        return icp.IcpStatus;
    };
    const auto currentOn = [](TfrmShiftRegCtrlDlg& d) {
        d.findChild<QComboBox*>("cmbIcpCh2")->setCurrentIndex(0); // "ON"
        d.btnApply->click();
    };
    open();
    window->chkUseMasterSlave->click();
    ASSERT_EQ(window->SyncBoardNo, 0) << "board 0 leads the group";
    runDialog(currentOn, false);
    EXPECT_EQ(status(2), 0) << "cancelled";
    runDialog(currentOn, true);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    EXPECT_EQ(status(2), 1);
    EXPECT_EQ(status(0), 0) << "left off";
}

QL_BOTH_PROGRAMS(ShiftReg);
