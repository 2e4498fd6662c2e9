// The Dev page's register and EEPROM access.

#include "calibration/CalToolsPage.h"

#include "board/BoardLibrary.h"
#include "board/RegisterAccess.h"
#include "platform/Convert.h"

#include <QLineEdit>

// The address is parsed as hex before the board check; with no board selected (negative index)
// nothing is read. The value at BAR 1 is shown as eight hex digits, so 0x1F reads back as
// 0000001F.
void TCalToolsPage::btnCalReadClick() {
    const int32_t board = FHost.SelectedBoard();
    const auto address = uint32_t(HexToInt(txtEepromAddr->text()));
    if (board < 0) return;
    const uint32_t value = RegisterValue(FProgram, uint32_t(board), 1, address);
    txtEepromValue->setText(IntToHex(value, 8));
}

// Both fields are parsed as hex and written to BAR 1 of the selected board. No result is checked
// or shown.
void TCalToolsPage::btnCalWriteClick() {
    const int32_t board = FHost.SelectedBoard();
    const auto address = uint32_t(HexToInt(txtEepromAddr->text()));
    const auto value = uint32_t(HexToInt(txtEepromValue->text()));
    if (board < 0) return;
    WriteRegister(FProgram, uint32_t(board), 1, address, value);
}

void TCalToolsPage::btnReadEEPROMClick() {
    const int32_t board = FHost.SelectedBoard();
    if (board < 0) return;
    AddMemo2(QStringLiteral("Reading EEPROM..."));
    // The second line reports only whether QlReadEeprom succeeded.
    AddMemo2(QlReadEeprom(uint32_t(board)) ? QStringLiteral("Reading OK.")
                                           : QStringLiteral("Cannot read EEPROM..."));
}

// Stores the library's working copy of the calibration, with the channel dialogs' edits; when
// nothing is stored the working copy keeps those edits.
void TCalToolsPage::btnWriteEEPROMClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    AddMemo2(QStringLiteral("Writing EEPROM..."));
    const auto after = CalibrationWorkingCopy(FProgram, *info);
    if (!after) return AddMemo2(QStringLiteral("Cannot write EEPROM..."));
    const auto block = MakeBlock(FProgram, *info, kCalibrationBlock, *after);
    // The block's current contents are read first and passed to Write along with the new ones.
    // When that read gives nothing, Write is never called and the attempt counts as not written.
    const auto before = block->Read();
    const bool written =
        before && Writer().Write(*info, *block, *before, *after,
                                 QStringLiteral("the calibration with the library's working copy"));
    if (!written) SetCalibrationWorkingCopy(FProgram, info->BoardNo, *after);
    AddMemo2(written ? QStringLiteral("Writing OK.") : QStringLiteral("Cannot write EEPROM..."));
}
