/*
 * Adapts the main window to the ToolHost interface that dialogs and tool windows call. It keeps
 * only a reference, so the window must outlive it; this holds because the window owns it through
 * Host().
 */
#pragma once

// The main window as dialogs and tool windows see it.

#include "acquisition/ToolHost.h"

class TfrmMain;

class WindowHost final : public ToolHost {
public:
    explicit WindowHost(TfrmMain& window) : FWindow(window) {}

    Program program() const override;
    void Check(bool success) override;
    std::vector<TBoardInfo*> BoardObjects() const override;
    int32_t SelectedBoard() const override;
    TBoardInfo* SelectedBoardObject() const override;
    int32_t GroupBoard() const override;
    TChannelTables& ChannelTables() override;
    const std::vector<std::pair<QString, TBoardInfo*>>& CtrBoardList() const override;
    void SendBoardSettings(BoardSetting which) override;
    void SendCtrClockOuts() override;
    QString LogFolder() const override;
    QString DataFolder() const override;
    bool UseMultiBoard() const override;
    void ShowMemoLines(const QStringList& lines, bool clear) override;
    void ShowCounterSpareFlags(const std::array<bool, 3>& flags) override;

private:
    TfrmMain& FWindow;
};
