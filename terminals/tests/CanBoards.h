#pragma once

// Boards 0 and 1 with two CAN buses each, board 2 without CAN; the buses run on the test's
// clock.
inline const char* const kCanBoards = R"(
[clock]
pacing = manual
[board]
model = 0x1120
seq_no = 0x71
mode = 0x10001
master = 1
ai = 4
can = 2
[board]
model = 0x1120
seq_no = 0x72
mode = 0x10002
ai = 4
can = 2
[board]
model = 0x1120
seq_no = 0x73
mode = 0x10002
ai = 4
)";
