#pragma once

// What the channel dialog needs of the window that opens it: the failure check, the channel
// tables it edits in place and the board objects. The dialog uses the window's plain data
// types and nothing else of the window.

#include "main/BoardInfo.h"
#include "main/ChannelTables.h"

#include <QString>

#include <utility>
#include <vector>

class IChannelDialogHost {
public:
    virtual ~IChannelDialogHost() = default;

    // Raises the board error for a failed library call; returns when the library reports
    // no reason, so the caller goes on.
    virtual void Check(bool success) = 0;
    // The channel tables of the current board.
    virtual TChannelTables& ChannelTables() = 0;
    // The board objects of the board list, in list order.
    virtual std::vector<TBoardInfo*> BoardObjects() const = 0;
    // The boards with counter clock outputs, as the window lists them.
    virtual const std::vector<std::pair<QString, TBoardInfo*>>& CtrBoardList() const = 0;
};
