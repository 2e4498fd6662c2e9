#pragma once

// The configuration of a group for a run: the rate, scan size and buffers set in the
// library, the counter columns and frequency meters worked out from the channel tables, and
// what the library answers (the rate it runs at, each analog channel's correction). The
// window reads its edits into TGroupSettings and shows what comes back.

#include "acquisition/AcqContext.h"
#include "acquisition/ChannelTables.h"
#include "board/Program.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// What the user set, as typed.
struct TGroupSettings {
    float rate = 0;
    int32_t scanSize = 0;
    int32_t timeOut = 600000; // data-acquisition program
    uint32_t dmaBlocks = 32;
    int32_t aiSkipBlocks = 10; // dynamic-signal program
    bool forceMaster = false;  // data-acquisition program: the master acts as one
    uint32_t modelNo = 0;      // data-acquisition program: the selected board, for its range
};

// A rate as the window shows it: up to ten decimals, none trailing.
QString RateText(double rate);

// A data-acquisition rate as a whole numerator over a power of ten, taken from the
// decimals the rate was typed with (as RateText writes them), so that 0.1 is 1/10 and not
// its binary approximation.
struct TRateRatio {
    double numerator = 0;
    int32_t divisor = 1;
};
TRateRatio RateRatio(float rate);

// The message for settings a group cannot be configured with, the first that applies;
// empty when they can be used. `group` is the leading board, negative when none is chosen.
QString GroupSettingsError(Program program, const TGroupSettings& settings, int32_t group);

// A library call's result: the caller reports a failure and raises BoardError when the
// library gives a reason.
using CallCheck = std::function<void(bool success)>;

// Reads counter channel ch's set-up (and its properties, when asked) into the tables.
void ReadCounterSetup(Program program, int32_t group, TChannelTables& tables, int32_t ch,
                      bool property, const CallCheck& check);

struct TGroupConfig {
    TAcqContext context;
    std::vector<int32_t> counterChannels; // the channel number of each counter index
    bool timerSourceMissing = false;      // a time counter without a known timebase
    double rate = 0;                      // the rate the group runs at
    QStringList memo;                     // dynamic-signal program: each channel's correction
};

// Configures `group` with valid settings (see GroupSettingsError). Counter set-ups are read
// into `tables`. A failed call goes to `check`, which ends the configuration by raising.
TGroupConfig ConfigureGroup(Program program, int32_t group, const TGroupSettings& settings,
                            TChannelTables& tables, const CallCheck& check);
