// Needs the main window: it lists the built-in boards and opens the tools on them.
// The substitute's built-in board set, as a user without a board set of their own meets it:
// every path that depends on a board's model bits or capabilities is reached on it.

#include "board/ParamIds.h"
#include "calibration/frmShiftRegCtrlDialog.h"
#include "main/tests/MainWindowTestSupport.h"
#include "terminals/fRs485Term.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

#include <functional>

namespace {

class DefaultBoards : public MainWindowTest {
protected:
    // Selects the first listed board that `wanted` accepts, as the user would; its number,
    // or -1 when the set has none.
    int selectBoard(const std::function<bool(uint32_t, const TSpecInfo&)>& wanted) {
        for (int i = 0; i < window->BoardCount; ++i) {
            if (!wanted(uint32_t(i), window->BoardInfoAt(i)->SpecInfo)) continue;
            window->lstCardList->setCurrentRow(i);
            return i;
        }
        return -1;
    }
};

} // namespace

// A model with bit 15 and input amplifiers: the shift-register control shows its narrow form
// (channels 0 to 3, no " Etc. Information "), and a gain chosen there scales the channel.
TEST_P(DefaultBoards, TheNarrowShiftRegisterFormDrivesAmplifiers) {
    if (daq()) GTEST_SKIP() << "dynamic-signal boards only";
    TfrmMain& w = open();
    const int board = selectBoard([](uint32_t, const TSpecInfo& s) {
        return (s.ModelNo & 0x8000) && s.SupportAI_AMP && s.SupportCTR_ADJ;
    });
    ASSERT_GE(board, 0) << "no board with bit 15 and amplifiers";
    const float before = QlGetChannelFactor(uint32_t(board), 3);
    recorder.modalActions.push_back([](QDialog& d) {
        auto& dialog = static_cast<TfrmShiftRegCtrlDlg&>(d);
        EXPECT_FALSE(dialog.findChild<QComboBox*>("cmbGainCh4")->isEnabled());
        EXPECT_TRUE(dialog.findChild<QComboBox*>("cmbGainCh3")->isEnabled());
        EXPECT_TRUE(dialog.grpEtcInfo->isHidden());
        dialog.findChild<QComboBox*>("cmbGainCh3")->setCurrentIndex(1); // a gain of 5
        return int(QDialog::Accepted);
    });
    w.btSetShift->click();
    EXPECT_EQ(recorder.modalCount, 1);
    EXPECT_EQ(recorder.messages, QStringList());
    EXPECT_FLOAT_EQ(QlGetChannelFactor(uint32_t(board), 3), before / 5);
}

// A model with bit 0x2000 and RS-485: the terminal offers the sub-board, and choosing it
// routes the board's line there.
TEST_P(DefaultBoards, TheRs485TerminalRoutesToASubBoard) {
    TfrmMain& w = open();
    const int board = selectBoard(
        [](uint32_t, const TSpecInfo& s) { return (s.ModelNo & 0x2000) && s.SupportRs485; });
    ASSERT_GE(board, 0) << "no RS-485 board with a sub-board";
    w.btnRs485Term->click();
    auto* term = w.findChild<TfrmRs485Term*>(QStringLiteral("frmRs485Term"));
    ASSERT_NE(term, nullptr);
    ASSERT_TRUE(term->chkSelSubBoard->isEnabled());
    term->chkSelSubBoard->click();
    EXPECT_EQ(recorder.messages, QStringList());
    uint8_t routed = 0;
    if (daq()) {
        daq::TQlBoardRs485Prop prop{};
        ASSERT_TRUE(QlGetPropRS485Daq(uint32_t(board), &prop));
        routed = prop.SelSubBoard;
    } else {
        dsa::TQlBoardRs485Prop prop{};
        ASSERT_TRUE(QlGetPropRS485Dsa(uint32_t(board), &prop));
        routed = prop.SelSubBoard;
    }
    EXPECT_EQ(routed, 1);
}

// A dynamic-signal board with counter clock outputs whose configuration word lets them take
// effect: "&Ok" of the channel dialog sends what was set for it.
TEST_P(DefaultBoards, CounterClockOutputsReachABoardThatTakesThem) {
    if (daq()) GTEST_SKIP() << "every data-acquisition board takes its outputs";
    TfrmMain& w = open();
    // Bit 6 of the configuration word makes a board keep its outputs as they are.
    const int board = selectBoard([](uint32_t b, const TSpecInfo& s) {
        return s.SupportCTR_ClkOut && (QlReadDwordEx(b, 1, 0) & 0x40) == 0;
    });
    ASSERT_GE(board, 0) << "every board with counter clock outputs keeps them";
    const auto target = uint32_t(board);
    w.BoardInfoAt(board)->CtrClkOut[0] = TCtrClkOut{true, 7, 9, 0, 2};
    recorder.modalActions.push_back([](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        return d.result();
    });
    w.btnChannel->click();
    EXPECT_EQ(recorder.messages, QStringList());
    uint32_t enable = 0, high = 0, low = 0;
    ASSERT_TRUE(QlGetParam(target, QlParam::CtrClkOutEnable(0), &enable));
    ASSERT_TRUE(QlGetParam(target, QlParam::CtrClkOutHigh(0), &high));
    ASSERT_TRUE(QlGetParam(target, QlParam::CtrClkOutLow(0), &low));
    EXPECT_TRUE(ParamFlag(enable));
    EXPECT_EQ(high, 7u);
    EXPECT_EQ(low, 9u);
}

QL_BOTH_PROGRAMS(DefaultBoards);
