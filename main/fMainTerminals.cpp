// The main window's terminal buttons.

#include "main/fMain.h"

#include "board/BoardLibrary.h"
#include "board/ModelBits.h"
#include "platform/Dialogs.h"
#include "terminals/fCanTerm.h"
#include "terminals/fDoTerm.h"
#include "terminals/fRs485Term.h"

#include <QListWidget>

void TfrmMain::btnDOTermClick() {
    const TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    // These dynamic-signal models have no digital outputs.
    if (isDsa() && HasFourPins(info->SpecInfo.ModelNo))
        return dialogs().showMessage(this, QStringLiteral("This board has no digital outputs"));
    // Created on the first click and kept in FDOTerm, so one window serves every board; each click
    // hands it the selected board through Open.
    if (!FDOTerm) FDOTerm = new TfrmDOTerm(Host(), this);
    FDOTerm->Open(SelectedBoardNo);
}

void TfrmMain::btnRs485TermClick() {
    if (!FRs485Term) FRs485Term = new TfrmRs485Term(Host(), this);
    // Needs no selected board: the board list is refilled from the card list's count on each
    // click, before the current board is set.
    FRs485Term->FillBoardList(lstCardList->count());
    FRs485Term->SetCurrBoardNo(SelectedBoardNo);
    FRs485Term->show();
    FRs485Term->raise();
}

void TfrmMain::btnCanTermClick() {
    TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    // The board's extended info is read again into FMiscInfo before each check, so the CAN answer
    // follows what the library reports now.
    Check(QlGetBoardInfoEx(uint32_t(SelectedBoardNo), &FMiscInfo));
    if (!FMiscInfo.Config.EnabledCan)
        return dialogs().showMessage(this, QStringLiteral("CAN port is not supported"));
    // Each board keeps its own CAN terminal in its TBoardInfo; it is created once and only shown
    // and raised on later clicks.
    if (!info->CanTermForm) {
        auto* term = new TfrmCanTerm(Host(), info, this);
        term->SetCurrBoardNo(SelectedBoardNo);
        info->CanTermForm = term;
    }
    info->CanTermForm->show();
    info->CanTermForm->raise();
}
