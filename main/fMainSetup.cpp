// The board timing and miscellaneous setup windows and the shift-register dialog, opened from
// the board group.

#include "main/fMain.h"

#include "acquisition/ReadThread.h"
#include "board/BoardLibrary.h"
#include "board/ParamIds.h"
#include "calibration/frmShiftRegCtrlDialog.h"
#include "platform/Dialogs.h"
#include "platform/LogView.h"
#include "setup/fClkSetup.h"
#include "setup/fEtcSetup.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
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
    // Regrouping or switching the boards under a running acquisition is not on; a run that
    // has ended (also by a failure) leaves its finished thread behind.
    if (SelectedBoardNo < 0 || (FReadThread && !FReadThread->isFinished())) return;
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

void TfrmMain::btSetShiftClick() {
    const TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    if (!HasShiftRegister(info->SpecInfo.ModelNo, info->SpecInfo.SupportCTR_ADJ)) {
        dialogs().showMessage(this, QStringLiteral("No TARVI-0824 or TARVI-0424 BAORD"));
        return;
    }
    const auto board = uint32_t(SelectedBoardNo);
    const auto check = [this](bool success) { Check(success); };
    ReadShiftRegState(board, info->SpecInfo.MaxChannelCountAI, FShiftRegData, check);
    TfrmShiftRegCtrlDlg dialog(
        check, [this](const QString& line) { Memo1->appendPlainText(line); }, this);
    dialog.FBoardCount = BoardCount;
    dialog.FCurBoardNo = board;
    dialog.FTempShiftRegData = FShiftRegData;
    dialog.ShowData(info->SpecInfo.ModelNo);
    if (dialogs().execModal(dialog) != QDialog::Accepted) {
        // The board gets back the settings it had when the dialog opened.
        dialog.SetShiftRegVal(FShiftRegData);
        return;
    }
    dialog.btnApplyClick();
    dialog.Memo1->clear();
    // The header words and the five stored words of each channel.
    const dsa::TShiftRegRec opened = FShiftRegData;
    FShiftRegData = dialog.FTempShiftRegData;
    for (size_t ch = 0; ch < 8; ++ch) {
        FShiftRegData.AnalogAndDioVal[ch].IcpLevel = opened.AnalogAndDioVal[ch].IcpLevel;
        FShiftRegData.AnalogAndDioVal[ch].IcpState = opened.AnalogAndDioVal[ch].IcpState;
    }
    // The channel properties changed on the dialog's board, whichever board leads the group.
    Check(QlUpdateParams(board, QlUpdate::AiChannelProps));
    WriteSettings();
}
