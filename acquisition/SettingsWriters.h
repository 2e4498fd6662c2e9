#pragma once

// The board settings writers: a board's TBoardInfo fields composed into parameter words and
// sent to the library, as the setup dialogs leave them. Each call goes through the caller's
// failure check.

#include "acquisition/BoardInfo.h"
#include "board/Program.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

enum class BoardSetting {
    ClockOut,
    ExtClock,
    ExtTrigger,
    SenseInfo,
    EtcInfo,
    AdcSyncMode,
    DivSigClk
};

using CheckFn = std::function<void(bool success)>;

// The board a writer sends to, and what the miscellaneous settings need of the group.
struct TSettingsTarget {
    Program program = Program::Daq;
    uint32_t board = 0;
    TBoardInfo& info;
    CheckFn check;
    bool multiBoard = false;            // the boards run as one group
    int32_t group = -1;                 // the group's leading board
    const TBoardInfo* leader = nullptr; // its object
};

// Sends one kind of setting. The data-acquisition program's miscellaneous settings leave the
// regrouping and the capability re-read to the caller (the window owns the group).
void WriteBoardSetting(BoardSetting which, const TSettingsTarget& target);

// The counter clock outputs of every board listed.
void WriteCtrClockOuts(Program program, const std::vector<std::pair<QString, TBoardInfo*>>& boards,
                       const CheckFn& check);
