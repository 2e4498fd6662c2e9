#include "calibration/CalToolsPage.h"

#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "board/ModelBits.h"
#include "board/RegisterAccess.h"
#include "board/Registers.h"
#include "calibration/frmDacSetup3.h"
#include "calibration/frmDacSetupAI_5M.h"
#include "platform/Convert.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr int kDsaRates[10] = {2, 10, 30, 75, 150, 2, 10, 30, 75, 150};
constexpr int kIcpGains[3] = {5, 20, 100};
constexpr uint32_t kIdentityBase = 0x10000; // backup addresses of the identity block's words
constexpr uint32_t kCalAdjBase = 0x8000;    // backup addresses of the adjustment ranges

QString adjBlockName(bool expansion) {
    return expansion ? QStringLiteral("adjust-exp") : QStringLiteral("adjust-main");
}

template <class Record> void addRecordWords(TEepromBackup& b, uint32_t base, const Record& r) {
    static_assert(sizeof(Record) % 2 == 0);
    uint16_t words[sizeof(Record) / 2];
    std::memcpy(words, &r, sizeof r);
    for (uint32_t k = 0; k < sizeof(Record) / 2; ++k)
        b.Words.emplace_back(base + k, words[k]);
}

// The record whose words a backup holds from `base` on; false when one is missing.
template <class Record> bool recordFromWords(const TEepromBackup& b, uint32_t base, Record& r) {
    uint16_t words[sizeof(Record) / 2];
    uint32_t found = 0;
    for (const auto& [address, word] : b.Words)
        if (address >= base && address < base + sizeof(Record) / 2) {
            words[address - base] = word;
            ++found;
        }
    if (found != sizeof(Record) / 2) return false;
    std::memcpy(&r, words, sizeof r);
    return true;
}

QString text8(const char* field, size_t size) {
    return QString::fromLatin1(field, int(strnlen(field, size)));
}

TQlBoardIdInfo clearedIdentity(const TQlBoardIdInfo& current) {
    TQlBoardIdInfo block{};
    const QDate today = QDate::currentDate();
    block.CalDate.Year = uint16_t(today.year());
    block.CalDate.Month = uint8_t(today.month());
    block.CalDate.Day = uint8_t(today.day());
    block.MainBoard.Reserved = current.MainBoard.Reserved;
    block.MainBoard.PcbVer = current.MainBoard.PcbVer;
    block.MainBoard.BoardType = 0x0101;
    block.MainBoard.SeqNo = 1;
    block.SubBoard = current.SubBoard;
    return block;
}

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

TCalToolsPage::TCalToolsPage(ToolHost& host, QWidget* parent)
    : QWidget(parent), FHost(host), FProgram(host.program()) {
    setObjectName(QStringLiteral("TabSheetDev"));
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;

    auto* adj = named<QGroupBox>("grpCntAdj",
                                 isDsa() ? QStringLiteral("Setup SHIFT and DAC for ZAR-AZO8-ADJ ")
                                         : QStringLiteral("Counter Adjustment"));
    auto* adjGrid = new QGridLayout(adj);
    chkReadDirect = named<QCheckBox>("chkReadDirect", QStringLiteral("Read Direct"));
    btCallDacSetup = named<QPushButton>("btCallDacSetup", isDsa() ? QStringLiteral("Call Setup DAC")
                                                                  : QStringLiteral("Exp. CTR DAC"));
    btReadDacVal = named<QPushButton>("btReadDacVal", QStringLiteral("Read Diff"));
    btWriteDacVal = named<QPushButton>("btWriteDacVal", QStringLiteral("Write Def. DIFF"));
    chkClearAll4Diff = named<QCheckBox>("chkClearAll4Diff", QStringLiteral("Clear DAC val"));
    chkSelExpCntAdj = named<QCheckBox>("chkSelExpCntAdj", QStringLiteral("Sel EXP-CNT"));
    adjGrid->addWidget(btReadDacVal, 0, 0);
    adjGrid->addWidget(chkReadDirect, 0, 1);
    adjGrid->addWidget(btWriteDacVal, 1, 0);
    adjGrid->addWidget(chkClearAll4Diff, 1, 1);
    adjGrid->addWidget(btCallDacSetup, 2, 0);
    adjGrid->addWidget(chkSelExpCntAdj, 2, 1);
    if (isDsa()) {
        btSetCntAdj = named<QPushButton>("btSetCntAdj0824", QStringLiteral("Call Setup DAC"));
        auto* shift = named<QGroupBox>("grpShiftDac0824",
                                       QStringLiteral(" Write Shift Reg && DAC for 0824 "));
        (new QHBoxLayout(shift))->addWidget(btSetCntAdj);
        adjGrid->addWidget(shift, 3, 0, 1, 2);
        btGetAdjProp = named<QPushButton>("btGetDiAdjProp", QStringLiteral("Get Adj Prop"));
    } else {
        chkAcCoupling = named<QCheckBox>("chkAcCoupling", QStringLiteral("AC Coupling"));
        chkAcCoupling->setChecked(true);
        btSetAcDc = named<QPushButton>("btSetAcDc", QStringLiteral("Set AC/DC"));
        adjGrid->addWidget(btSetAcDc, 3, 0);
        adjGrid->addWidget(chkAcCoupling, 3, 1);
        btSetCntAdj = named<QPushButton>("btSetCntAdj0816_5M", QStringLiteral("Main CTR DAC"));
        btSetAIDac0816_5M = named<QPushButton>("btSetAIDac0816_5M", QStringLiteral("Main AI DAC"));
        adjGrid->addWidget(btSetCntAdj, 4, 0);
        adjGrid->addWidget(btSetAIDac0816_5M, 4, 1);
        btGetAdjProp = named<QPushButton>("btGetAdjProp", QStringLiteral("Get Adj Prop"));
    }
    adjGrid->addWidget(btGetAdjProp, 5, 0);
    left->addWidget(adj);

    auto* io = named<QGroupBox>("grpEepromIO", QStringLiteral("EEPROM I/O"));
    auto* ioGrid = new QGridLayout(io);
    txtEepromAddr = named<QLineEdit>("txtEepromAddr", QStringLiteral("2000"));
    txtEepromValue = named<QLineEdit>("txtEepromValue", QStringLiteral("0"));
    btnCalRead = named<QPushButton>("btnCalRead", QStringLiteral("&R"));
    btnCalWrite = named<QPushButton>("btnCalWrite", QStringLiteral("&W"));
    ioGrid->addWidget(new QLabel(QStringLiteral("Addr:")), 0, 0);
    ioGrid->addWidget(txtEepromAddr, 0, 1);
    ioGrid->addWidget(btnCalRead, 0, 2);
    ioGrid->addWidget(new QLabel(QStringLiteral("Value:")), 1, 0);
    ioGrid->addWidget(txtEepromValue, 1, 1);
    ioGrid->addWidget(btnCalWrite, 1, 2);
    btnTestRead = named<QPushButton>("btnTestRead", QStringLiteral("Read Test"));
    btnTestWrite = named<QPushButton>("btnTestWrite", isDsa() ? QStringLiteral("EEPROM Clear")
                                                              : QStringLiteral("Write Test"));
    btnReadEEPROM = named<QPushButton>("btnReadEEPROM", QStringLiteral("EEPROM R"));
    btnWriteEEPROM = named<QPushButton>("btnWriteEEPROM", QStringLiteral("EEPROM W"));
    ioGrid->addWidget(btnTestRead, 2, 0, 1, 2);
    ioGrid->addWidget(btnTestWrite, 2, 2);
    ioGrid->addWidget(btnReadEEPROM, 3, 0, 1, 2);
    ioGrid->addWidget(btnWriteEEPROM, 3, 2);
    // The dynamic-signal program loads and stores its EEPROM within its tests only.
    btnReadEEPROM->setVisible(!isDsa());
    btnWriteEEPROM->setVisible(!isDsa());
    if (isDsa()) {
        btSetCalMode = named<QPushButton>("btSetCalMode", QStringLiteral("Set Cal. Mode"));
        edSetCalMode = named<QLineEdit>("edSetCalMode");
        ioGrid->addWidget(btSetCalMode, 4, 0, 1, 2);
        ioGrid->addWidget(edSetCalMode, 4, 2);
    }
    btGetSpecInfo = named<QPushButton>("btGetSpecInfo", QStringLiteral("Get Spec Info"));
    btRestoreEeprom = named<QPushButton>("btRestoreEeprom", QStringLiteral("Restore..."));
    ioGrid->addWidget(btGetSpecInfo, 5, 0, 1, 2);
    ioGrid->addWidget(btRestoreEeprom, 5, 2);
    left->addWidget(io);
    left->addStretch(1);
    outer->addLayout(left);

    Memo2 = named<QPlainTextEdit>("Memo2");
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setReadOnly(false);
    outer->addWidget(Memo2, 1);

    const auto on = [this](QPushButton* b, void (TCalToolsPage::*handler)()) {
        if (b) onSignal(this, b, &QPushButton::clicked, [this, handler] { (this->*handler)(); });
    };
    on(btReadDacVal, &TCalToolsPage::btReadDacValClick);
    on(btWriteDacVal, &TCalToolsPage::btWriteDacValClick);
    on(btSetCntAdj, &TCalToolsPage::btSetCntAdjClick);
    on(btCallDacSetup, &TCalToolsPage::btCallDacSetupClick);
    on(btSetAIDac0816_5M, &TCalToolsPage::btSetAIDac0816_5MClick);
    on(btSetAcDc, &TCalToolsPage::btSetAcDcClick);
    on(btGetAdjProp, &TCalToolsPage::btGetAdjPropClick);
    on(btnCalRead, &TCalToolsPage::btnCalReadClick);
    on(btnCalWrite, &TCalToolsPage::btnCalWriteClick);
    on(btnReadEEPROM, &TCalToolsPage::btnReadEEPROMClick);
    on(btnWriteEEPROM, &TCalToolsPage::btnWriteEEPROMClick);
    on(btnTestRead, &TCalToolsPage::btnTestReadClick);
    on(btnTestWrite, &TCalToolsPage::btnTestWriteClick);
    on(btSetCalMode, &TCalToolsPage::btSetCalModeClick);
    on(btGetSpecInfo, &TCalToolsPage::btGetSpecInfoClick);
    on(btRestoreEeprom, &TCalToolsPage::btRestoreEepromClick);
}

void TCalToolsPage::AddMemo2(const QString& line) {
    Memo2->appendPlainText(line);
}

bool TCalToolsPage::ConfirmOverwrite(const TBoardInfo& info, const QString& what,
                                     const TEepromBackup& backup) {
    const QString question =
        QStringLiteral(
            "Board %1: overwrite %2?\nWhat is there now is saved to a backup file first.")
            .arg(info.SerialNo, what);
    if (!dialogs().askYesNo(this, question)) return false;
    const QString path = SaveBackup(FHost.DataFolder(), backup, QDateTime::currentDateTime());
    if (path.isEmpty()) {
        dialogs().showMessage(this, QStringLiteral("Cannot write the backup file in %1; nothing "
                                                   "was written.")
                                        .arg(FHost.DataFolder()));
        return false;
    }
    AddMemo2(QStringLiteral("Backup of board %1 (%2): %3").arg(info.SerialNo, what, path));
    return true;
}

// Counter-adjustment blocks.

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

// Trigger-level dialogs.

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
    const TQlBoardAdjChannelProp before = record;

    TfrmSetupDacDlg dialog(FProgram, this);
    dialog.pChanAdj = &record;
    dialog.FMasterBoardNo = FHost.GroupBoard();
    dialog.FSetMasterSlave = FHost.UseMultiBoard();
    dialog.FBoardCount = int32_t(FHost.BoardObjects().size());
    dialog.FCurBoardNo = int32_t(board);
    dialog.FIsExpCntAdj = expansion;
    dialog.FNoOfCtrCh = expansion ? 8 : 2;
    dialog.FCtrChOffset = expansion && info.SpecInfo.SupportExtraCtr && info.UseExtraCtr ? 3 : 2;
    if (!expansion) dialog.FCtrChOffset = 0;
    dialog.FMainBoardType = isDsa() && !expansion && HasFourPins(info.SpecInfo.ModelNo) ? 1 : 0;
    const int first = expansion ? 8 : 0;
    bool ac = record.AdjAcCoupling[first] != 0;
    if (expansion && !isDsa()) {
        ac = true;
        for (int i = 0; i < TQlBoardAdjChannelProp::PinCount; ++i)
            if (record.SupportAdj[i] && record.SupportAcDc[i] && !record.AdjAcCoupling[i])
                ac = false;
    }
    dialog.SetStartValues(record.SupportAdj[first] != 0, record.SupportAcDc[first] != 0, ac,
                          record.AdjTrgLevel[first].High, record.AdjTrgLevel[first].Low,
                          record.AdjDacVal[first].High, record.AdjDacVal[first].Low);
    if (dialogs().execModal(dialog) != QDialog::Accepted) return;
    if (std::memcmp(&record, &before, sizeof record) == 0) return; // nothing to set

    TEepromBackup backup{info.SerialNo, adjBlockName(expansion), {}};
    addRecordWords(backup, 0, before);
    const QString what =
        QStringLiteral("the trigger levels and AC coupling of the %1")
            .arg(expansion ? QStringLiteral("expansion module") : QStringLiteral("main board"));
    if (!ConfirmOverwrite(info, what, backup)) return;
    FHost.ShowMemoLines({}, true);
    FHost.Check(QlSetAdjChannelProp(board, unit, record));
    FHost.Check(QlUpdateParams(board, QlUpdate::TriggerLevelDacs));
}

void TCalToolsPage::btSetCntAdjClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    if (!HasMainCntAdj(FProgram, info->SpecInfo))
        return dialogs().showMessage(this, isDsa()
                                               ? QStringLiteral("No TARVI-0824 or TARVI-0424 BAORD")
                                               : QStringLiteral("No TARVI-0816-5M or 10M"));
    EditAdjustment(*info, false);
}

void TCalToolsPage::btCallDacSetupClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    if (!HasExpCntAdj(FProgram, info->SpecInfo))
        return dialogs().showMessage(this, QStringLiteral("No EXPANSION BAORD"));
    EditAdjustment(*info, true);
}

void TCalToolsPage::btSetAIDac0816_5MClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    if (!MainCntAdjGuard(FProgram, info->SpecInfo.ModelNo))
        return dialogs().showMessage(this, QStringLiteral("No TARVI-0816-5M or 10M"));
    const uint32_t board = info->BoardNo;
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
    dialog.FNoOfAiCh = 2;
    dialog.SetStartValues(record.CalDac[0].Reference, record.CalDac[0].OffsetGnd);
    if (dialogs().execModal(dialog) != QDialog::Accepted) return;
    if (std::memcmp(&record, &before, sizeof record) == 0) return; // nothing to set

    TEepromBackup backup{info->SerialNo, QStringLiteral("ai-dac"), {}};
    for (int32_t i = 0; i < n; ++i) {
        const auto& c = before.CalDac[i];
        backup.Words.emplace_back(uint32_t(i) * 0x100, c.Reference);
        backup.Words.emplace_back(uint32_t(i) * 0x100 + 1, c.OffsetGnd);
        backup.Words.emplace_back(uint32_t(i) * 0x100 + 2, c.OffsetSen);
    }
    if (!ConfirmOverwrite(*info, QStringLiteral("the analog-input DAC values (range 10 V)"),
                          backup))
        return;
    FHost.ShowMemoLines({}, true);
    for (int32_t i = 0; i < n; ++i) {
        FHost.Check(QlSetChannelCalAdj(board, uint32_t(i), record.CalAdj[i]));
        FHost.Check(QlSetChannelCalDacDaq(board, uint32_t(i), 0, &record.CalDac[i]));
    }
    FHost.Check(QlWriteEeprom(board));
    for (int32_t i = 0; i < n; ++i)
        FHost.Check(QlUpdateAiDacForTest(board, uint32_t(i), 0));
}

void TCalToolsPage::btSetAcDcClick() {
    for (auto& group : FAcCouplingTable)
        for (bool& flag : group)
            flag = chkAcCoupling->isChecked();
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info || !ExpCntAdjGuard(FProgram, info->ModelType)) return;
    uint32_t words[2] = {};
    int n = 0;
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
        WriteRegister(FProgram, info->BoardNo, 1, 0x40, words[j]);
        WriteRegister(FProgram, info->BoardNo, 1, 0x44, j == 0 ? 13 : 15);
    }
    FHost.ShowMemoLines(lines, false);
}

void TCalToolsPage::btGetAdjPropClick() {
    FHost.ShowMemoLines({}, true);
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    QStringList lines;
    const auto listUnit = [&](uint32_t unit, const QString& title) {
        TQlBoardAdjChannelProp record{};
        FHost.Check(QlGetAdjChannelProp(info->BoardNo, unit, &record));
        lines << QString(87, QLatin1Char('#')) << title << pinLines(record) << QString();
    };
    if (isDsa() && HasMainCntAdj(FProgram, info->SpecInfo))
        listUnit(0, QStringLiteral("Main Board's Adjustable Channels"));
    if (HasExpCntAdj(FProgram, info->SpecInfo))
        listUnit(1, QStringLiteral("Exp Board's Adjustable Channels"));
    FHost.ShowMemoLines(lines, false);
}

// Registers and EEPROM.

void TCalToolsPage::btnCalReadClick() {
    const int32_t board = FHost.SelectedBoard();
    const auto address = uint32_t(HexToInt(txtEepromAddr->text()));
    if (board < 0) return;
    const uint32_t value = RegisterValue(FProgram, uint32_t(board), 1, address);
    txtEepromValue->setText(IntToHex(value, 8));
}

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
    AddMemo2(QlReadEeprom(uint32_t(board)) ? QStringLiteral("Reading OK.")
                                           : QStringLiteral("Cannot read EEPROM..."));
}

void TCalToolsPage::btnWriteEEPROMClick() {
    const int32_t board = FHost.SelectedBoard();
    if (board < 0) return;
    AddMemo2(QStringLiteral("Writing EEPROM..."));
    AddMemo2(QlWriteEeprom(uint32_t(board)) ? QStringLiteral("Writing OK.")
                                            : QStringLiteral("Cannot write EEPROM..."));
}

// Calibration tests.

void TCalToolsPage::btnTestReadClick() {
    const int32_t board = FHost.SelectedBoard();
    if (board < 0) return;
    if (isDsa())
        ReadTestDsa(uint32_t(board));
    else
        ReadTestDaq(uint32_t(board));
}

namespace {

QStringList identityLines(const TQlBoardIdInfo& ids, const QStringList& mainExtra,
                          const QStringList& subExtra) {
    QStringList lines;
    lines << QString() << QStringLiteral("[Board Infomation]")
          << QString::asprintf("Calibration Date: %4.4d/%2.2d/%2.2d", int(ids.CalDate.Year),
                               int(ids.CalDate.Month), int(ids.CalDate.Day))
          << QStringLiteral("[Main Board]")
          << QString::asprintf("Serial No.: %4.4x %4.4x", uint32_t(ids.MainBoard.BoardType),
                               uint32_t(ids.MainBoard.SeqNo))
          << mainExtra << QStringLiteral("User Name: ") + text8(ids.UserName, sizeof ids.UserName)
          << QStringLiteral("User Location: ") + text8(ids.UserLocation, sizeof ids.UserLocation)
          << QStringLiteral("CalBox Serial: ") + text8(ids.CalBoxSerial, sizeof ids.CalBoxSerial)
          << QString() << QStringLiteral("[Sub Board]")
          << QString::asprintf("Serial No.: %4.4x %4.4x", uint32_t(ids.SubBoard.BoardType),
                               uint32_t(ids.SubBoard.SeqNo))
          << subExtra;
    return lines;
}

} // namespace

void TCalToolsPage::ReadTestDsa(uint32_t board) {
    // The calibration entries are per board: the board's own channels, not the group's.
    const int32_t channels = QlGetMaxChannelCount(board);
    TSpecInfo spec;
    const bool hasSpec = QlGetSpecInfoExFor(FProgram, board, spec);
    Memo2->clear();
    AddMemo2(QStringLiteral("Reading from EEPROM..."));
    if (!QlReadEeprom(board)) return AddMemo2(QStringLiteral("Reading Failed"));
    AddMemo2(QString());
    AddMemo2(QStringLiteral("[Calibration Data]"));
    const uint32_t v = RegisterValue(Program::Dsa, board, BoardConfig::Bar, BoardConfig::Address);
    AddMemo2(QString::asprintf("BD[%d], %X", int(board), v));
    dsa::TQlChannelCalDac cal{};
    if (v & BoardConfig::PxiVariant) {
        for (int m = 0; m < 10; ++m) {
            AddMemo2(QString::asprintf(m < 5 ? "[%d/9] (DIF) SampleRate = %d kHz"
                                             : "[%d/9] (SIG) SampleRate = %d kHz",
                                       m, kDsaRates[m]));
            for (int32_t i = 0; i < channels; ++i) {
                FHost.Check(QlGetChannelCalDacDsa(board, uint32_t(i), uint32_t(m), &cal));
                AddMemo2(QString::asprintf("CH%d\tGain=%2.6f(0x%llX) \tOffset=%d(0x%X)", int(i),
                                           double(cal.Gain),
                                           (long long)(int64_t(double(cal.Gain) * 524288)),
                                           cal.Offset, uint32_t(cal.Offset)));
            }
            AddMemo2(QString());
        }
        AddMemo2(QString());
    } else {
        const auto modeLines = [&](uint32_t m) {
            for (int32_t i = 0; i < channels; ++i) {
                FHost.Check(QlGetChannelCalDacDsa(board, uint32_t(i), m, &cal));
                AddMemo2(QString::asprintf("CH%d\tGain=%2.6f\tOffset=%d", int(i), double(cal.Gain),
                                           cal.Offset));
            }
            AddMemo2(QString());
        };
        for (uint32_t m = 0; m < 5; ++m) {
            AddMemo2(QString::asprintf("SampleRate = %d kHz", kDsaRates[m]));
            modeLines(m);
        }
        if (hasSpec && HasMainCntAdj(FProgram, spec))
            for (uint32_t k = 0; k < 3; ++k) {
                AddMemo2(QString::asprintf("ICP AMP Gain = %d (30 kHz)", kIcpGains[k]));
                modeLines(5 + k);
            }
        AddMemo2(QString());
    }
    TQlBoardIdInfo ids{};
    if (!QlGetBoardInfo(board, &ids)) return AddMemo2(QStringLiteral("Reading TIMEOUT."));
    for (const QString& line : identityLines(ids, {}, {}))
        AddMemo2(line);
    AddMemo2(QString());
    AddMemo2(QStringLiteral("Reading OK."));
}

void TCalToolsPage::ReadTestDaq(uint32_t board) {
    const int32_t n = QlGetMaxChannelCount(board);
    TSpecInfo spec;
    const bool hasSpec = QlGetSpecInfoExFor(FProgram, board, spec);
    const bool pairView = hasSpec ? spec.EnabledMultiplex : true;
    Memo2->clear();
    AddMemo2(QStringLiteral("Reading from EEPROM..."));
    if (!QlReadEeprom(board)) return AddMemo2(QStringLiteral("Reading Failed"));
    AddMemo2(QString());
    AddMemo2(QStringLiteral("[Calibration Data]"));
    for (const char* line : {"Adjestment range", "----------------", "CH#\tGain\tOffset"})
        AddMemo2(QString::fromLatin1(line));
    AddMemo2(QString(24, QLatin1Char('-')));
    for (int32_t i = 0; i < n; ++i) {
        TQlChannelCalAdj adj{};
        FHost.Check(QlGetChannelCalAdj(board, uint32_t(i), &adj));
        AddMemo2(QString::asprintf("CH%d\t%d\t%d", int(i), int(adj.Gain), int(adj.Offset)));
    }
    AddMemo2(QString());
    AddMemo2(QStringLiteral("Adjustment settings"));
    AddMemo2(QStringLiteral("-------------------"));
    if (pairView) {
        AddMemo2(
            QStringLiteral("\tGain\t\t\t\t\t\t\t\tOffGnd\t\t\t\t\t\t\t\tOffSen\t\t\t\t\t\t\t\t"));
        AddMemo2(QStringLiteral(
            "CH#\t10V\tPair\t5V\tPair\t2.5V\tPair\t1.25V\tPair\t10V\tPair\t5V\tPair"
            "\t2.5V\tPair\t1.25V\tPair\t10V\tPair\t5V\tPair\t2.5V\tPair\t1.25V\tPair"));
        AddMemo2(QString(200, QLatin1Char('-')));
    } else {
        AddMemo2(QStringLiteral("\tGain\t\t\t\tOffGnd\t\t\t\tOffSen\t\t\t\t"));
        AddMemo2(QStringLiteral(
            "CH#\t10V\t5V\t2.5V\t1.25V\t10V\t5V\t2.5V\t1.25V\t10V\t5V\t2.5V\t1.25V"));
        AddMemo2(QString(104, QLatin1Char('-')));
    }
    for (int32_t i = 0; i < n; ++i) {
        daq::TQlChannelCalDac cal[4]{}, pair[4]{};
        TQlChannelPropEx ex{};
        for (uint8_t r = 0; r < 4; ++r)
            FHost.Check(QlGetChannelCalDacDaq(board, uint32_t(i), r, &cal[r]));
        FHost.Check(QlGetChannelPropEx(board, uint32_t(i), &ex));
        const bool hasPair = ex.HasPair != 0;
        if (hasPair)
            for (uint8_t r = 0; r < 4; ++r)
                FHost.Check(QlGetChannelCalDacDaq(board, uint32_t(i + 8), r, &pair[r]));
        QString line = QStringLiteral("CH%1").arg(i);
        for (auto field : {&daq::TQlChannelCalDac::Reference, &daq::TQlChannelCalDac::OffsetGnd,
                           &daq::TQlChannelCalDac::OffsetSen})
            for (int r = 0; r < 4; ++r) {
                line += QStringLiteral("\t%1").arg(cal[r].*field);
                if (hasPair) line += QStringLiteral("\t%1").arg(pair[r].*field);
            }
        AddMemo2(line);
    }
    AddMemo2(QString());
    TQlBoardIdInfo ids{};
    if (!QlGetBoardInfo(board, &ids)) return AddMemo2(QStringLiteral("Reading TIMEOUT."));
    const QStringList mainExtra = {
        QString::asprintf("  PCB Ver.: %4.4x ", uint32_t(ids.MainBoard.PcbVer)),
        QString::asprintf("  FPGA Main Ver.: %4.4x ", uint32_t(spec.FpgaMainVer)),
        QString::asprintf("  FPGA Sub Ver.: %4.4x ", uint32_t(spec.FpgaSubVer))};
    const QStringList subExtra = {
        QString::asprintf("  PCB Ver.: %4.4x ", uint32_t(ids.SubBoard.PcbVer))};
    for (const QString& line : identityLines(ids, mainExtra, subExtra))
        AddMemo2(line);
    AddMemo2(QString());
    AddMemo2(QStringLiteral("Reading OK."));
}

void TCalToolsPage::btnTestWriteClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    const uint32_t board = info->BoardNo;
    const int32_t channels = QlGetMaxChannelCount(board);
    TQlBoardIdInfo current{};
    QlGetBoardInfo(board, &current);
    const TQlBoardIdInfo block = clearedIdentity(current);
    const uint32_t v =
        isDsa() ? RegisterValue(FProgram, board, BoardConfig::Bar, BoardConfig::Address) : 0;
    const uint32_t modes = isDsa() ? ((v & BoardConfig::PxiVariant) ? 10 : 5) : 4;
    const bool icp =
        isDsa() && !(v & BoardConfig::PxiVariant) && HasMainCntAdj(FProgram, info->SpecInfo);

    // What is overwritten: every channel's calibration of every mode written, and the
    // identity block.
    TEepromBackup backup{info->SerialNo, QStringLiteral("calibration"), {}};
    for (int32_t i = 0; i < channels; ++i) {
        const uint32_t base = uint32_t(i) * 0x100;
        if (isDsa()) {
            for (uint32_t m = 0; m < modes + (icp ? 3 : 0); ++m) {
                dsa::TQlChannelCalDac cal{};
                FHost.Check(QlGetChannelCalDacDsa(board, uint32_t(i), m, &cal));
                addRecordWords(backup, base + m * 4, cal);
            }
        } else {
            TQlChannelCalAdj adj{};
            FHost.Check(QlGetChannelCalAdj(board, uint32_t(i), &adj));
            addRecordWords(backup, kCalAdjBase + uint32_t(i) * 2, adj);
            for (uint8_t r = 0; r < 4; ++r) {
                daq::TQlChannelCalDac cal{};
                FHost.Check(QlGetChannelCalDacDaq(board, uint32_t(i), r, &cal));
                backup.Words.emplace_back(base + r * 4, cal.Reference);
                backup.Words.emplace_back(base + r * 4 + 1, cal.OffsetGnd);
                backup.Words.emplace_back(base + r * 4 + 2, cal.OffsetSen);
            }
        }
    }
    addRecordWords(backup, kIdentityBase, current);
    if (!ConfirmOverwrite(*info,
                          QStringLiteral("all calibration values and the identity block "
                                         "(serial becomes 01010001)"),
                          backup))
        return;

    const QString backupLine = Memo2->document()->lastBlock().text();
    Memo2->clear();
    AddMemo2(QStringLiteral("Writing to EEPROM..."));
    if (isDsa()) {
        AddMemo2(QString::asprintf("BD[%d], %X", int(board), v));
        const dsa::TQlChannelCalDac neutral{0, 1.0f};
        const auto writeMode = [&](uint32_t m) {
            for (int32_t i = 0; i < channels; ++i) {
                FHost.Check(QlSetChannelCalDacDsa(board, uint32_t(i), m, neutral));
                AddMemo2(QString::asprintf("Gain=%2.6f, Offset=%d", double(neutral.Gain),
                                           neutral.Offset));
            }
        };
        for (uint32_t m = 0; m < modes; ++m) {
            AddMemo2(QString::asprintf(m > 4 ? "(SIG) Writing to SampleRate = %d kHz"
                                             : "(DIF) Writing to SampleRate = %d kHz",
                                       kDsaRates[m]));
            writeMode(m);
        }
        if (icp)
            for (uint32_t k = 0; k < 3; ++k) {
                AddMemo2(QString::asprintf("Writing to ICP AMP Gain = %d (30 kHz)", kIcpGains[k]));
                writeMode(5 + k);
                AddMemo2(QString());
            }
    } else {
        AddMemo2(QStringLiteral("Writing to Cal Adjustment..."));
        for (int32_t i = 0; i < channels; ++i) {
            FHost.Check(QlSetChannelCalAdj(board, uint32_t(i), TQlChannelCalAdj{1, 0}));
            AddMemo2(QStringLiteral("CalAdjGain=1, CalAdjGain=0"));
        }
        AddMemo2(QStringLiteral(" "));
        const daq::TQlChannelCalDac neutral{1, 0, 0};
        for (uint8_t r = 0; r < 4; ++r) {
            AddMemo2(QString::asprintf("Writing to Gain Mode = %d ", 1 << r));
            for (int32_t i = 0; i < channels; ++i) {
                FHost.Check(QlSetChannelCalDacDaq(board, uint32_t(i), r, &neutral));
                AddMemo2(QStringLiteral("Ref=1, OffGnd=0, OffSen=0"));
            }
        }
    }
    // The calibration is stored before the identity, so a failed store leaves the board's
    // serial as it was.
    if (!QlWriteEeprom(board)) {
        AddMemo2(QStringLiteral("Writing TIMEOUT."));
        AddMemo2(backupLine);
        return;
    }
    if (!QlSetBoardInfo(board, block)) {
        AddMemo2(QStringLiteral("SetBoardInfo Error."));
        AddMemo2(backupLine);
        return;
    }
    AddMemo2(QString());
    AddMemo2(QStringLiteral("[Board Infomation]"));
    AddMemo2(QString::asprintf("Calibration Date: %4.4d/%2.2d/%2.2d", int(block.CalDate.Year),
                               int(block.CalDate.Month), int(block.CalDate.Day)));
    AddMemo2(QString::asprintf("Serial No.: %4.4x%4.4x", uint32_t(block.MainBoard.BoardType),
                               uint32_t(block.MainBoard.SeqNo)));
    AddMemo2(QString());
    AddMemo2(QStringLiteral("Writing OK."));
    AddMemo2(backupLine);
}

void TCalToolsPage::btSetCalModeClick() {
    FHost.Check(QlSetCalMode(uint32_t(FHost.GroupBoard()), StrToIntDef(edSetCalMode->text(), 0)));
}

void TCalToolsPage::btGetSpecInfoClick() {
    FHost.ShowMemoLines({}, true);
    const int32_t b = FHost.SelectedBoard();
    if (b < 0) return;
    uint8_t raw[52] = {};
    QlGetSpecInfo(uint32_t(b), raw);
    TSpecInfo spec;
    QlGetSpecInfoExFor(FProgram, uint32_t(b), spec);
    TQlBoardIdInfo ids{};
    QlGetBoardInfo(uint32_t(b), &ids);
    QStringList lines;
    lines << QString::asprintf("---------- [Bd #%d's SPEC INFO ] ---------------", int(b))
          << QString::asprintf("Main Model No    [0x%4.4x]", spec.ModelNo)
          << QString::asprintf("Main FPGA No     [0x%4.4x]", uint32_t(spec.FpgaMainVer))
          << QString::asprintf("Sub FPGA No      [0x%4.4x]", uint32_t(spec.FpgaSubVer));
    if (!isDsa()) lines << QString::asprintf("Max SampleRate   [%d]", int(spec.MaxSampleRate));
    lines << QStringLiteral(" ")
          << QString::asprintf("---------- [Bd #%d's MISC INFO ] ---------------", int(b))
          << QString::asprintf("Main Pcb Ver     [0x%4.4x]", uint32_t(ids.MainBoard.PcbVer))
          << QString::asprintf("Main Board Type  [0x%4.4x]", uint32_t(ids.MainBoard.BoardType))
          << QString::asprintf("Main Sequence No [0x%4.4x]", uint32_t(ids.MainBoard.SeqNo))
          << QStringLiteral(" ")
          << QString::asprintf("Sub Pcb Ver      [0x%4.4x]", uint32_t(ids.SubBoard.PcbVer))
          << QString::asprintf("Sub Board Type   [0x%4.4x]", uint32_t(ids.SubBoard.BoardType))
          << QString::asprintf("Sub Sequence No  [0x%4.4x]", uint32_t(ids.SubBoard.SeqNo))
          << QStringLiteral(" ") << QStringLiteral(" ");
    FHost.ShowMemoLines(lines, false);
}

// Restore.

void TCalToolsPage::btRestoreEepromClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    const QString path = dialogs().openFileName(this, QStringLiteral("Restore"), FHost.DataFolder(),
                                                QStringLiteral("EEPROM backups (*.eeprom)"));
    if (path.isEmpty()) return;
    const auto backup = LoadBackup(path);
    if (!backup)
        return dialogs().showMessage(this, QStringLiteral("%1 is not a backup.").arg(path));
    if (backup->Serial != info->SerialNo)
        return dialogs().showMessage(
            this, QStringLiteral("The backup is of board %1; the selected board is %2.")
                      .arg(backup->Serial, info->SerialNo));
    if (!dialogs().askYesNo(this,
                            QStringLiteral("Board %1: write %2 (%3) back?")
                                .arg(info->SerialNo, QFileInfo(path).fileName(), backup->Block)))
        return;
    AddMemo2(QStringLiteral("Restoring %1...").arg(path));
    AddMemo2(Restore(*info, *backup) ? QStringLiteral("Restore OK: written and read back.")
                                     : QStringLiteral("Restore Failed"));
}

bool TCalToolsPage::Restore(const TBoardInfo& info, const TEepromBackup& backup) {
    const uint32_t board = info.BoardNo;
    const auto failed = [&](const QString& what) {
        const auto failure = LastCallFailure(FProgram, int32_t(board));
        AddMemo2(what + (failure ? QStringLiteral(": ") + QString::fromStdString(failure->text)
                                 : QString()));
        return false;
    };
    for (const TAdjUnit unit : {TAdjUnit::Main, TAdjUnit::Expansion}) {
        if (backup.Block != CntAdjBlockName(unit)) continue;
        for (const auto& [address, word] : backup.Words)
            if (!WriteCntAdjWord(FProgram, board, unit, true, address, word))
                return failed(QString::asprintf("Write - [%8.8x] : Writing Failed", address));
        for (const auto& [address, word] : backup.Words) {
            uint16_t back = 0;
            if (!ReadCntAdjWord(FProgram, board, unit, true, address, back) || back != word)
                return failed(QString::asprintf("Read - [%8.8x] : Verify Failed", address));
        }
        return true;
    }
    for (const bool expansion : {false, true}) {
        if (backup.Block != adjBlockName(expansion)) continue;
        TQlBoardAdjChannelProp record{}, back{};
        if (!recordFromWords(backup, 0, record)) return failed(QStringLiteral("Damaged backup"));
        const uint32_t unit = expansion ? 1 : 0;
        if (!QlSetAdjChannelProp(board, unit, record)) return failed(QStringLiteral("Set Failed"));
        if (!QlGetAdjChannelProp(board, unit, &back)) return failed(QStringLiteral("Read Failed"));
        for (int i = 0; i < TQlBoardAdjChannelProp::PinCount; ++i)
            if (back.SupportAdj[i] && (back.AdjAcCoupling[i] != record.AdjAcCoupling[i] ||
                                       back.AdjTrgLevel[i].High != record.AdjTrgLevel[i].High ||
                                       back.AdjTrgLevel[i].Low != record.AdjTrgLevel[i].Low))
                return failed(QStringLiteral("Verify Failed at pin %1").arg(i));
        return true;
    }
    if (backup.Block == QLatin1String("calibration") || backup.Block == QLatin1String("ai-dac"))
        return RestoreCalibration(info, backup);
    AddMemo2(QStringLiteral("Restoring %1 blocks is not offered.").arg(backup.Block));
    return false;
}

bool TCalToolsPage::RestoreCalibration(const TBoardInfo& info, const TEepromBackup& backup) {
    const uint32_t board = info.BoardNo;
    const auto failed = [&](const QString& what) {
        const auto failure = LastCallFailure(FProgram, int32_t(board));
        AddMemo2(what + (failure ? QStringLiteral(": ") + QString::fromStdString(failure->text)
                                 : QString()));
        return false;
    };
    // Calibration records of channel c and mode or range m start at c * 0x100 + m * 4.
    std::vector<uint32_t> starts;
    for (const auto& [address, word] : backup.Words)
        if (address < kCalAdjBase && (starts.empty() || starts.back() != (address & ~3u)))
            starts.push_back(address & ~3u);
    const auto each = [&](const auto& action) {
        for (const uint32_t start : starts) {
            const uint32_t channel = start / 0x100, mode = (start % 0x100) / 4;
            if (isDsa()) {
                dsa::TQlChannelCalDac cal{};
                if (!recordFromWords(backup, start, cal)) return false;
                if (!action(channel, mode, &cal, nullptr)) return false;
            } else {
                uint16_t bytes[3] = {};
                for (const auto& [address, word] : backup.Words)
                    if (address >= start && address < start + 3) bytes[address - start] = word;
                daq::TQlChannelCalDac cal{uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2])};
                if (!action(channel, mode, nullptr, &cal)) return false;
            }
        }
        return true;
    };
    const bool set = each([&](uint32_t c, uint32_t m, const dsa::TQlChannelCalDac* s,
                              const daq::TQlChannelCalDac* q) {
        return s ? QlSetChannelCalDacDsa(board, c, m, *s)
                 : QlSetChannelCalDacDaq(board, c, uint8_t(m), q);
    });
    if (!set) return failed(QStringLiteral("Set Failed"));
    for (uint32_t c = 0; !isDsa(); ++c) {
        TQlChannelCalAdj adj{};
        if (!recordFromWords(backup, kCalAdjBase + 2 * c, adj)) break;
        if (!QlSetChannelCalAdj(board, c, adj)) return failed(QStringLiteral("Set Failed"));
    }
    if (!QlWriteEeprom(board)) return failed(QStringLiteral("Writing TIMEOUT."));
    TQlBoardIdInfo ids{}, back{};
    const bool identity = recordFromWords(backup, kIdentityBase, ids);
    if (identity && !QlSetBoardInfo(board, ids))
        return failed(QStringLiteral("SetBoardInfo Error."));

    if (!QlReadEeprom(board)) return failed(QStringLiteral("Reading Failed"));
    const bool same = each([&](uint32_t c, uint32_t m, const dsa::TQlChannelCalDac* s,
                               const daq::TQlChannelCalDac* q) {
        if (s) {
            dsa::TQlChannelCalDac now{};
            return QlGetChannelCalDacDsa(board, c, m, &now) &&
                   std::memcmp(&now, s, sizeof now) == 0;
        }
        daq::TQlChannelCalDac now{};
        return QlGetChannelCalDacDaq(board, c, uint8_t(m), &now) &&
               std::memcmp(&now, q, sizeof now) == 0;
    });
    if (!same) return failed(QStringLiteral("Verify Failed"));
    if (identity && (!QlGetBoardInfo(board, &back) || std::memcmp(&back, &ids, sizeof ids) != 0))
        return failed(QStringLiteral("Verify Failed (identity)"));
    return true;
}
