#pragma once

// What the benchmarks that drive a program's main window in real time share: message boxes
// collected instead of shown, CPU time per thread, the window thread's longest stall and the
// process's memory, taken around a run started and stopped with the window's own buttons.

#include "board/BoardLibrary.h"
#include "main/fMain.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace bench {

class CollectMessages final : public IDialogs {
public:
    QStringList messages;
    void showMessage(QWidget*, const QString& text) override { messages << text; }
    void showError(QWidget*, const QString& text) override { messages << text; }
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

    // "none" or the messages, as a report line shows them.
    std::string summary() const {
        return messages.isEmpty() ? "none" : messages.join(" | ").toStdString();
    }
};

// Fresh board state in a temporary folder, which is also the current folder (the settings
// file lands there), the offscreen platform unless another is asked for, and message boxes
// collected. Made before the QApplication.
class Session {
public:
    Session() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("QLSIM_STATE_DIR", state_.path().toLocal8Bit().constData(), 1);
        QDir::setCurrent(state_.path());
        setDialogs(&messages);
    }
    ~Session() { setDialogs(nullptr); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QString folder() const { return state_.path(); }

    CollectMessages messages;

private:
    QTemporaryDir state_;
};

// CPU seconds of the process's threads, summed by thread name.
inline std::map<std::string, double> threadCpu() {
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

// The window thread's name: the process's own (the program file's, cut to 15 characters).
inline std::string windowThreadName() {
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    return name;
}

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
inline double memoryMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

struct RunMeasure {
    std::map<std::string, double> before, after; // CPU seconds by thread name
    double longestStallMs = 0;
    double residentMiB = 0; // at the end of the run, before the stop frees the rings
    double peakResidentMiB = 0;

    double cpu(const std::string& name) const {
        const auto a = after.find(name), b = before.find(name);
        return (a == after.end() ? 0 : a->second) - (b == before.end() ? 0 : b->second);
    }
    double totalCpu() const {
        double total = 0;
        for (const auto& [name, seconds] : after)
            total += cpu(name);
        return total;
    }
};

// Every analog input of the board or group, added as the channel dialog adds them.
inline void addAnalogChannels(uint32_t group, uint32_t count) {
    QlSyncClearChannels(group);
    for (uint32_t ch = 0; ch < count; ++ch)
        QlSyncAddChannel(group, ch);
}

// The run's settings as a user types and ticks them, blocks of a hundredth of a second, then
// Config.
inline void configure(TfrmMain& window, uint32_t rate, bool graph, bool rawData) {
    window.txtSamplingRate->setText(QString::number(rate));
    window.txtScanSize->setText(QString::number(std::max(rate / 100, 100u)));
    window.chkGraph->setChecked(graph);
    window.chkRawData->setChecked(rawData);
    window.chkClearList->setChecked(true);
    window.chkUseCurrPos->setChecked(false);
    window.btnConfig->click();
    window.show();
}

// A timer of 1 ms on the calling (window's) thread: the longest time the thread went without
// running it since start() is its longest stall.
class StallMeter {
public:
    StallMeter() {
        beat_.setInterval(1);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start() {
        last_ = longest_ = 0;
        clock_.start();
        beat_.start();
    }
    void stop() { beat_.stop(); }
    double longestMs() const { return double(longest_) / 1e6; }
    double seconds() const { return double(clock_.nsecsElapsed()) / 1e9; }

private:
    QElapsedTimer clock_;
    QTimer beat_;
    qint64 last_ = 0, longest_ = 0;
};

// Clicks Start, lets the window's event loop run for `seconds`, clicks Stop. A timer of 1 ms
// on the window's thread measures its longest stall.
inline RunMeasure runFor(TfrmMain& window, int seconds) {
    RunMeasure m;
    StallMeter stall;
    m.before = threadCpu();
    window.btnStart->click();
    stall.start();
    // Stopping first, then leaving the loop without asking the window to close.
    QTimer::singleShot(seconds * 1000, [&] {
        m.after = threadCpu();
        m.residentMiB = memoryMiB("VmRSS");
        stall.stop();
        window.btnStop->click();
        QApplication::exit(0);
    });
    QApplication::exec();
    m.longestStallMs = stall.longestMs();
    m.peakResidentMiB = memoryMiB("VmHWM");
    return m;
}

// The report of a run that read `samples` analog samples.
inline void printReport(const RunMeasure& m, const CollectMessages& messages, double samples,
                        bool graph, bool rawData) {
    std::printf("  overflow or error: %s\n", messages.summary().c_str());
    std::printf("  CPU s: window %.2f, reading loop %.2f, board clock %.2f, all %.2f\n",
                m.cpu(windowThreadName()), m.cpu("read-loop"), m.cpu("board-clock"), m.totalCpu());
    std::printf("  reading loop per sample: %.2f ns (graph %s, raw data %s)\n",
                m.cpu("read-loop") * 1e9 / samples, graph ? "on" : "off", rawData ? "on" : "off");
    std::printf("  window thread's longest stall: %.1f ms\n", m.longestStallMs);
    std::printf("  resident memory: %.0f MiB at the end, %.0f MiB at most\n", m.residentMiB,
                m.peakResidentMiB);
}

} // namespace bench
