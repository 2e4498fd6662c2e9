/*
 * Runs the bring-up on a worker thread. For each listed board, RunBringUp performs the checks and
 * calls back after each one, so the check's line and the name of the next check reach the window
 * through the HandOver mailbox. The board's reports are then written and a result line is posted.
 * The stop request is polled by RunBringUp and before each board, and the last post carries
 * finished whether the run ended, was stopped or threw.
 */
#include "bringup/BringUpThread.h"

#include "bringup/BringUpChecks.h"

#include <QSysInfo>

#include <exception>

// Indexes the check list by the count done: done 2 names the third check, shown as "Board 5:
// <name>".
QString CheckUnderWay(uint32_t board, std::size_t done) {
    const std::span<const TCheckDef> checks = BringUpChecks();
    if (done >= checks.size()) return {};
    return QStringLiteral("Board %1: %2").arg(board).arg(QLatin1String(checks[done].name));
}

TBringUpThread::TBringUpThread(Program program, std::vector<uint32_t> boards, TLimitsTable limits,
                               QString folder, HandOver<TBringUpProgress>& progress,
                               QObject* parent)
    : QThread(parent), FProgram(program), FBoards(std::move(boards)), FLimits(std::move(limits)),
      FFolder(std::move(folder)), FProgress(progress) {}

void TBringUpThread::post(QStringList lines, QString current, bool finished) {
    FProgress.post({FChecksDone, std::move(current), std::move(lines), finished});
}

void TBringUpThread::run() {
    // Nothing may leave run(): what goes wrong ends up as a line.
    try {
        // One run record for all boards, so every report of the run shares its start time and
        // host.
        const TBringUpRun run{FProgram, QDateTime::currentDateTime(), QSysInfo::machineHostName()};
        for (const uint32_t board : FBoards) {
            if (isInterruptionRequested()) break;
            post({}, CheckUnderWay(board, 0));
            const TBoardReport report = RunBringUp(
                FProgram, board, FLimits, [this] { return isInterruptionRequested(); },
                [this, board](const TBoardReport& r, const TCheck& check) {
                    // Counted across boards, matching the window's progress range of boards times
                    // checks.
                    ++FChecksDone;
                    post({BringUpLine(r, check)}, CheckUnderWay(board, r.checks.size()));
                });
            QString error;
            const QString written = WriteBringUpReports(FFolder, run, report, error);
            post({written.isEmpty() ? QStringLiteral("cannot write the report: ") + error
                                    : BoardResultLine(report, written)});
        }
        post({isInterruptionRequested() ? QStringLiteral("Stopped.") : QStringLiteral("Done.")}, {},
             true);
    } catch (const std::exception& e) {
        post({QString::fromUtf8(e.what())}, {}, true);
    }
}
