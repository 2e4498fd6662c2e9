#pragma once

// The checks of what a board keeps: the EEPROM blocks' checksums and the configuration
// flash's checksum. Both only read.

#include "bringup/BringUpChecks.h"

TCheck EepromChecksums(const TBoardContext& c);
TCheck FlashChecksum(const TBoardContext& c);
