#pragma once

// The bring-up reports: per board a JSON file for machines and an HTML page for people.

#include "bringup/BringUp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What every report of one run shares.
struct TBringUpRun {
    Program program = Program::Daq;
    QDateTime started;
    QString host;
};

// "QLdaqTest" or "QLdsaTest".
QString ProgramName(Program program);

QByteArray BringUpJson(const TBringUpRun& run, const TBoardReport& board);
QString BringUpHtml(const TBringUpRun& run, const TBoardReport& board);

// The line printed for a check: board, check, result, what was measured, and the detail.
QString BringUpLine(const TBoardReport& board, const TCheck& check);
// The line printed for a board once its report is written.
QString BoardResultLine(const TBoardReport& board, const QString& reportBase);

// Where the reports go unless told otherwise: "bring-up" in the folder the program writes its
// files into.
QString BringUpReportFolder();

// Writes <serial>-<yyyyMMdd-HHmmss>.json and .html into `folder`, adding "-2", "-3", ... to the
// name when an earlier report has it: a report is never overwritten. Returns the path written
// without its extension, or empty with `error` set.
QString WriteBringUpReports(const QString& folder, const TBringUpRun& run,
                            const TBoardReport& board, QString& error);
