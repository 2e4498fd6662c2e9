/*
 * Forwards each ToolHost request from dialogs and tool windows to the main window's members. Tools
 * read the board list, the selected and group boards, the channel tables and the folders, and
 * write board settings, without depending on TfrmMain itself. The window creates its WindowHost
 * lazily in Host() and owns it.
 */
#include "main/WindowHost.h"

#include "board/BoardLibrary.h"
#include "main/fMain.h"
#include "platform/LogView.h"

#include <QCheckBox>
#include <QListWidget>

Program WindowHost::program() const {
    return FWindow.program();
}

void WindowHost::Check(bool success) {
    FWindow.Check(success);
}

std::vector<TBoardInfo*> WindowHost::BoardObjects() const {
    std::vector<TBoardInfo*> boards;
    // Rows for which BoardInfoAt gives no object are left out, so the vector may be shorter than
    // the list.
    for (int i = 0; i < FWindow.lstCardList->count(); ++i)
        if (TBoardInfo* info = FWindow.BoardInfoAt(i)) boards.push_back(info);
    return boards;
}

int32_t WindowHost::SelectedBoard() const {
    return FWindow.SelectedBoardNo;
}

TBoardInfo* WindowHost::SelectedBoardObject() const {
    return FWindow.SelectedBoardInfo();
}

int32_t WindowHost::GroupBoard() const {
    return FWindow.SyncBoardNo;
}

TChannelTables& WindowHost::ChannelTables() {
    return FWindow.ChannelTables;
}

const std::vector<std::pair<QString, TBoardInfo*>>& WindowHost::CtrBoardList() const {
    return FWindow.FCtrBoardList;
}

void WindowHost::SendBoardSettings(BoardSetting which) {
    FWindow.SendBoardSettings(which);
}

void WindowHost::SendCtrClockOuts() {
    FWindow.SendCtrClockOuts();
}

QString WindowHost::LogFolder() const {
    return FWindow.FLogFolder;
}

QString WindowHost::DataFolder() const {
    return FWindow.FDataFolder;
}

bool WindowHost::UseMultiBoard() const {
    return FWindow.chkUseMasterSlave->isChecked();
}

void WindowHost::ShowMemoLines(const QStringList& lines, bool clear) {
    if (clear) FWindow.Memo1->clear();
    FWindow.Memo1->appendLines(lines);
}

void WindowHost::ShowCounterSpareFlags(const std::array<bool, 3>& flags) {
    // flags[0], [1] and [2] go to CheckBox3, CheckBox4 and CheckBox2 in that order; a box the
    // window did not create is skipped.
    QCheckBox* const boxes[] = {FWindow.CheckBox3, FWindow.CheckBox4, FWindow.CheckBox2};
    for (size_t i = 0; i < flags.size(); ++i)
        if (boxes[i]) boxes[i]->setChecked(flags[i]);
}

ToolHost& TfrmMain::Host() {
    // Made at the first call and kept for the window's life, so every tool is handed the same
    // host.
    if (!FHost) FHost = std::make_unique<WindowHost>(*this);
    return *FHost;
}

void TfrmMain::SendBoardSettings(BoardSetting which) {
    TBoardInfo* info = SelectedBoardInfo();
    // With no board object selected, nothing is written.
    if (!info) return;
    const auto board = uint32_t(SelectedBoardNo);
    const TSettingsTarget target{FProgram,
                                 board,
                                 *info,
                                 [this](bool success) { Check(success); },
                                 chkUseMasterSlave->isChecked(),
                                 SyncBoardNo,
                                 BoardInfoAt(SyncBoardNo)};
    WriteBoardSetting(which, target);
    // After the etc. settings in the data-acquisition program, the group is rebuilt through the
    // multi-board handler when the board was forced to master. The board's spec info is then
    // reread into its TBoardInfo, and the result is reported through Check.
    if (which == BoardSetting::EtcInfo && !isDsa()) {
        // Acting as master changes the group, and the settings the board's capabilities.
        if (SetForceMaster) chkUseMasterSlaveClick();
        Check(QlGetSpecInfoExFor(FProgram, board, info->SpecInfo));
    }
}

void TfrmMain::SendCtrClockOuts() {
    WriteCtrClockOuts(FProgram, FCtrBoardList, [this](bool success) { Check(success); });
}
