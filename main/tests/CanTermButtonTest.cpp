// The CAN terminal as the main window opens it: one window per board, the refusal of a board
// without CAN, and an open failure that leaves the main window as it was.

#include "main/tests/MainWindowTestSupport.h"
#include "terminals/fCanTerm.h"
#include "terminals/tests/CanBoards.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class CanTermButton : public MainWindowTest {
protected:
    explicit CanTermButton(const std::string& config = kCanBoards) : MainWindowTest(config) {}

    TfrmCanTerm* press(int board) {
        // Logs in the test's own folder: tests run side by side.
        window->FLogFolder = folder.path();
        window->lstCardList->setCurrentRow(board);
        window->btnCanTerm->click();
        return window->findChildren<TfrmCanTerm*>().isEmpty() ? nullptr : find(board);
    }
    TfrmCanTerm* find(int board) {
        for (TfrmCanTerm* t : window->findChildren<TfrmCanTerm*>())
            if (t->FCurrBoardNo == board) return t;
        return nullptr;
    }
};

class CanTermOpenFaults : public CanTermButton {
protected:
    CanTermOpenFaults()
        : CanTermButton(std::string(kCanBoards) + "[fault]\nentry = QlOpenCAN\ncode = 775\n") {}
};

} // namespace

// Each board's terminal logs into its own file; the first keeps the usual name.
TEST_P(CanTermButton, TerminalsOfTwoBoardsWriteTwoLogs) {
    open();
    TfrmCanTerm* first = press(1);
    TfrmCanTerm* second = press(0);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(press(1), first) << "one window per board";
    EXPECT_EQ(QFileInfo(first->LogFileName()).fileName(), "log_1616_can.txt");
    EXPECT_EQ(QFileInfo(second->LogFileName()).fileName(), "log_1616_can_0.txt");
    window->lstCardList->setCurrentRow(2);
    window->btnCanTerm->click();
    EXPECT_EQ(recorder.messages.last(), "CAN port is not supported");
    // "&Close" closes the window (and with it the board's CAN), and so does Escape.
    const QPointer<TfrmCanTerm> closedByButton = first, closedByKey = second;
    first->btnClose->click();
    QTest::keyClick(second, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closedByButton.isNull());
    EXPECT_TRUE(closedByKey.isNull());
    TQlBoardCanProp prop{};
    EXPECT_FALSE(QlGetPropCAN(1, 0, &prop)) << "the CAN of a closed terminal's board is closed";
    TfrmCanTerm* again = press(1);
    ASSERT_TRUE(again);
    EXPECT_EQ(QFileInfo(again->LogFileName()).fileName(), "log_1616_can.txt");
}

// A board whose CAN cannot open still gives a whole window, which cannot start.
TEST_P(CanTermOpenFaults, OpenFailureLeavesAWholeWindowThatCannotStart) {
    open();
    const bool mainStart = window->btnStart->isEnabled();
    TfrmCanTerm* t = press(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(recorder.errors, QStringList{"Cannot supported function"});
    EXPECT_FALSE(t->btnReadStart->isEnabled());
    EXPECT_FALSE(t->btnWriteStart->isEnabled());
    EXPECT_EQ(window->btnStart->isEnabled(), mainStart);
    EXPECT_EQ(t->lstChannelListCAN->count(), 2);
    t->cmbWriteCanNo->setCurrentIndex(0);
    t->txtWriteArbId->setText("1");
    t->txtWriteDataList->setPlainText("1");
    t->btnWriteAdd->click();
    EXPECT_EQ(t->lsvWriteArbList->topLevelItemCount(), 1);
}

QL_BOTH_PROGRAMS(CanTermButton);
QL_BOTH_PROGRAMS(CanTermOpenFaults);
