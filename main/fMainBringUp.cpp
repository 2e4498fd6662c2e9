// The main window's bring-up test button.

#include "main/fMain.h"

#include "bringup/fBringUp.h"
#include "platform/Dialogs.h"

#include <QListWidget>

void TfrmMain::btnBringUpClick() {
    std::vector<uint32_t> listed;
    for (int i = 0; i < lstCardList->count(); ++i)
        if (const TBoardInfo* info = BoardInfoAt(i)) listed.push_back(info->BoardNo);
    const TBoardInfo* selected = SelectedBoardInfo();
    if (!selected) return dialogs().showMessage(this, QStringLiteral("Select a board first."));
    // The button is enabled only while no test runs, so an open window is idle: it makes way
    // for one that knows the board list as it is now.
    if (FBringUp) FBringUp->close();
    FBringUp = new TfrmBringUp(
        FProgram, selected->BoardNo, listed, FBringUpFolder,
        [this](bool running) { BringUpRunning(running); }, this);
    FBringUp->setStartAllowed(RunStateControls(FRunState).bringUp);
    FBringUp->show();
}

void TfrmMain::BringUpRunning(bool running) {
    if (running) return SetRunState(RunState::BringingUp);
    if (FRunState != RunState::BringingUp) return;
    SetRunState(BoardInfoAt(SyncBoardNo) ? RunState::Configured : RunState::Idle);
}
