#pragma once

// Runs the bring-up test of the listed boards off the window's thread and hands its progress
// to the window through a mailbox. requestInterruption() stops it after the check under way.

#include "bringup/BringUpReport.h"
#include "platform/HandOver.h"

#include <QStringList>
#include <QThread>

#include <vector>

struct TBringUpProgress {
    int checksDone = 0;
    QString current;   // the check under way
    QStringList lines; // one per check and board, in order
    bool finished = false;

    void merge(TBringUpProgress&& newer) {
        checksDone = newer.checksDone;
        current = std::move(newer.current);
        lines += newer.lines;
        finished |= newer.finished;
    }
    std::size_t backlog() const { return std::size_t(lines.size()); }
};

// The check that runs after `done` checks of a board, as the window names it; empty after the
// last.
QString CheckUnderWay(uint32_t board, std::size_t done);

class TBringUpThread : public QThread {
public:
    TBringUpThread(Program program, std::vector<uint32_t> boards, TLimitsTable limits,
                   QString folder, HandOver<TBringUpProgress>& progress, QObject* parent);

protected:
    void run() override;

private:
    void post(QStringList lines, QString current = {}, bool finished = false);

    const Program FProgram;
    const std::vector<uint32_t> FBoards;
    const TLimitsTable FLimits;
    const QString FFolder;
    HandOver<TBringUpProgress>& FProgress;
    int FChecksDone = 0;
};
