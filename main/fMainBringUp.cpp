// The main window's bring-up test button.

#include "main/fMain.h"

#include "bringup/BringUpReport.h"
#include "bringup/fBringUp.h"
#include "platform/Dialogs.h"

#include <QListWidget>

void TfrmMain::btnBringUpClick() {
    std::vector<uint32_t> listed;
    for (int i = 0; i < lstCardList->count(); ++i)
        if (const TBoardInfo* info = BoardInfoAt(i)) listed.push_back(info->BoardNo);
    const TBoardInfo* selected = SelectedBoardInfo();
    if (!selected) return dialogs().showMessage(this, QStringLiteral("Select a board first."));
    auto* window =
        new TfrmBringUp(FProgram, selected->BoardNo, listed, BringUpReportFolder(), this);
    window->show();
}
