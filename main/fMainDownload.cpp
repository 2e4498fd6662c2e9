// The main window's firmware download button.

#include "main/fMain.h"

#include "download/fFirmDown.h"
#include "platform/Dialogs.h"

void TfrmMain::btnFwDownloadClick() {
    TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    // Only the data-acquisition program takes the model number from the selected board before the
    // dialog opens.
    if (!isDsa()) SelectedModelNo = info->SpecInfo.ModelNo;
    TfrmFwDownloadDlg dialog(Host(), this);
    dialog.FCurrBoardNo = SelectedBoardNo;
    dialog.FBoardInfo = info;
    dialogs().execModal(dialog);
}
