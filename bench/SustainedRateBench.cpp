// Runs each program's fastest default board at its maximum rate, with "Graph" and "Raw Data"
// on, in real time for a while, and reports whether the board overflowed, the CPU time of
// the window, the reading loop and the board, and the window thread's longest stall.
//
//   SustainedRateBench [seconds per program, default 60] [graph-only | nothing-shown]
// With "graph-only" the raw-data memo stays off, so the reading loop's time is the pass itself.
// With "nothing-shown" "Graph" is off too: what the loop then spends is reading and waiting
// for blocks, to subtract from a graph-only run for the cost of the pages alone.

#include "acquisition/BoardInfo.h"
#include "bench/WindowBench.h"

#include <QListWidget>

namespace {

struct Run {
    Program program;
    int board; // the fastest board of the default set
};

void runProgram(const Run& run, int seconds, bool graph, bool rawData) {
    TfrmMain window(run.program);
    window.FormActivate();
    window.chkUseMasterSlave->setChecked(false);
    window.chkUseMasterSlaveClick();
    window.lstCardList->setCurrentRow(run.board);
    const TBoardInfo& info = *window.SelectedBoardInfo();
    const uint32_t rate = info.SpecInfo.MaxSampleRate;
    bench::addAnalogChannels(uint32_t(window.SyncBoardNo), info.SpecInfo.MaxChannelCountAI);
    bench::configure(window, rate, graph, rawData);

    const bench::RunMeasure m = bench::runFor(window, seconds);
    std::printf("%s board %d: %u Hz x %u channels for %d s\n",
                run.program == Program::Daq ? "QLdaqTest" : "QLdsaTest", run.board, rate,
                info.SpecInfo.MaxChannelCountAI, seconds);
    bench::printReport(m, static_cast<bench::CollectMessages&>(dialogs()),
                       double(rate) * info.SpecInfo.MaxChannelCountAI * seconds, graph, rawData);
}

} // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::string mode = argc > 2 ? argv[2] : "";
    const bool graph = mode != "nothing-shown";
    const bool rawData = mode.empty();
    bench::Session session;
    ::unsetenv("QLSIM_CONFIG");
    QApplication app(argc, argv);
    for (const Run& run : {Run{Program::Daq, 1}, Run{Program::Dsa, 0}}) {
        session.messages.messages.clear();
        runProgram(run, seconds, graph, rawData);
        UnloadBoardLibrary();
    }
    return 0;
}
