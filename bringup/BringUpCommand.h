#pragma once

// The bring-up test from the command line, for unattended stations:
//   <program> --bring-up [--board N] [--out FOLDER] [--limits FILE]
// runs without a display, prints one line per check and board, writes the reports and returns
// 0 when every check passed or was skipped, 1 when any failed, 2 when it could not run.

#include "board/Program.h"

#include <QStringList>
#include <QTextStream>

#include <optional>

// Whether the arguments (without the program's own name) ask for the bring-up test or the
// command line's help.
bool IsBringUpCommand(const QStringList& arguments);

// Runs what the arguments ask for and returns the exit status. Needs a QCoreApplication.
int RunBringUpCommand(Program program, const QStringList& arguments, QTextStream& out,
                      QTextStream& err);
