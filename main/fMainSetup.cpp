// The board timing and miscellaneous setup windows, opened from the board group.

#include "main/fMain.h"

#include "platform/Dialogs.h"
#include "setup/fClkSetup.h"
#include "setup/fEtcSetup.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

void TfrmMain::btnClockSetupClick() {
    if (!FClockSetup) {
        FClockSetup = new TfrmClockSetup(FProgram, Host(), this);
        FClockSetup->Refresh();
    }
    FClockSetup->SetCurrBoardNo(SelectedBoardNo);
    FClockSetup->show();
    FClockSetup->raise();
    FClockSetup->activateWindow();
}

void TfrmMain::btnEtcSetupClick() {
    // Regrouping or switching the boards under a running acquisition is not on.
    if (SelectedBoardNo < 0 || FReadThread) return;
    if (!isDsa()) SelectBoard();
    TfrmEtcSetup dialog(FProgram, Host(), this);
    dialog.FCurrBoardNo = SelectedBoardNo;
    dialog.FForceMaster = SetForceMaster;
    dialog.FormCreate();
    if (dialogs().execModal(dialog) != QDialog::Accepted) return;
    if (isDsa()) {
        SendBoardSettings(BoardSetting::EtcInfo);
        // The group leader's slave-master choice decides how the group is built.
        if (chkUseMasterSlave->isChecked()) chkUseMasterSlaveClick();
        return;
    }
    // The group is rebuilt once: by the settings step while the board is forced to lead,
    // here when it has just stopped being forced.
    const bool master = dialog.chkSetMaster->isVisibleTo(&dialog) ? dialog.chkSetMaster->isChecked()
                                                                  : SetForceMaster;
    const bool released = SetForceMaster && !master;
    SetForceMaster = master;
    SendBoardSettings(BoardSetting::SenseInfo);
    SendBoardSettings(BoardSetting::EtcInfo);
    if (released) chkUseMasterSlaveClick();
}
