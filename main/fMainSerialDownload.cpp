// The main window's serial FPGA updater button.

#include "main/fMain.h"

#include "download/fCA_Downloader2.h"
#include "platform/Dialogs.h"

// Opens the serial downloader dialog modally for the selected board, telling it whether that
// board's spec supports RS-485; no board info counts as none.
void TfrmMain::btnCADownloadClick() {
    TfrmCaDownloader2 dialog(this);
    dialog.FCurrBoardNo = SelectedBoardNo;
    const TBoardInfo* info = SelectedBoardInfo();
    dialog.FSupportRs485 = info && info->SpecInfo.SupportRs485;
    dialogs().execModal(dialog);
}
