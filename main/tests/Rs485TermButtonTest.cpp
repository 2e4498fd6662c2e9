// "RS485 Terminal" in the main window: which boards it is offered for, and that it opens the
// terminal on the selected board. The terminal itself is tested in terminals/.

#include "main/tests/MainWindowTestSupport.h"
#include "terminals/fRs485Term.h"
#include "terminals/tests/SerialBoards.h"

#include <QComboBox>
#include <QListWidget>

namespace {

class Rs485TermButton : public MainWindowTest {
protected:
    Rs485TermButton() : MainWindowTest(kSerialBoards) {}
};

} // namespace

TEST_P(Rs485TermButton, TheButtonNeedsABoardWithASerialPort) {
    TfrmMain& main = open();
    const bool expected[] = {true, true, false};
    for (int board = 0; board < 3; ++board) {
        main.lstCardList->setCurrentRow(board);
        EXPECT_EQ(main.btnRs485Term->isEnabled(), expected[board]) << board;
    }
}

TEST_P(Rs485TermButton, OpensTheTerminalOnTheSelectedBoard) {
    TfrmMain& main = open();
    main.lstCardList->setCurrentRow(1);
    EXPECT_TRUE(main.btnRs485Term->isEnabled());
    main.btnRs485Term->click();
    auto* term = main.findChild<TfrmRs485Term*>(QStringLiteral("frmRs485Term"));
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(term->cmbCommList->currentIndex(), 1);
}

QL_BOTH_PROGRAMS(Rs485TermButton);
