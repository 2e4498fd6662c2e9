// The channel dialog, "C&hannel": the window fills the channel tables of the current board
// from the library, shows the dialog over them, and on "&Ok" registers the ticked channels
// again with the tables' settings. Each channel kind has its own listing and apply step.

#include "board/RegisterAccess.h"
#include "board/Registers.h"
#include "main/fMain.h"

#include "acquisition/GroupConfig.h"
#include "board/BoardLibrary.h"
#include "platform/Dialogs.h"
#include "setup/CheckListBox.h"
#include "setup/fChAdd.h"

#include <QListWidget>

#include <algorithm>

namespace {

// Lists every AI channel of the board with its settings read from the library, then ticks
// the channels the board has registered.
void ListChannelsAI(TfrmMain& w, TfrmChAdd& dialog, int32_t maxCount) {
    const auto board = uint32_t(w.SyncBoardNo);
    const int count = std::max(maxCount, 0);
    TCheckListBox* list = dialog.lstChannelListAI;
    list->clear();
    list->setColumns(w.BoardCount);

    TChannelTables& tables = w.ChannelTables;
    if (w.isDsa()) {
        if (int(tables.AIDsa.size()) < count) tables.AIDsa.resize(size_t(count));
    } else if (int(tables.AIDaq.size()) < count) {
        tables.AIDaq.resize(size_t(count));
    }
    for (int i = 0; i < count; ++i) {
        const auto ch = uint32_t(i);
        list->addCheckItem(QStringLiteral("CH #%1").arg(i));
        if (w.isDsa()) {
            dsa::TChannelEntryAI& e = tables.AIDsa[size_t(i)];
            dsa::TQlChannelProp prop{};
            w.Check(QlSyncGetChannelPropDsa(board, ch, &prop));
            e.Prop = prop;
            e.GainMode = prop.GainMode;
            e.SupportAiAmp = prop.SupportAiAmp;
            if (!e.SupportAiAmp) continue;
            e.AcCoupling = prop.AcCoupling;
            e.AmpGain = prop.AmpGain;
            e.CurrentOnOff = prop.CurrentOnOff;
            e.SingleEnded = prop.SingleEnded;
            dsa::TQlChannelPropICP icp{};
            w.Check(QlSyncGetAIChannelPropICP(board, ch, &icp));
            e.PropICP = icp;
            e.ICPControl = icp.ICPControl;
            e.IcpStatus = icp.IcpStatus;
        } else {
            daq::TChannelEntryAI& e = tables.AIDaq[size_t(i)];
            TQlChannelPropEx ex{};
            w.Check(QlSyncGetChannelPropEx(board, ch, &ex));
            e.GainMode = ex.GainMode;
            e.HasPair = ex.HasPair;
            dialog.ReadCalDac(ch, e);
        }
    }

    const int32_t registered = QlSyncGetChannelCount(board);
    for (int32_t k = 0; k < registered; ++k) {
        const int32_t c = QlSyncGetChannelNo(board, uint32_t(k));
        if (c >= 0) list->setChecked(c, true);
    }
}

// Clears the board's AI list and registers every ticked channel again, in list order, with
// its table entry's settings.
void ApplyChannelsAI(TfrmMain& w, const TfrmChAdd& dialog) {
    const auto board = uint32_t(w.SyncBoardNo);
    const TCheckListBox* list = dialog.lstChannelListAI;
    w.Check(QlSyncClearChannels(board));
    for (int i = 0; i < list->count(); ++i) {
        if (!list->checked(i)) continue;
        const auto ch = uint32_t(i);
        w.Check(QlSyncAddChannel(board, ch));
        if (w.isDsa()) {
            const dsa::TChannelEntryAI& e = w.ChannelTables.AIDsa[size_t(i)];
            dsa::TQlChannelProp prop = e.Prop;
            prop.GainMode = uint8_t(e.GainMode);
            if (e.SupportAiAmp) {
                prop.AcCoupling = e.AcCoupling;
                prop.AmpGain = e.AmpGain;
                prop.CurrentOnOff = e.CurrentOnOff;
                prop.SingleEnded = e.SingleEnded;
                // Only an amplifier channel has an excitation record to send.
                dsa::TQlChannelPropICP icp = e.PropICP;
                icp.ICPControl = e.ICPControl;
                w.Check(QlSyncSetAIChannelPropICP(board, ch, &icp));
            }
            w.Check(QlSyncSetChannelPropDsa(board, ch, prop));
        } else {
            dialog.WriteChannelDaq(ch, w.ChannelTables.AIDaq[size_t(i)]);
        }
    }
}

// Lists every counter of the board with its records read from the library, then ticks the
// counters the board has registered.
void ListChannelsCTR(TfrmMain& w, TfrmChAdd& dialog) {
    const auto board = uint32_t(w.SyncBoardNo);
    const int count = std::max(QlSyncGetMaxChannelCountCTR(board), 0);
    TCheckListBox* list = dialog.lstChannelListCTR;
    list->clear();
    TChannelTables& tables = w.ChannelTables;
    tables.reserveCounters(w.program(), size_t(count));
    const TBoardInfo* info = w.BoardInfoAt(w.SyncBoardNo);
    const bool shortProperty = !w.isDsa() && !(info && info->SpecInfo.SupportCTR_ADJ);
    for (int i = 0; i < count; ++i) {
        const auto ch = uint32_t(i);
        list->addCheckItem(QStringLiteral("CH #%1").arg(i));
        if (w.isDsa()) {
            dsa::TChannelEntryCTR& e = tables.CTRDsa[size_t(i)];
            w.Check(QlSyncGetChannelCTRDsa(board, ch, &e.ChannelCTR));
            w.Check(QlSyncGetChannelPropCTRDsa(board, ch, &e.PropCTR));
            continue;
        }
        daq::TChannelEntryCTR& e = tables.CTRDaq[size_t(i)];
        w.Check(QlSyncGetChannelCTRDaq(board, ch, &e.ChannelCTR));
        w.Check(QlSyncGetChannelPropCTRDaq(board, ch, &e.PropCTR));
        if (shortProperty) {
            // The short record is three bytes; its first two replace the capability bytes.
            uint8_t shortProp[3] = {};
            w.Check(QlSyncGetChannelPropCTRUpTo10073(board, ch, shortProp));
            e.PropCTR.FilterSupported = shortProp[0];
            e.PropCTR.ExtraSignals = shortProp[1];
        }
        w.Check(QlSyncGetChannelPropSuperCTR(board, ch, &e.PropSuperCTR));
    }
    const int32_t registered = QlSyncGetChannelCountCTR(board);
    for (int32_t k = 0; k < registered; ++k) {
        const int32_t c = QlSyncGetChannelNoCTR(board, uint32_t(k));
        if (c >= 0) list->setChecked(c, true);
    }
}

// Clears the board's counter list, registers every ticked counter again with its record,
// and sends every counter's property record, ticked or not.
void ApplyChannelsCTR(TfrmMain& w, const TfrmChAdd& dialog) {
    const auto board = uint32_t(w.SyncBoardNo);
    const TCheckListBox* list = dialog.lstChannelListCTR;
    w.Check(QlSyncClearChannelsCTR(board));
    for (int i = 0; i < list->count(); ++i) {
        const auto ch = uint32_t(i);
        if (w.isDsa()) {
            const dsa::TChannelEntryCTR& e = w.ChannelTables.CTRDsa[size_t(i)];
            if (list->checked(i)) w.Check(QlSyncAddChannelCTRDsa(board, ch, &e.ChannelCTR));
            w.Check(QlSyncSetChannelPropCTRDsa(board, ch, e.PropCTR));
            continue;
        }
        const daq::TChannelEntryCTR& e = w.ChannelTables.CTRDaq[size_t(i)];
        if (list->checked(i)) {
            w.Check(QlSyncAddChannelCTRDaq(board, ch, &e.ChannelCTR));
            if (e.PropSuperCTR.SubCtrSupported)
                w.Check(QlSyncSetChannelPropSuperCTR(board, ch, &e.PropSuperCTR));
        }
        w.Check(QlSyncSetChannelPropCTRDaq(board, ch, &e.PropCTR));
    }
}

// Lists every DI channel of the board with its records, then ticks the registered ones.
void ListChannelsDI(TfrmMain& w, TfrmChAdd& dialog) {
    const auto board = uint32_t(w.SyncBoardNo);
    const int count = std::max(w.GroupMaxChannelCountDI, 0);
    TCheckListBox* list = dialog.lstChannelListDI;
    list->clear();
    TChannelTables& tables = w.ChannelTables;
    for (int i = 0; i < count; ++i) {
        const auto ch = uint32_t(i);
        list->addCheckItem(QStringLiteral("CH #%1").arg(i));
        w.Check(QlSyncGetChannelDI(board, ch, &tables.diRecord(w.program(), size_t(i))));
        if (w.isDsa())
            w.Check(QlSyncGetChannelPropDIDsa(board, ch, &tables.DIDsa[size_t(i)].PropDI));
        else
            w.Check(QlSyncGetChannelPropDIDaq(board, ch, &tables.DIDaq[size_t(i)].PropDI));
    }
    const int32_t registered = QlSyncGetChannelCountDI(board);
    for (int32_t k = 0; k < registered; ++k) {
        const int32_t c = QlSyncGetChannelNoDI(board, uint32_t(k));
        if (c >= 0) list->setChecked(c, true);
    }
}

// Clears the board's DI list and registers every ticked channel again with its record.
void ApplyChannelsDI(TfrmMain& w, const TfrmChAdd& dialog) {
    const auto board = uint32_t(w.SyncBoardNo);
    const TCheckListBox* list = dialog.lstChannelListDI;
    w.Check(QlSyncClearChannelsDI(board));
    for (int i = 0; i < list->count(); ++i)
        if (list->checked(i))
            w.Check(QlSyncAddChannelDI(board, uint32_t(i),
                                       &w.ChannelTables.diRecord(w.program(), size_t(i))));
}

// The counter clock outputs go to the boards after the channels. A dynamic-signal board
// whose register word has bit 6 set keeps its outputs as they are.
void ApplyCtrClockOuts(TfrmMain& w) {
    if (w.isDsa() && (RegisterValue(w.program(), uint32_t(w.SyncBoardNo), BoardConfig::Bar,
                                    BoardConfig::Address) &
                      BoardConfig::PxiVariant) != 0)
        return;
    // A clock output divides by its high and low widths: one of 0 or less sends nothing.
    for (size_t i = 0; i < w.FCtrBoardList.size(); ++i)
        for (int k = 0; k < 2; ++k) {
            const TCtrClkOut& out = w.FCtrBoardList[i].second->CtrClkOut[k];
            if (out.Enable && (out.High <= 0 || out.Low <= 0))
                return dialogs().showMessage(
                    &w, QStringLiteral("BOARD #%1, Clock ouput #%2: High width and Low width "
                                       "must be 1 or more")
                            .arg(i)
                            .arg(k));
        }
    w.SendCtrClockOuts();
}

// Cancelled: what the dialog edited in the counter and DI tables goes back to what the
// library holds for the channels still registered, so the configuration and the reading
// loop never count columns the board will not deliver. The AI table needs nothing; the next
// opening re-reads it.
void RestoreRegistered(TfrmMain& w) {
    const auto board = uint32_t(w.SyncBoardNo);
    const int32_t counters = QlSyncGetChannelCountCTR(board);
    for (int32_t k = 0; k < counters; ++k) {
        const int32_t c = QlSyncGetChannelNoCTR(board, uint32_t(k));
        if (c >= 0) w.ReadCounterSetup(c, false);
    }
    const int32_t inputs = QlSyncGetChannelCountDI(board);
    for (int32_t k = 0; k < inputs; ++k) {
        const int32_t c = QlSyncGetChannelNoDI(board, uint32_t(k));
        if (c < 0) continue;
        TQlChannelDI& record = w.ChannelTables.diRecord(w.program(), size_t(c));
        w.Check(QlSyncGetChannelDI(board, uint32_t(c), &record));
    }
}

} // namespace

void TfrmMain::ReadCounterSetup(int32_t ch, bool property) {
    ::ReadCounterSetup(FProgram, SyncBoardNo, ChannelTables, ch, property,
                       [this](bool success) { Check(success); });
}

void TfrmMain::btnChannelClick() {
    if (SyncBoardNo < 0) return;
    const auto board = uint32_t(SyncBoardNo);

    // The data-acquisition program reads its AI count while listing, its counter count
    // with the counter page and keeps the DI count of the board selection.
    if (isDsa()) RefreshGroupMaxima();

    TfrmChAdd dialog(FProgram, Host(), this);
    dialog.FMasterBoardNo = SyncBoardNo;
    if (isDsa())
        if (const TBoardInfo* info = BoardInfoAt(SyncBoardNo))
            dialog.FBoardModelNo = info->SpecInfo.ModelNo;

    ListChannelsAI(*this, dialog,
                   isDsa() ? GroupMaxChannelCountAI : QlSyncGetMaxChannelCount(board));
    ListChannelsCTR(*this, dialog);
    dialog.ListCounterBoards();
    ListChannelsDI(*this, dialog);

    if (dialogs().execModal(dialog) == QDialog::Accepted) {
        ApplyChannelsAI(*this, dialog);
        ApplyChannelsCTR(*this, dialog);
        ApplyChannelsDI(*this, dialog);
        ApplyCtrClockOuts(*this);
    } else {
        RestoreRegistered(*this);
    }
}
