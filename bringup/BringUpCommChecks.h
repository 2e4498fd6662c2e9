#pragma once

// The checks of a board's peripheral ports: the serial ports answer, CAN frames cross the
// cable between the two buses. Each opens what it uses and puts back what it changed.

#include "bringup/BringUpChecks.h"

TCheck Rs485Answers(const TBoardContext& c);
TCheck UartAnswers(const TBoardContext& c);
TCheck CanFramesCross(const TBoardContext& c);
