// The bring-up test of each program's default board set, run as a user runs it: "Bring-up
// Test" in the main window, "Every listed board", Start. Reports the wall time until the
// window shows the end, the window thread's longest stall meanwhile, how long Stop pressed
// halfway takes to end the test, and the slowest check (what bounds that wait).
//
//   BringUpBench [runs, default 3]

#include "bench/WindowBench.h"
#include "bringup/BringUpChecks.h"
#include "bringup/fBringUp.h"

#include <QEventLoop>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>
#include <chrono>

namespace {

struct WindowRun {
    double seconds = 0;
    double longestStallMs = 0;
    double stopMs = -1; // from Stop to the end; -1 without a Stop
    QString last;       // the window's last line
};

// Start clicked; with `stopAfter`, Stop clicked that long after. The window's event loop runs
// until the window shows the end.
WindowRun runOnce(TfrmBringUp& window, double stopAfter = -1) {
    bench::StallMeter stall;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QElapsedTimer clock;
    qint64 stoppedAt = -1;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stopAfter >= 0 && stoppedAt < 0 && clock.nsecsElapsed() >= qint64(stopAfter * 1e9)) {
            stoppedAt = clock.nsecsElapsed();
            window.btnStop->click();
        }
        if (!window.isRunning()) loop.quit();
    });
    stall.start();
    clock.start();
    poll.start();
    window.btnStartTest->click();
    loop.exec();
    WindowRun run;
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.longestStallMs = stall.longestMs();
    if (stoppedAt >= 0) run.stopMs = double(clock.nsecsElapsed() - stoppedAt) / 1e6;
    run.last = window.Memo1->toPlainText().split(u'\n').last();
    return run;
}

// Each check of every listed board run alone, without window or thread: the slowest.
std::pair<QString, double> slowestCheck(Program program, const std::vector<uint32_t>& boards) {
    std::pair<QString, double> slowest{QString(), 0};
    for (const uint32_t board : boards)
        for (const TCheck& check :
             RunBringUp(program, board, TLimitsTable{}, [] { return false; }).checks)
            if (check.seconds > slowest.second)
                slowest = {QStringLiteral("board %1: %2").arg(board).arg(check.name),
                           check.seconds};
    return slowest;
}

} // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    bench::Session session;
    ::unsetenv("QLSIM_CONFIG"); // the default board set
    QApplication app(argc, argv);
    for (const Program program : {Program::Daq, Program::Dsa}) {
        TfrmMain window(program);
        window.FormActivate();
        window.FBringUpFolder = session.folder() + QStringLiteral("/bring-up");
        window.show();
        window.lstCardList->setCurrentRow(0);
        window.btnBringUpClick();
        TfrmBringUp* bringUp = window.FBringUp;
        bringUp->rbAllBoards->setChecked(true);
        QCoreApplication::processEvents();

        std::vector<uint32_t> boards;
        for (int i = 0; i < window.lstCardList->count(); ++i)
            if (const TBoardInfo* info = window.BoardInfoAt(i)) boards.push_back(info->BoardNo);
        std::printf("%s, %zu boards of the default set, %zu checks each:\n",
                    isDsa(program) ? "QLdsaTest" : "QLdaqTest", boards.size(),
                    BringUpChecks().size());
        double worstSeconds = 0, worstStall = 0;
        for (int i = 0; i < runs; ++i) {
            const WindowRun run = runOnce(*bringUp);
            std::printf("  run %d: %.3f s, window thread's longest stall %.1f ms (%s)\n", i + 1,
                        run.seconds, run.longestStallMs, run.last.toLocal8Bit().constData());
            worstSeconds = std::max(worstSeconds, run.seconds);
            worstStall = std::max(worstStall, run.longestStallMs);
        }
        const WindowRun stopped = runOnce(*bringUp, worstSeconds / 2);
        const auto [check, seconds] = slowestCheck(program, boards);
        std::printf("  worst of %d: %.3f s (goal < 10 s), stall %.1f ms (goal < 50 ms)\n", runs,
                    worstSeconds, worstStall);
        std::printf("  Stop pressed after %.3f s: ended %.1f ms later (%s)\n", worstSeconds / 2,
                    stopped.stopMs, stopped.last.toLocal8Bit().constData());
        std::printf("  slowest check alone: %s, %.1f ms\n", check.toLocal8Bit().constData(),
                    seconds * 1000);
        std::printf("  messages: %s\n", session.messages.summary().c_str());
        session.messages.messages.clear();
    }
    return 0;
}
