#include "bringup/BringUpThread.h"

#include <QSysInfo>

#include <exception>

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
        const TBringUpRun run{FProgram, QDateTime::currentDateTime(), QSysInfo::machineHostName()};
        for (const uint32_t board : FBoards) {
            if (isInterruptionRequested()) break;
            const TBoardReport report = RunBringUp(
                FProgram, board, FLimits, [this] { return isInterruptionRequested(); },
                [this](const TBoardReport& r, const TCheck& check) {
                    ++FChecksDone;
                    post({BringUpLine(r, check)}, check.name);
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
