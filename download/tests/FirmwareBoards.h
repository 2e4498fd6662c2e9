#pragma once

#include <string>

// Board 0 takes no firmware in the data-acquisition program, board 1 (a 5 MHz model) does.
// Busy times of 0, so only configured faults keep the flash busy.
inline const std::string kBoards = R"(
[board]
model = 0x1120
seq_no = 0x81
[board]
model = 0x4190
seq_no = 0x82
[flash]
erase_us = 0
page_us = 0
checksum_us = 0
)";
