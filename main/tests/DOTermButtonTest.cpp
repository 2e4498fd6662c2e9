// The "DO Terminal" as the main window opens it: the refusal of a model without outputs, the
// one window re-aimed, and the mask it sets showing in a run.

#include "acquisition/BitsToText.h"
#include "board/ParamIds.h"
#include "main/tests/AcquisitionRunSupport.h"
#include "terminals/fDoTerm.h"
#include "terminals/tests/DioBoards.h"

#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace {

class DOTermButton : public MainWindowTest {
protected:
    DOTermButton() : MainWindowTest(kDioBoards) {}

    TfrmDOTerm* press(int board) {
        window->lstCardList->setCurrentRow(board);
        window->btnDOTerm->click();
        return window->FDOTerm;
    }
};

} // namespace

// The dynamic-signal program refuses models with bit 15; the data-acquisition program
// serves them. While its window is open, the data-acquisition program only re-aims it.
TEST_P(DOTermButton, BitFifteenModelsAndReopening) {
    open();
    TfrmDOTerm* first = press(2);
    ASSERT_NE(first, nullptr);
    TfrmDOTerm* dlg = press(3);
    if (!daq()) {
        EXPECT_EQ(recorder.messages, QStringList{"This board has no digital outputs"});
        EXPECT_EQ(dlg->FCurrBoardNo, 2) << "the refused board does not take the window";
        EXPECT_EQ(dlg->lstChannelListDI->count(), 0);
        return;
    }
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(dlg, first);
    EXPECT_EQ(dlg->FCurrBoardNo, 3);
    EXPECT_EQ(dlg->lstChannelListDI->count(), 0) << "the list stays the first board's";
}

QL_BOTH_PROGRAMS(DOTermButton);

namespace {

// Outputs set in the window, with the board's DIO-output switch on, show in the DI column
// of a run: bits 8 to 15 carry the mask, the others the inputs.
class DOTermRun : public AcquisitionRun {
protected:
    DOTermRun() : AcquisitionRun(std::string(kManualBoard) + "dio_out = 1\n") {}
};

TEST_P(DOTermRun, TheRunShowsTheMask) {
    TfrmMain& w = configure();
    w.lstCardList->setCurrentRow(0);
    w.btnDOTerm->click();
    ASSERT_NE(w.FDOTerm, nullptr);
    tick(*w.FDOTerm->lstHiByte, 0x81);
    w.FDOTerm->btnSetDO->click();
    ASSERT_TRUE(QlSetParam(0, QlParam::DioOutput, 1));
    ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    showPage(PageDI);
    start();
    feed(1);
    stop();
    const QTableWidgetItem* cell = w.grdDI32->item(0, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), BitsToText((digitalAt(0) & ~0xFF00u) | 0x8100u, 32, 4));
}

QL_BOTH_PROGRAMS(DOTermRun);

} // namespace
