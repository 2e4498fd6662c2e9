#pragma once

#include "board/Program.h"

// Runs one program: its application, its main window and the event loop; returns the exit
// status.
//
// With QL_LIST_BOARDS set in the environment the program starts as usual, and once its first
// activation has listed the boards it prints one line per board on standard output, closes
// its window (writing its settings) and exits: 0 when it listed boards, 1 otherwise. Messages
// go to standard error then instead of boxes, so a smoke start never waits for a click.
//
// With --bring-up or --help it runs the bring-up test of bringup/BringUpCommand.h instead,
// without a window.
//
// QL_PRESS_BUTTONS="btnChannel btnSelectAll btnOk" presses those buttons, by object name,
// one every half second once the window is shown, each in the window in front: how
// scripts/screenshot.sh shows a run or a dialog.
int RunProgram(Program program, int argc, char* argv[]);

// Ties the program's windows to its menu entry: the desktop file name (<id>.desktop, also the
// app id on Wayland) and the icon every window shows unless it has its own.
void SetProgramIdentity(Program program);
