// The Dev page's counter-adjustment blocks: reading, writing and the DAC values.

#include "calibration/CalToolsPage.h"

#include "platform/Convert.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QLineEdit>

#include <cstring>

// Reads the main board's block either straight from the EEPROM or through the library into
// FCntAdjRecords. The lines the read produced are shown whether it succeeded or not, so a failed
// read still leaves its messages in the memo. The result is the read's own.
bool TCalToolsPage::ReadCntAdjEepromData(const TBoardInfo& info, bool bDirectRead) {
    QStringList lines;
    const bool ok =
        bDirectRead ? ReadCntAdjDirect(FProgram, info, TAdjUnit::Main, false, FCntAdjRecords, lines)
                    : ReadCntAdjLibrary(FProgram, info, TAdjUnit::Main, FCntAdjRecords, lines);
    FHost.ShowMemoLines(lines, true);
    return ok;
}

// This is the expansion module's counterpart. bSubBoard reaches only the direct read; the library
// path has no such argument.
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
    WriteBlock(info, TAdjUnit::Main, bClearAll);
}

// The module's block is always written on the module's own board.
void TCalToolsPage::WriteExpCntDiffEepromData(const TBoardInfo& info, bool /*bSubBoard*/,
                                              bool bClearAll) {
    WriteBlock(info, TAdjUnit::Expansion, bClearAll);
}

void TCalToolsPage::WriteBlock(const TBoardInfo& info, TAdjUnit unit, bool bClearAll) {
    const bool expansion = unit == TAdjUnit::Expansion;
    // The expansion module is checked by its model type and the main board by its spec's model
    // number. When the guard refuses, nothing is written, cached or shown.
    const bool guard = expansion ? ExpCntAdjGuard(FProgram, info.ModelType)
                                 : MainCntAdjGuard(FProgram, info.SpecInfo.ModelNo);
    if (!guard) return;
    // Word k of the new block goes to CntAdjAddress(unit, k), so `after` maps each backup address
    // to the word it should hold.
    const std::vector<uint16_t> words = CntAdjNewWords(unit, bClearAll);
    TBackupWords after;
    for (uint32_t k = 0; k < words.size(); ++k)
        after[CntAdjAddress(unit, k)] = words[k];
    const auto block = MakeBlock(FProgram, info, CntAdjBlock(expansion), after);
    const QString what =
        QStringLiteral("the counter-adjustment block of the %1 with %2")
            .arg(expansion ? QStringLiteral("expansion module") : QStringLiteral("main board"),
                 bClearAll ? QStringLiteral("zeros") : QStringLiteral("default values"));
    // When Writer().Write declines or fails, the cached records and the memo stay as they were.
    // The page then never shows values that did not reach the board.
    if (!Writer().Write(info, *block, after, what)) return;
    // Copies words.size() * 2 bytes, two per 16-bit word, so the cached records match what was
    // just written.
    std::memcpy(CntAdjWords(FCntAdjRecords, unit), words.data(), words.size() * 2);
    FHost.ShowMemoLines(CntAdjWriteLines(unit, words), true);
}

// At start this always reads through the library, not directly. It does so only when a board is
// selected and that board has the expansion block.
void TCalToolsPage::ReadExpansionAtStart() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info || !HasExpCntAdj(FProgram, info->SpecInfo)) return;
    ReadExpCntDiffEepromData(*info, true, false);
}

void TCalToolsPage::btReadDacValClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    // The checkbox picks the unit and chkReadDirect picks the read path. A board without the
    // chosen unit gets a message and nothing is read.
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
        // The `true` passed as bSubBoard has no effect, since the expansion write ignores it.
        WriteExpCntDiffEepromData(*info, true, chkClearAll4Diff->isChecked());
    } else {
        if (!HasMainCntAdj(FProgram, info->SpecInfo))
            return dialogs().showMessage(
                this, isDsa() ? QStringLiteral("No TARVI-0824 or TARVI-0424 BAORD")
                              : QStringLiteral("No TARVI-0816-5M or 10M BAORD"));
        WriteCntAdjEepromData(*info, chkClearAll4Diff->isChecked());
    }
}
