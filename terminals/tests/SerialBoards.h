#pragma once

// Board 0 can route RS-485 to its sub-board and has a UART; board 1 has RS-485 only; board 2
// has no serial port.
inline const char* const kSerialBoards = R"(
[clock]
pacing = manual
[board]
model = 0x3120
board_type = 0x0301
seq_no = 0x0007
sub_board_type = 0x0302
sub_seq_no = 0x0009
mode = 0x10001
master = 1
rs485 = 1
uart = 1
[board]
model = 0x1120
board_type = 0x0301
seq_no = 0x0008
mode = 0x10002
rs485 = 1
[board]
model = 0x1120
seq_no = 0x0009
mode = 0x10002
)";
