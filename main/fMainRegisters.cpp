// The main window's register tool buttons.

#include "main/fMain.h"

#include "platform/Dialogs.h"

#include "registers/fCanRegRW.h"
#include "registers/fCtrRegRW.h"
#include "registers/fI2CRegRW.h"
#include "registers/fRegRW.h"
#include "registers/fRunScript.h"

// Tools get a callable that forwards EEPROM word writes to this window, so this window must
// outlive every tool that holds it.
TEepromWordWrite TfrmMain::EepromWordWrite() {
    return [this](int32_t board, uint32_t device, uint8_t side, uint32_t address, uint16_t value) {
        WriteEepromWord(board, device, side, address, value);
    };
}

void TfrmMain::btnReadWriteRegClick() {
    // Each click opens a new window parented to the main window, so several can be open at once.
    auto* window = new TfrmReadWriteReg(FProgram, this);
    window->FCurrBoardNo = SelectedBoardNo;
    window->show();
}

void TfrmMain::btnRunScriptClick() {
    // The script window is made once and reused; each click only updates its board number and
    // brings it to the front.
    if (!FRunScript) FRunScript = new TfrmRunScript(FProgram, this);
    FRunScript->FCurrBoardNo = SelectedBoardNo;
    FRunScript->show();
    FRunScript->raise();
}

void TfrmMain::btnReadWriteCTRClick() {
    if (!FReadWriteRegCtr)
        FReadWriteRegCtr = new TfrmReadWriteRegCtr(
            FProgram, [this](bool success) { Check(success); }, EepromWordWrite(), this);
    FReadWriteRegCtr->FCurrBoardNo = SelectedBoardNo;
    FReadWriteRegCtr->show();
    FReadWriteRegCtr->raise();
}

void TfrmMain::btnReadWriteI2CClick() {
    if (!FReadWriteRegI2C) FReadWriteRegI2C = new TfrmReadWriteRegI2C(EepromWordWrite(), this);
    FReadWriteRegI2C->FCurrBoardNo = SelectedBoardNo;
    FReadWriteRegI2C->show();
    FReadWriteRegI2C->raise();
}

void TfrmMain::btnReadWriteCANClick() {
    // The dynamic-signal program opens it only for boards with CAN.
    const TBoardInfo* info = SelectedBoardInfo();
    // Only the dynamic-signal program refuses here, also when no board is selected; the other
    // program opens the tool for any board.
    if (isDsa() && !(info && info->SpecInfo.SupportCAN))
        return dialogs().showMessage(this, QStringLiteral("CAN port is not supported"));
    auto* window = new TfrmReadWriteRegCan(FProgram, this);
    window->FCurrBoardNo = SelectedBoardNo;
    window->show();
}
