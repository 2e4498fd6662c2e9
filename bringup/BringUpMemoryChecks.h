#pragma once

// The checks of what a board keeps: the plausibility of its EEPROM blocks and the
// configuration flash's checksum. Both only read.

#include "bringup/BringUpChecks.h"

TCheck EepromBlocks(const TBoardContext& c);
TCheck FlashChecksum(const TBoardContext& c);
