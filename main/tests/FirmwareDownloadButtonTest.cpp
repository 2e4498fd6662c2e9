// "FW Download" / "Firm Down" in the main window: which boards it is offered for, and that it
// opens the download dialog on the selected board. The dialog itself is tested in download/.

#include "download/fFirmDown.h"
#include "download/tests/FirmwareBoards.h"
#include "main/tests/MainWindowTestSupport.h"

#include <QListWidget>

namespace {

class FirmwareDownloadButton : public MainWindowTest {
protected:
    FirmwareDownloadButton() : MainWindowTest(kBoards) {}
};

} // namespace

// The data-acquisition program offers it only for the 5 MHz models, on every selection
// again; the dynamic-signal program for every board.
TEST_P(FirmwareDownloadButton, TheButtonFollowsTheModelOfTheSelectedBoard) {
    TfrmMain& w = open();
    EXPECT_EQ(w.btnFwDownload->text(), daq() ? "FW Download" : "Firm Down");
    for (const int row : {0, 1, 0}) {
        w.lstCardList->setCurrentRow(row);
        EXPECT_EQ(w.btnFwDownload->isEnabled(), !daq() || row == 1) << row;
    }
}

TEST_P(FirmwareDownloadButton, OpensTheDialogOnTheSelectedBoard) {
    TfrmMain& w = open();
    w.lstCardList->setCurrentRow(1);
    recorder.modalActions.push_back([&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmFwDownloadDlg&>(d);
        EXPECT_EQ(dialog.FCurrBoardNo, 1);
        EXPECT_EQ(dialog.FBoardInfo, w.SelectedBoardInfo());
        return int(QDialog::Rejected);
    });
    w.btnFwDownload->click();
    EXPECT_EQ(recorder.modalCount, 1);
}

QL_BOTH_PROGRAMS(FirmwareDownloadButton);
