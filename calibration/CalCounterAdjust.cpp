// The Dev page's counter-adjustment blocks: reading, writing and the DAC values.

#include "calibration/CalToolsPage.h"

#include "platform/Convert.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QLineEdit>

bool TCalToolsPage::ReadCntAdjEepromData(const TBoardInfo& info, bool bDirectRead) {
    QStringList lines;
    const bool ok =
        bDirectRead ? ReadCntAdjDirect(FProgram, info, TAdjUnit::Main, false, FCntAdjRecords, lines)
                    : ReadCntAdjLibrary(FProgram, info, TAdjUnit::Main, FCntAdjRecords, lines);
    FHost.ShowMemoLines(lines, true);
    return ok;
}

bool TCalToolsPage::ReadExpCntDiffEepromData(const TBoardInfo& info, bool bSubBoard,
                                             bool bDirectRead) {
    QStringList lines;
    const bool ok =
        bDirectRead ? ReadCntAdjDirect(FProgram, info, TAdjUnit::Expansion, bSubBoard,
                                       FCntAdjRecords, lines)
                    : ReadCntAdjLibrary(FProgram, info, TAdjUnit::Expansion, FCntAdjRecords, lines);
    FHost.ShowMemoLines(lines, true);
    return ok;
}

void TCalToolsPage::WriteCntAdjEepromData(const TBoardInfo& info, bool bClearAll) {
    WriteBlock(info, TAdjUnit::Main, false, bClearAll);
}

void TCalToolsPage::WriteExpCntDiffEepromData(const TBoardInfo& info, bool bSubBoard,
                                              bool bClearAll) {
    WriteBlock(info, TAdjUnit::Expansion, bSubBoard, bClearAll);
}

void TCalToolsPage::WriteBlock(const TBoardInfo& info, TAdjUnit unit, bool bSubBoard,
                               bool bClearAll) {
    const bool guard = unit == TAdjUnit::Main ? MainCntAdjGuard(FProgram, info.SpecInfo.ModelNo)
                                              : ExpCntAdjGuard(FProgram, info.ModelType);
    if (!guard) return;
    const auto current = CurrentCntAdjWords(FProgram, info.BoardNo, unit, bSubBoard);
    if (!current) {
        dialogs().showMessage(this, QStringLiteral("Cannot read the block to back it up; nothing "
                                                   "was written."));
        return;
    }
    TEepromBackup backup{info.SerialNo, CntAdjBlockName(unit), {}};
    for (uint32_t k = 0; k < current->size(); ++k)
        backup.Words.emplace_back(CntAdjAddress(unit, k), (*current)[k]);
    const QString what =
        QStringLiteral("the counter-adjustment block of the %1 (EEPROM %2-%3) "
                       "with %4")
            .arg(unit == TAdjUnit::Main ? QStringLiteral("main board")
                                        : QStringLiteral("expansion module"),
                 IntToHex(CntAdjAddress(unit, 0), 4),
                 IntToHex(CntAdjAddress(unit, CntAdjWordCount(unit) - 1), 4),
                 bClearAll ? QStringLiteral("zeros") : QStringLiteral("default values"));
    if (!ConfirmOverwrite(info, what, backup)) return;
    QStringList lines;
    WriteCntAdj(FProgram, info, unit, bSubBoard, bClearAll, FCntAdjRecords, lines);
    FHost.ShowMemoLines(lines, true);
}

void TCalToolsPage::ReadExpansionAtStart() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info || !HasExpCntAdj(FProgram, info->SpecInfo)) return;
    ReadExpCntDiffEepromData(*info, true, false);
}

void TCalToolsPage::btReadDacValClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    if (chkSelExpCntAdj->isChecked()) {
        if (!HasExpCntAdj(FProgram, info->SpecInfo))
            return dialogs().showMessage(this, QStringLiteral("No ZAR-AZO8-ADJ BAORD"));
        ReadExpCntDiffEepromData(*info, true, chkReadDirect->isChecked());
    } else {
        if (!HasMainCntAdj(FProgram, info->SpecInfo))
            return dialogs().showMessage(this,
                                         isDsa() ? QStringLiteral("No TARVI-0824 BAORD")
                                                 : QStringLiteral("No TARVI-0816-5M or 10M BAORD"));
        ReadCntAdjEepromData(*info, chkReadDirect->isChecked());
    }
}

void TCalToolsPage::btWriteDacValClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    if (chkSelExpCntAdj->isChecked()) {
        if (!HasExpCntAdj(FProgram, info->SpecInfo))
            return dialogs().showMessage(this, QStringLiteral("No ZAR-AZO8-ADJ BAORD"));
        WriteExpCntDiffEepromData(*info, true, chkClearAll4Diff->isChecked());
    } else {
        if (!HasMainCntAdj(FProgram, info->SpecInfo))
            return dialogs().showMessage(
                this, isDsa() ? QStringLiteral("No TARVI-0824 or TARVI-0424 BAORD")
                              : QStringLiteral("No TARVI-0816-5M or 10M BAORD"));
        WriteCntAdjEepromData(*info, chkClearAll4Diff->isChecked());
    }
}
