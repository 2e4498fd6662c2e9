#pragma once

// The register script language: one command per line, "bar:addr" reads a register and
// "bar:addr:data" writes one, every field a hexadecimal number without prefix. Lines are
// numbered from 0, blank lines included, and every log line names its line.

#include "board/Program.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Runs every line of the script against the board and returns the log. A bad line is logged
// and the run goes on; "Execute Ok!" ends a run in which no line failed.
QStringList RunRegisterScript(Program program, int32_t board, const QString& script);
