#pragma once

// Stands in for the main window that opens a tool window: answers with what the test set,
// sends settings to the boards through the writers the main window uses, and records what the
// tool asks of it, so a tool is tested on its own.

#include "acquisition/SettingsWriters.h"
#include "acquisition/ToolHost.h"
#include "board/BoardError.h"

#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

class TestToolHost final : public ToolHost {
public:
    explicit TestToolHost(Program program) : FProgram(program) {}

    Program program() const override { return FProgram; }
    // As the main window: a failed call with a reason raises the board error.
    void Check(bool success) override {
        if (success) return;
        if (const auto failure = LastCallFailure(FProgram, groupBoard))
            throw BoardError(failure->text);
    }
    std::vector<TBoardInfo*> BoardObjects() const override { return boards; }
    int32_t SelectedBoard() const override { return selectedBoard; }
    TBoardInfo* SelectedBoardObject() const override { return boardAt(selectedBoard); }
    int32_t GroupBoard() const override { return groupBoard; }
    TChannelTables& ChannelTables() override { return channelTables; }
    const std::vector<std::pair<QString, TBoardInfo*>>& CtrBoardList() const override {
        return ctrBoards;
    }
    // The selected board's settings, as the main window sends them.
    void SendBoardSettings(BoardSetting which) override {
        sentSettings.push_back(which);
        TBoardInfo* info = SelectedBoardObject();
        if (!info) return;
        const TSettingsTarget target{FProgram,
                                     uint32_t(selectedBoard),
                                     *info,
                                     [this](bool success) { Check(success); },
                                     useMultiBoard,
                                     groupBoard,
                                     boardAt(groupBoard)};
        WriteBoardSetting(which, target);
    }
    void SendCtrClockOuts() override {
        ++ctrClockOutsSent;
        WriteCtrClockOuts(FProgram, ctrBoards, [this](bool success) { Check(success); });
    }
    QString LogFolder() const override { return logFolder; }
    QString DataFolder() const override { return dataFolder; }
    bool UseMultiBoard() const override { return useMultiBoard; }
    void ShowMemoLines(const QStringList& lines, bool clear) override {
        if (clear) memo.clear();
        memo += lines;
    }
    void ShowCounterSpareFlags(const std::array<bool, 3>& flags) override {
        counterSpareFlags = flags;
    }

    std::vector<TBoardInfo*> boards;
    int32_t selectedBoard = -1;
    int32_t groupBoard = -1;
    TChannelTables channelTables;
    std::vector<std::pair<QString, TBoardInfo*>> ctrBoards;
    QString logFolder;
    QString dataFolder;
    bool useMultiBoard = false;

    std::vector<BoardSetting> sentSettings;
    int ctrClockOutsSent = 0;
    QStringList memo;
    std::array<bool, 3> counterSpareFlags{};

private:
    TBoardInfo* boardAt(int32_t index) const {
        return index >= 0 && size_t(index) < boards.size() ? boards[size_t(index)] : nullptr;
    }

    Program FProgram;
};
