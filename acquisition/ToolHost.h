#pragma once

// What a dialog or tool window needs of the main window that opens it, and nothing more: the
// failure check, the boards as listed and the one selected, the group, the channel tables,
// the settings writers and the log folder. Tool windows are children of the main window and
// their threads children of their window: the main window stops every such thread before it
// unloads the board library.

#include "acquisition/BoardInfo.h"
#include "acquisition/ChannelTables.h"
#include "acquisition/SettingsWriters.h"
#include "board/Program.h"

#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

class ToolHost {
public:
    virtual ~ToolHost() = default;

    virtual Program program() const = 0;
    // Raises the board error for a failed library call; returns when the library reports
    // no reason, so the caller goes on.
    virtual void Check(bool success) = 0;
    // The board objects of the board list, in list order.
    virtual std::vector<TBoardInfo*> BoardObjects() const = 0;
    // The selected board's list index and object; -1 and null when none is selected.
    virtual int32_t SelectedBoard() const = 0;
    virtual TBoardInfo* SelectedBoardObject() const = 0;
    // The group's leading board; -1 while there is no group.
    virtual int32_t GroupBoard() const = 0;
    // The channel tables of the current board.
    virtual TChannelTables& ChannelTables() = 0;
    // The boards with counter clock outputs, as the window lists them.
    virtual const std::vector<std::pair<QString, TBoardInfo*>>& CtrBoardList() const = 0;
    // Sends the selected board's settings of one kind, or every listed board's counter clock
    // outputs.
    virtual void SendBoardSettings(BoardSetting which) = 0;
    virtual void SendCtrClockOuts() = 0;
    // Where tools write their logs.
    virtual QString LogFolder() const = 0;
    // Where tools keep the backups of what they overwrite on a board.
    virtual QString DataFolder() const = 0;
    // Whether the boards run as one group ("Use Multi-Board").
    virtual bool UseMultiBoard() const = 0;
    // Shows lines in the main window's memo, after clearing it when asked.
    virtual void ShowMemoLines(const QStringList& lines, bool clear) = 0;
    // Shows the spare flags of the counter property last shown (dynamic-signal program).
    virtual void ShowCounterSpareFlags(const std::array<bool, 3>& flags) = 0;
};
