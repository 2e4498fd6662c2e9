#pragma once

// The bring-up checks that run the board: a counter on the 10 MHz test timebase, the DO -> DI
// loopback and the analog inputs in each calibration mode.

#include "bringup/BringUpChecks.h"

TCheck TestTimebaseCounter(const TBoardContext& c);
TCheck DoDiLoopback(const TBoardContext& c);
TCheck CalibrationReferences(const TBoardContext& c);
