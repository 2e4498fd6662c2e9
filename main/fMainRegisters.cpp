// The main window's register tool buttons.

#include "main/fMain.h"

#include "registers/fRegRW.h"
#include "registers/fRunScript.h"

void TfrmMain::btnReadWriteRegClick() {
    auto* window = new TfrmReadWriteReg(FProgram, this);
    window->FCurrBoardNo = SelectedBoardNo;
    window->show();
}

void TfrmMain::btnRunScriptClick() {
    if (!FRunScript) FRunScript = new TfrmRunScript(FProgram, this);
    FRunScript->FCurrBoardNo = SelectedBoardNo;
    FRunScript->show();
    FRunScript->raise();
}
