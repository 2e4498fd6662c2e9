// Runs each program's fastest default board at its maximum rate, with "Graph" and "Raw Data"
// on, in real time for a while, and reports whether the board overflowed, the CPU time of
// the window, the reading loop and the board, and the window thread's longest stall.
//
//   SustainedRateBench [seconds per program, default 60] [graph-only | nothing-shown]
// With "graph-only" the raw-data memo stays off, so the reading loop's time is the pass itself.
// With "nothing-shown" "Graph" is off too: what the loop then spends is reading and waiting
// for blocks, to subtract from a graph-only run for the cost of the pages alone.

#include "acquisition/BoardInfo.h"
#include "board/BoardLibrary.h"
#include "main/fMain.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <dirent.h>
#include <unistd.h>

namespace {

class CollectMessages final : public IDialogs {
public:
    QStringList messages;
    void showMessage(QWidget*, const QString& text) override { messages << text; }
    bool askYesNo(QWidget*, const QString& text) override {
        messages << text;
        return false;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    int execModal(QDialog&) override { return 0; }
};

// CPU seconds of the process's threads by name.
std::map<std::string, double> threadCpu() {
    std::map<std::string, double> seconds;
    const double tick = double(sysconf(_SC_CLK_TCK));
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = tasks ? readdir(tasks) : nullptr) {
        if (entry->d_name[0] == '.') continue;
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(base + "/comm"), name);
        std::string stat;
        std::getline(std::ifstream(base + "/stat"), stat);
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        unsigned long long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) user = std::stoull(field);
            if (i == 15) system = std::stoull(field);
        }
        seconds[name] += double(user + system) / tick;
    }
    if (tasks) closedir(tasks);
    return seconds;
}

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
    const auto group = uint32_t(window.SyncBoardNo);
    QlSyncClearChannels(group);
    for (uint32_t ch = 0; ch < info.SpecInfo.MaxChannelCountAI; ++ch)
        QlSyncAddChannel(group, ch);
    // Blocks of a hundredth of a second.
    window.txtSamplingRate->setText(QString::number(rate));
    window.txtScanSize->setText(QString::number(std::max(rate / 100, 100u)));
    window.chkGraph->setChecked(graph);
    window.chkRawData->setChecked(rawData);
    window.chkClearList->setChecked(true);
    window.chkUseCurrPos->setChecked(false);
    window.btnConfigClick();
    window.show();

    QElapsedTimer clock;
    qint64 last = 0, longestStall = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - last);
        last = now;
    });
    const auto before = threadCpu();
    window.btnStartClick();
    clock.start();
    beat.start();
    std::map<std::string, double> measured;
    const auto& after = measured;
    // Stopping first, then leaving the loop without asking the window to close.
    QTimer::singleShot(seconds * 1000, [&] {
        measured = threadCpu();
        beat.stop();
        window.btnStopClick();
        QApplication::exit(0);
    });
    QApplication::exec();

    auto used = [&](const std::string& name) {
        const auto a = after.find(name), b = before.find(name);
        return (a == after.end() ? 0 : a->second) - (b == before.end() ? 0 : b->second);
    };
    double total = 0;
    for (const auto& [name, cpu] : after)
        total += cpu - (before.count(name) ? before.at(name) : 0);
    const auto* messages = static_cast<CollectMessages*>(&dialogs());
    std::printf("%s board %d: %u Hz x %u channels for %d s\n",
                run.program == Program::Daq ? "QLdaqTest" : "QLdsaTest", run.board, rate,
                info.SpecInfo.MaxChannelCountAI, seconds);
    std::printf("  overflow or error: %s\n",
                messages->messages.isEmpty()
                    ? "none"
                    : messages->messages.join(" | ").toLocal8Bit().constData());
    std::printf("  CPU s: window %.2f, reading loop %.2f, board clock %.2f, all %.2f\n",
                used("SustainedRateBe"), used("read-loop"), used("board-clock"), total);
    const double samples = double(rate) * info.SpecInfo.MaxChannelCountAI * seconds;
    std::printf("  reading loop per sample: %.2f ns (graph %s, raw data %s)\n",
                used("read-loop") * 1e9 / samples, graph ? "on" : "off", rawData ? "on" : "off");
    std::printf("  window thread's longest stall: %.1f ms\n", double(longestStall) / 1e6);
}

} // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::string mode = argc > 2 ? argv[2] : "";
    const bool graph = mode != "nothing-shown";
    const bool rawData = mode.empty();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir state;
    ::setenv("QLSIM_STATE_DIR", state.path().toLocal8Bit().constData(), 1);
    ::unsetenv("QLSIM_CONFIG");
    QApplication app(argc, argv);
    QDir::setCurrent(state.path());
    CollectMessages messages;
    setDialogs(&messages);
    for (const Run& run : {Run{Program::Daq, 1}, Run{Program::Dsa, 0}}) {
        messages.messages.clear();
        runProgram(run, seconds, graph, rawData);
        UnloadBoardLibrary();
    }
    setDialogs(nullptr);
    return 0;
}
