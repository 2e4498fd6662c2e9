// Loading the library, listing the boards, selecting one, the board group and the board
// information dialog.

#include "main/fMain.h"

#include "acquisition/BoardKinds.h"
#include "board/BoardLibrary.h"
#include "board/ModelBits.h"
#include "board/ParamIds.h"
#include "calibration/CalToolsPage.h"
#include "calibration/fCalSetInfo.h"
#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/EventObject.h"
#include "platform/LogView.h"
#include "setup/fClkSetup.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <chrono>

namespace {

// Turns a board mode value into its display line. Values outside the listed cases give an empty
// string, which ShowBoardInfo leaves out. Two values, 0x10003 and 0x10005, also give an empty
// string outside the dynamic-signal program. 0x10004 is spelled "Slave Master" in that program and
// "SlaveMaster" otherwise.
QString modeLine(Program program, int32_t mode) {
    const bool dsa = program == Program::Dsa;
    switch (mode) {
    case 0x10000:
        return QStringLiteral("  Mode: Standalone");
    case 0x10001:
        return QStringLiteral("  Mode: Master");
    case 0x10002:
        return QStringLiteral("  Mode: Slave");
    case 0x10003:
        return dsa ? QStringLiteral("  Mode: Slave Term") : QString();
    case 0x10004:
        return dsa ? QStringLiteral("  Mode: Slave Master") : QStringLiteral("  Mode: SlaveMaster");
    case 0x10005:
        return dsa ? QStringLiteral("  Mode: Slave Master Term") : QString();
    default:
        return {};
    }
}

QString trueFalse(bool v) {
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// Guards every lookup by list row. A negative or out-of-range index gives null. For example,
// SyncBoardNo is set to -1 in FormActivate, and a lookup with it returns null until a board group
// is formed.
TBoardInfo* TfrmMain::BoardInfoAt(int listIndex) const {
    return listIndex >= 0 && listIndex < int(FBoards.size()) ? FBoards[size_t(listIndex)].get()
                                                             : nullptr;
}

// v starts at 0, so a failed read gives 0 unless the library wrote into it. The failure itself is
// passed to Check.
uint32_t TfrmMain::ReadParam(uint32_t board, uint32_t id) {
    uint32_t v = 0;
    Check(QlGetParam(board, id, &v));
    return v;
}

// Caches the group's AI, counter and DI channel counts from the group board SyncBoardNo. Callers
// run it only after a master has been set, so the counts describe the current group.
void TfrmMain::RefreshGroupMaxima() {
    const auto board = uint32_t(SyncBoardNo);
    GroupMaxChannelCountAI = QlSyncGetMaxChannelCount(board);
    GroupMaxChannelCountCTR = QlSyncGetMaxChannelCountCTR(board);
    GroupMaxChannelCountDI = QlSyncGetMaxChannelCountDI(board);
}

// Builds the error text shown when the board library fails to load. It is the headline, then the
// loader's failure reason, then the remedies. In the remedies, %1 takes the library file name
// (used twice) and %2 takes the application folder.
QString TfrmMain::NoLibraryText() const {
    const QString headline = isDsa() ? QStringLiteral("vxdsa_api_full not Loaded!!")
                                     : QStringLiteral("QLdaq_api_full.dll not Loaded!!");
    const QString file = QString::fromLatin1(BoardLibraryFileName(FProgram));
    return headline + u'\n' + QString::fromStdString(BoardLibraryLoadFailure()) +
           QStringLiteral("\n\nTo work with boards, do one of these and start the program again:"
                          "\n- install the package qltest-substitute-boards, substitute boards "
                          "for a bench without hardware;"
                          "\n- put the maker's library %1 into %2;"
                          "\n- name the library file with QL_BOARD_LIBRARY=/path/to/%1.")
               .arg(file, QCoreApplication::applicationDirPath());
}

// Walks every push button under the window. Only btnClose and btSelectAllFFT stay enabled; all
// others are disabled.
void TfrmMain::DisableLibraryControls() {
    const QList<QPushButton*> withoutLibrary{btnClose, btSelectAllFFT};
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(withoutLibrary.contains(button));
    // Switching it forms a board group.
    chkUseMasterSlave->setEnabled(false);
}

// FFirst makes the body run only on the first activation. The start time is taken before the
// library loads, so the dynamic-signal program can show in Edit1 how long loading and board
// initialisation took.
void TfrmMain::FormActivate() {
    if (!FFirst) return;
    FFirst = false;
    const auto started = std::chrono::steady_clock::now();
    if (isDsa()) aEvent = std::make_unique<TEventObject>();

    // Whatever happens below, Config and Start wait for a group.
    auto controls = qScopeGuard([this] { UpdateRunControls(); });
    // On a load failure the guard is dismissed and UpdateRunControls runs first, so that
    // DisableLibraryControls comes after it and its disabling is what remains.
    if (!LoadBoardLibrary(FProgram)) {
        controls.dismiss();
        UpdateRunControls();
        DisableLibraryControls();
        dialogs().showError(this, NoLibraryText());
        return;
    }
    FDLLLoaded = true;
    // The group board is reset to none and the count to zero before anything is opened. If
    // initialisation fails, BoardInfoAt(SyncBoardNo) then yields null.
    SyncBoardNo = -1;
    BoardCount = 0;

    if (!QlInitialBoards()) {
        dialogs().showError(this, QStringLiteral("Device not Found!!"));
    } else {
        if (isDsa()) {
            const std::chrono::duration<double> elapsed =
                std::chrono::steady_clock::now() - started;
            Edit1->setText(QString::number(elapsed.count()));
        }
        // A negative board count from the library is clamped to 0, so the loops below run zero
        // times.
        BoardCount = std::max(QlGetBoardCount(), 0);
        if (BoardCount == 0) dialogs().showMessage(this, QStringLiteral("Device not found!"));
        // Every board is opened before EnumerateBoards, because enumeration reads parameters from
        // each board by its index.
        for (int i = 0; i < BoardCount; ++i)
            Check(QlOpen(uint32_t(i)));
        EnumerateBoards();
        // The data-acquisition program forms its group straight away from the checkbox's current
        // state.
        if (!isDsa()) chkUseMasterSlaveClick();
        FCalTools->ReadExpansionAtStart();
    }
    // SetForceMaster is cleared only after the first grouping. Only that first call of
    // chkUseMasterSlaveClick can keep board 0 from becoming a slave-master.
    if (!isDsa()) SetForceMaster = false;
    if (isDsa() && m_bAutoStart && BoardCount > 0) AutoStart();
}

// Ticks grouping and runs its handler, so every board joins with board 0 as the leader. A snapshot
// count of 0 leaves snapshots off and puts "5" in the text box.
void TfrmMain::AutoStart() {
    chkUseMasterSlave->setChecked(true);
    chkUseMasterSlaveClick();
    chkSnapshot->setChecked(m_iAutoSnapShotCnt != 0);
    txtSnapshot->setText(m_iAutoSnapShotCnt != 0 ? QString::number(m_iAutoSnapShotCnt)
                                                 : QStringLiteral("5"));
    chkConfigStart->setChecked(true);
    // Every analog input of the group.
    const auto group = uint32_t(SyncBoardNo);
    const int32_t inputs = QlSyncGetMaxChannelCount(group);
    Check(QlSyncClearChannels(group));
    for (int32_t i = 0; i < inputs; ++i)
        Check(QlSyncAddChannel(group, uint32_t(i)));
    // When a second configuration is wanted, the group is configured first with the config-again
    // rate and scan size. The auto-start values are written only after that, just before Start.
    if (m_bConfigAgain) {
        txtSamplingRate->setText(QString::number(m_iConfigAgainSamples));
        txtScanSize->setText(QString::number(m_iConfigAgainScanSize));
        btnConfigClick();
    }
    txtSamplingRate->setText(QString::number(m_iAutoStartSamples));
    txtScanSize->setText(QString::number(m_iAutoStartScanSize));
    btnStartClick();
}

// The counter list is cleared before FBoards, because it holds raw pointers into FBoards' objects.
// The list is cleared under a signal blocker, so no selection handling runs on a half-rebuilt
// list.
void TfrmMain::EnumerateBoards() {
    FCtrBoardList.clear();
    {
        const QSignalBlocker quiet(lstCardList);
        lstCardList->clear();
    }
    FBoards.clear();
    for (int i = 0; i < BoardCount; ++i) {
        auto info = std::make_unique<TBoardInfo>();
        const auto board = uint32_t(i);
        const ParamReader read = [this, board](uint32_t id) { return ReadParam(board, id); };
        TSpecInfo spec;
        TQlBoardPciInfo pci{};
        TQlBoardIdInfo ids{};
        // The && chain stops at the first failed read. The board then keeps a default TBoardInfo
        // but is still listed, so row i stays board i.
        if (QlGetSpecInfoExFor(FProgram, board, spec) && QlGetPciInfo(board, &pci) &&
            QlGetBoardInfo(board, &ids)) {
            info->SpecInfo = spec;
            info->BoardNo = board;
            info->ModelType = spec.ModelNo;
            if (spec.SupportCTR_ClkOut) {
                // Stores the board's index text with a non-owning pointer. The pointer stays valid
                // after info is moved into FBoards, because moving a unique_ptr does not move the
                // object it owns.
                FCtrBoardList.emplace_back(QString::number(i), info.get());
                ReadCtrClockOuts(*info, read);
            }
            if (!isDsa()) {
                info->SupportCTR_ADJ = ParamFlag(read(QlParam::SupportCounterAdjust));
                info->SupportSubCTR = ParamFlag(read(QlParam::SupportSubCounter));
                info->MaxChannelCountSubCTR = read(QlParam::SubCounterChannelCount);
            }
            SetBoardIdentity(*info, pci, ids);
            info->MaxChannelCountAI = int32_t(spec.MaxChannelCountAI);
            info->MaxChannelCountCTR = int32_t(spec.MaxChannelCountCTR);
            info->MaxChannelCountDI = int32_t(spec.MaxChannelCountDI);

            // Every analog input starts from a known property state.
            for (uint32_t n = 0; n < spec.MaxChannelCountAI; ++n) {
                if (isDsa()) {
                    dsa::TQlChannelProp prop{};
                    Check(QlGetChannelPropDsa(board, n, &prop));
                    Check(QlSetChannelPropDsa(board, n, prop));
                    Check(QlGetChannelPropDsa(board, n, &prop));
                } else {
                    uint8_t gain = 0;
                    Check(QlSetChannelPropDaq(board, n, 0));
                    Check(QlGetChannelPropDaq(board, n, &gain));
                }
            }

            // In the data-acquisition program, Edit1 and Edit2 show the external clock and
            // clock-out 0 words as 8-digit hex. This overwrites nothing there, since only the
            // dynamic-signal program puts the timing in Edit1.
            const TBoardSettingWords words = ReadBoardSettings(FProgram, *info, read);
            if (!isDsa()) {
                Edit1->setText(IntToHex(words.ExtClock, 8));
                Edit2->setText(IntToHex(words.ClkOut0, 8));
            }

            // Selects the expansion module's counter adjustment; the result is not needed.
            if (isDsa() && spec.SupportCTR_ADJ) QlWriteEepromExDsa(board, 4, 0, 72, 2);
            // The data-acquisition program does this selection only for models that
            // IsExpCntAdjModel accepts. The return value is ignored here too.
            if (!isDsa() && spec.SupportCTR_ADJ && IsExpCntAdjModel(FProgram, spec.ModelNo))
                QlWriteEepromExDaq(board, 0, 1, 0, 72, 0);
        }
        // Row i, FBoards[i] and board number i stay aligned, and every later lookup by list row
        // relies on that.
        FBoards.push_back(std::move(info));
        const QSignalBlocker quiet(lstCardList);
        lstCardList->addItem(QString::number(i));
    }
    // Row 0 is selected with signals blocked, then the click handler is called once by hand. The
    // first board's selection therefore runs exactly once.
    if (lstCardList->count() > 0) {
        {
            const QSignalBlocker quiet(lstCardList);
            lstCardList->setCurrentRow(0);
        }
        lstCardListClick();
    }
}

void TfrmMain::lstCardListClick() {
    SelectBoard();
}

// The list row is also taken as the board number. When grouping is off, the selected board becomes
// the sole master of its own group, and the group maxima are refreshed from it.
void TfrmMain::SelectBoard() {
    const int index = lstCardList->currentRow();
    TBoardInfo* info = BoardInfoAt(index);
    if (!info) return;
    const auto board = uint32_t(index);

    if (!chkUseMasterSlave->isChecked()) {
        SyncBoardNo = index;
        QlSyncClear();
        Check(QlSyncSetMaster(board));
        if (!isDsa()) {
            TQlBoardPciInfo pci{};
            Check(QlGetPciInfo(board, &pci));
        }
        RefreshGroupMaxima();
    }
    // BoardMode and Master are refreshed only when the PCI read succeeds; otherwise the stored
    // values stay. The dynamic-signal branch instead hands the group board the event object's
    // handle, or 0 when there is none.
    if (!isDsa()) {
        TQlBoardPciInfo pci{};
        if (QlGetPciInfo(board, &pci)) {
            info->BoardMode = pci.BoardMode;
            info->Master = pci.Master;
        }
    } else {
        Check(
            QlSetParam(uint32_t(SyncBoardNo), QlParam::EventHandle, aEvent ? aEvent->handle() : 0));
    }

    // The RS-485 termination button is enabled for RS-485 boards, and in the dynamic-signal
    // program also for UART boards.
    btnRs485Term->setEnabled(info->SpecInfo.SupportRs485 ||
                             (isDsa() && info->SpecInfo.SupportUart));
    ShowBoardInfo(*info);
    lblSelectedBoardNo->setText(
        (isDsa() ? QStringLiteral("Board: #%1") : QStringLiteral("Bd: #%1")).arg(index));
    SelectedBoardNo = index;
    if (FClockSetup) FClockSetup->SetCurrBoardNo(index);
    if (!isDsa()) SelectedModelNo = info->SpecInfo.ModelNo;
    // Firmware download is always enabled in the dynamic-signal program. Otherwise it is enabled
    // only for models that Is0816FastModel accepts.
    btnFwDownload->setEnabled(isDsa() || Is0816FastModel(info->SpecInfo.ModelNo));

    if (isDsa()) {
        chkIsSupportSubCTR->setChecked(info->SpecInfo.SupportSubCTR);
        uint32_t v = 0;
        // The return value is ignored. If the read fails, v stays 0.
        QlGetParam(board, QlParam::BoardFlag, &v);
        CheckBox1->setChecked(ParamFlag(v));
    }

    uint8_t first = 0, board64 = 0;
    int32_t bridge = 0;
    // A bridge value of -1 clears Bridge Scan. Only a value of exactly 1 ticks Bridge64.
    if (QlGetSystemSt(board, &first, &board64, &bridge)) {
        chkIsBoard64->setChecked(board64 != 0);
        chkBridgeScan->setChecked(bridge != -1);
        chkIsBridge64->setChecked(bridge == 1);
    } else {
        dialogs().showMessage(this, QStringLiteral("QlGetSystemSt() Error"));
    }

    // The subboard fields are read from the group board SyncBoardNo, while the spec lines come
    // from the selected board's stored info.
    if (isDsa()) {
        TQlBoardIdInfo ids{};
        QlGetBoardInfo(uint32_t(SyncBoardNo), &ids);
        const TSpecInfo& s = info->SpecInfo;
        const QStringList lines = {
            QStringLiteral("Subboard Reserved    [%1]").arg(IntToHex(ids.SubBoard.Reserved, 4)),
            QStringLiteral("Subboard Pcb Ver     [%1]").arg(IntToHex(ids.SubBoard.PcbVer, 4)),
            QStringLiteral("Subboard Board Type  [%1]").arg(IntToHex(ids.SubBoard.BoardType, 4)),
            QStringLiteral("Subboard Sequence No [%1]").arg(IntToHex(ids.SubBoard.SeqNo, 4)),
            QStringLiteral("Resolution [%1]").arg(s.Resolution),
            QStringLiteral("Max Sample [%1]").arg(s.MaxSampleRate),
            QStringLiteral("Min Sample [%1]").arg(s.MinSampleRate),
            QStringLiteral("Max CTR Ch [%1]").arg(s.MaxChannelCountCTR),
            QStringLiteral("Input Volt Range [%1]").arg(s.InputVoltageRange),
            QStringLiteral("Support RS485 [%1]").arg(int(s.SupportRs485)),
            QStringLiteral("Support Ext Trg [%1]").arg(int(s.SupportExtTrigger)),
        };
        Memo1->setPlainText(lines.join('\n'));
    }
}

// Builds the label text. The mode line is added only when modeLine returns text. In the
// dynamic-signal program, the serial line is followed by the FPGA main version as 3-digit hex.
void TfrmMain::ShowBoardInfo(const TBoardInfo& info) {
    QStringList lines;
    lines << QStringLiteral(" Model: ") + ModelName(FProgram, info.ModelType);
    lines << QStringLiteral("  Slot: %1").arg(info.SlotNo);
    if (isDsa()) {
        lines << QStringLiteral("Master: ") + trueFalse(info.Master);
        lines << QStringLiteral("  Term: ") + trueFalse(info.Term);
    }
    if (const QString mode = modeLine(FProgram, info.BoardMode); !mode.isEmpty()) lines << mode;
    if (isDsa())
        lines << QStringLiteral("Serial: %1 [%2]")
                     .arg(info.SerialNo, IntToHex(info.SpecInfo.FpgaMainVer, 3));
    else
        lines << QStringLiteral("Serial: %1").arg(info.SerialNo);
    lblBoardInfo->setText(lines.join('\n'));
}

// The guard refreshes the run controls on every exit, including the early return when the list is
// empty.
void TfrmMain::chkUseMasterSlaveClick() {
    const auto controls = qScopeGuard([this] { UpdateRunControls(); });
    const bool boards = lstCardList->count() > 0;
    const int selected = lstCardList->currentRow();
    if (chkUseMasterSlave->isChecked()) {
        // The dynamic-signal program keeps the leading board's slave-master choice.
        const TBoardInfo* leader = BoardInfoAt(SyncBoardNo);
        SyncBoardNo = 0;
        if (boards) {
            QlSyncClear();
            bool slaveMaster = false;
            if (isDsa()) {
                slaveMaster = leader && leader->UseSlaveMaster;
            } else {
                Check(QlOpen(0));
                TQlBoardPciInfo pci{};
                Check(QlGetPciInfo(0, &pci));
                // Board 0 becomes slave-master when its PCI info reports Master, unless
                // SetForceMaster asks to keep it a plain master.
                slaveMaster = pci.Master && !SetForceMaster;
            }
            Check(slaveMaster ? QlSyncSetSlaveMaster(0) : QlSyncSetMaster(0));
            // Boards 1 to BoardCount-1 join as slaves, in index order.
            for (int i = 1; i < BoardCount; ++i)
                Check(QlSyncAddSlave(uint32_t(i)));
            RefreshGroupMaxima();
        }
    } else if (boards && selected >= 0) {
        QlSyncClear();
        Check(QlSyncSetMaster(uint32_t(selected)));
        SyncBoardNo = selected;
        if (!isDsa()) SelectBoard();
    }
    if (!boards) return;

    // The spec is replaced only when it reads successfully. The PCI and ID results are ignored, so
    // a failed read passes zeroed records to SetBoardIdentity.
    if (isDsa()) {
        // The group board's own object takes that board's identity afresh.
        if (TBoardInfo* info = BoardInfoAt(SyncBoardNo)) {
            const auto board = uint32_t(SyncBoardNo);
            TSpecInfo spec;
            TQlBoardPciInfo pci{};
            TQlBoardIdInfo ids{};
            if (QlGetSpecInfoExFor(FProgram, board, spec)) info->SpecInfo = spec;
            QlGetPciInfo(board, &pci);
            QlGetBoardInfo(board, &ids);
            info->ModelType = info->SpecInfo.ModelNo;
            SetBoardIdentity(*info, pci, ids);
        }
        SelectBoard();
    }
    // The group status goes to Edit8 in the dynamic-signal program and to Edit5 otherwise.
    const uint32_t status = ReadParam(uint32_t(SyncBoardNo), QlParam::GroupStatus);
    (isDsa() ? Edit8 : Edit5)->setText(QString::number(status));
}

// As in EnumerateBoards, the counter list is cleared before FBoards because of its raw pointers.
// The group is closed only if one was formed, and SyncBoardNo is left as it is.
void TfrmMain::GroupClose() {
    FCtrBoardList.clear();
    {
        const QSignalBlocker quiet(lstCardList);
        lstCardList->clear();
    }
    FBoards.clear();
    if (SyncBoardNo >= 0) Check(QlSyncClose(uint32_t(SyncBoardNo)));
}

// The board's misc info is read into FMiscInfo, edited in the dialog, and written only if the
// dialog is accepted. The edits go as record 0's words through the EEPROM writer, which logs to
// Memo1, and the serial number labels the write.
void TfrmMain::btnBoardInfoClick() {
    const TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    const auto board = uint32_t(SelectedBoardNo);
    Check(QlGetBoardInfoEx(board, &FMiscInfo));
    if (!EditBoardInfo(FProgram, this, FMiscInfo, !IsOlderModel(info->SpecInfo.ModelNo))) return;
    TBackupWords after;
    addRecordWords(after, 0, FMiscInfo);
    EepromWriter().Write(
        *info, *MakeBlock(FProgram, *info, kBoardInfoBlock, after), after,
        QStringLiteral("the board information (serial %1)").arg(SerialNoText(FMiscInfo.MainBoard)));
}
