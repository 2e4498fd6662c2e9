// The Dev page's trigger-level tools: the adjustment dialogs, the DAC set-ups and AC/DC.

#include "calibration/CalToolsPage.h"

#include "board/BoardLibrary.h"
#include "board/ModelBits.h"
#include "board/RegisterAccess.h"
#include "calibration/frmDacSetup3.h"
#include "calibration/frmDacSetupAI_5M.h"
#include "platform/Dialogs.h"

#include <QCheckBox>

namespace {

// For each pin it produces seven lines: an index rule, three flags, the trigger levels, the DAC
// values and a blank line. The flags are printed as 0 or 1 through != 0, so a stored 2 shows as 1.
// Levels and DAC values appear both as four-digit hex and as decimal.
QStringList pinLines(const TQlBoardAdjChannelProp& p) {
    QStringList lines;
    for (int i = 0; i < TQlBoardAdjChannelProp::PinCount; ++i) {
        const auto& t = p.AdjTrgLevel[i];
        const auto& d = p.AdjDacVal[i];
        lines << QStringLiteral("[Index : %1]-----------------------------------------").arg(i)
              << QString::asprintf("    - Support Adj:   %d", int(p.SupportAdj[i] != 0))
              << QString::asprintf("    - Support Ac/Dc: %d", int(p.SupportAcDc[i] != 0))
              << QString::asprintf("    - AC coupling :  %d", int(p.AdjAcCoupling[i] != 0))
              << QString::asprintf("    - TRG Val High : 0x%4.4x(%d), Low : 0x%4.4x(%d)",
                                   uint32_t(t.High), t.High, uint32_t(t.Low), t.Low)
              << QString::asprintf("    - DAC Val High : 0x%4.4x(%d), Low : 0x%4.4x(%d)",
                                   uint32_t(d.High), int(d.High), uint32_t(d.Low), int(d.Low))
              << QString();
    }
    return lines;
}

} // namespace

// Reads the record of unit 0 (main) or unit 1 (expansion) and lets the DAC dialog edit it in
// place. If the dialog is accepted and changed any byte, the whole record is written through the
// guarded writer to that unit's adjustment block.
void TCalToolsPage::EditAdjustment(const TBoardInfo& info, bool expansion) {
    const uint32_t board = info.BoardNo;
    const uint32_t unit = expansion ? 1 : 0;
    TQlBoardAdjChannelProp record{};
    // The main record, read and not used, exists only on boards with the main circuit; an
    // expansion-only board would refuse it and never open the dialog.
    if (expansion && !isDsa() && HasMainCntAdj(FProgram, info.SpecInfo)) {
        TQlBoardAdjChannelProp mainRecord{};
        FHost.Check(QlGetAdjChannelProp(board, 0, &mainRecord));
    }
    FHost.Check(QlGetAdjChannelProp(board, unit, &record));
    // This byte copy taken before the dialog runs is what the memcmp after the dialog compares
    // against.
    const TQlBoardAdjChannelProp before = record;

    TfrmSetupDacDlg dialog(FProgram, this);
    // The dialog edits record through this pointer. That works because execModal returns only
    // after the dialog closes, while record is still alive.
    dialog.pChanAdj = &record;
    dialog.FMasterBoardNo = FHost.GroupBoard();
    dialog.FSetMasterSlave = FHost.UseMultiBoard();
    dialog.FBoardCount = int32_t(FHost.BoardObjects().size());
    dialog.FCurBoardNo = int32_t(board);
    dialog.FIsExpCntAdj = expansion;
    // The dialog shows eight counter channels for the expansion module and two for the main board.
    dialog.FNoOfCtrCh = expansion ? 8 : 2;
    // The expansion offset is 3 when the spec supports an extra counter and the board uses it, and
    // 2 otherwise. The next line forces it to 0 for the main board.
    dialog.FCtrChOffset = expansion && info.SpecInfo.SupportExtraCtr && info.UseExtraCtr ? 3 : 2;
    if (!expansion) dialog.FCtrChOffset = 0;
    // Type 1 is chosen only for a dynamic-signal main board whose model has four pins. Every other
    // case gets 0.
    dialog.FMainBoardType = isDsa() && !expansion && HasFourPins(info.SpecInfo.ModelNo) ? 1 : 0;
    // The dialog's start values come from one pin: index 8 on the expansion module, index 0 on the
    // main board.
    const int first = expansion ? 8 : 0;
    bool ac = record.AdjAcCoupling[first] != 0;
    // On a data-acquisition expansion module, AC starts true only if every pin that supports both
    // adjustment and AC/DC is AC-coupled. A single DC-coupled pin like that makes it false, and
    // unsupported pins are ignored.
    if (expansion && !isDsa()) {
        ac = true;
        for (int i = 0; i < TQlBoardAdjChannelProp::PinCount; ++i)
            if (record.SupportAdj[i] && record.SupportAcDc[i] && !record.AdjAcCoupling[i])
                ac = false;
    }
    dialog.SetStartValues(record.SupportAdj[first] != 0, record.SupportAcDc[first] != 0, ac,
                          record.AdjTrgLevel[first].High, record.AdjTrgLevel[first].Low,
                          record.AdjDacVal[first].High, record.AdjDacVal[first].Low);
    // A cancelled dialog returns before any write, so the EEPROM stays untouched.
    if (dialogs().execModal(dialog) != QDialog::Accepted) return;
    if (std::memcmp(&record, &before, sizeof record) == 0) return; // nothing to set

    TBackupWords after;
    // The whole edited record is turned into words starting at offset 0. MakeBlock then places
    // them in the main or expansion adjustment block chosen by AdjustBlock.
    addRecordWords(after, 0, record);
    const QString what =
        QStringLiteral("the trigger levels and AC coupling of the %1")
            .arg(expansion ? QStringLiteral("expansion module") : QStringLiteral("main board"));
    FHost.ShowMemoLines({}, true);
    Writer().Write(info, *MakeBlock(FProgram, info, AdjustBlock(expansion), after), after, what);
}

// With no board selected this does nothing. A board without the main adjustment circuit gets a
// message instead of the dialog.
void TCalToolsPage::btSetCntAdjClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    if (!HasMainCntAdj(FProgram, info->SpecInfo))
        return dialogs().showMessage(this, isDsa()
                                               ? QStringLiteral("No TARVI-0824 or TARVI-0424 BAORD")
                                               : QStringLiteral("No TARVI-0816-5M or 10M"));
    EditAdjustment(*info, false);
}

// This mirrors btSetCntAdjClick for the expansion module, and is gated by HasExpCntAdj.
void TCalToolsPage::btCallDacSetupClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    if (!HasExpCntAdj(FProgram, info->SpecInfo))
        return dialogs().showMessage(this, QStringLiteral("No EXPANSION BAORD"));
    EditAdjustment(*info, true);
}

// Checks only the model number through MainCntAdjGuard, not SupportCTR_ADJ. It reads each
// channel's calibration adjustment and mode-0 DAC record, edits them in the AI DAC dialog and
// writes them back if anything changed.
void TCalToolsPage::btSetAIDac0816_5MClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    if (!MainCntAdjGuard(FProgram, info->SpecInfo.ModelNo))
        return dialogs().showMessage(this, QStringLiteral("No TARVI-0816-5M or 10M"));
    const uint32_t board = info->BoardNo;
    // At most eight channels are read: a board reporting 16 channels reads channels 0 to 7. A
    // count of zero or less reads none.
    const int32_t n = std::min(QlGetMaxChannelCount(board), int32_t(8));
    daq::TMainAiDacRec record{};
    for (int32_t i = 0; i < n; ++i) {
        FHost.Check(QlGetChannelCalAdj(board, uint32_t(i), &record.CalAdj[i]));
        FHost.Check(QlGetChannelCalDacDaq(board, uint32_t(i), 0, &record.CalDac[i]));
    }
    const daq::TMainAiDacRec before = record;
    TfrmSetupDacAIDlg dialog(this);
    dialog.pDacAI = &record;
    dialog.FMasterBoardNo = FHost.GroupBoard();
    dialog.FSetMasterSlave = FHost.UseMultiBoard();
    dialog.FBoardCount = int32_t(FHost.BoardObjects().size());
    dialog.FCurBoardNo = int32_t(board);
    // The dialog is set to two analog-input channels, though up to eight were read, and all of
    // them are written back.
    dialog.FNoOfAiCh = 2;
    dialog.SetStartValues(record.CalDac[0].Reference, record.CalDac[0].OffsetGnd);
    if (dialogs().execModal(dialog) != QDialog::Accepted) return;
    if (std::memcmp(&record, &before, sizeof record) == 0) return; // nothing to set

    TBackupWords after;
    for (int32_t i = 0; i < n; ++i) {
        // Each channel's three DAC words take three consecutive addresses from CalDacAddress(i,
        // 0). Its adjustment record starts at kCalAdjBase + 2i, so for example channel 3 starts at
        // kCalAdjBase + 6.
        const uint32_t base = CalDacAddress(uint32_t(i), 0);
        after[base] = record.CalDac[i].Reference;
        after[base + 1] = record.CalDac[i].OffsetGnd;
        after[base + 2] = record.CalDac[i].OffsetSen;
        addRecordWords(after, kCalAdjBase + 2 * uint32_t(i), record.CalAdj[i]);
    }
    FHost.ShowMemoLines({}, true);
    Writer().Write(*info, *MakeBlock(FProgram, *info, kCalibrationBlock, after), after,
                   QStringLiteral("the analog-input DAC values (range 10 V)"));
}

// All 24 flags take the checkbox state before the board checks. The table therefore changes even
// when no board is selected or the model type fails ExpCntAdjGuard.
void TCalToolsPage::btSetAcDcClick() {
    for (auto& group : FAcCouplingTable)
        for (bool& flag : group)
            flag = chkAcCoupling->isChecked();
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info || !ExpCntAdjGuard(FProgram, info->ModelType)) return;
    uint32_t words[2] = {};
    int n = 0;
    // Packs the flags from group 7 down to 0 and input 2 down to 0, with n running from 0 to 23.
    // The first eight go into bits 7..0 of word 0, and the other sixteen into bits 15..0 of word
    // 1. For example, group 7 input 2 lands in word 0 bit 7, group 5 input 0 (n = 8) in word 1 bit
    // 15, and group 0 input 0 in word 1 bit 0. With everything checked the words are 0xFF and
    // 0xFFFF.
    for (int g = 7; g >= 0; --g)
        for (int input = 2; input >= 0; --input, ++n)
            if (FAcCouplingTable[g][input]) {
                if (n < 8)
                    words[0] |= 1u << (7 - n);
                else
                    words[1] |= 1u << (23 - n);
            }
    QStringList lines;
    for (uint32_t j = 0; j < 2; ++j) {
        lines << QString::asprintf("AC Coupling : [%d][%8.8x]", int(j), words[j]);
        // For each word, its value goes to offset 0x40 before the paired write to 0x44, first for
        // word 0 and then for word 1.
        WriteRegister(FProgram, info->BoardNo, 1, 0x40, words[j]);
        WriteRegister(FProgram, info->BoardNo, 1, 0x44, j == 0 ? 13 : 15);
    }
    FHost.ShowMemoLines(lines, false);
}

// The main unit is listed only in the dynamic-signal program and only when the board has the main
// circuit. The expansion unit is listed in either program when present. A board with neither
// produces no lines.
void TCalToolsPage::btGetAdjPropClick() {
    FHost.ShowMemoLines({}, true);
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    QStringList lines;
    const auto listUnit = [&](uint32_t unit, const QString& title) {
        TQlBoardAdjChannelProp record{};
        FHost.Check(QlGetAdjChannelProp(info->BoardNo, unit, &record));
        // Each unit's block is a row of 87 '#' characters, the title, the per-pin lines and a
        // blank line.
        lines << QString(87, QLatin1Char('#')) << title << pinLines(record) << QString();
    };
    if (isDsa() && HasMainCntAdj(FProgram, info->SpecInfo))
        listUnit(0, QStringLiteral("Main Board's Adjustable Channels"));
    if (HasExpCntAdj(FProgram, info->SpecInfo))
        listUnit(1, QStringLiteral("Exp Board's Adjustable Channels"));
    FHost.ShowMemoLines(lines, false);
}
