#pragma once

// A main window on one board whose clock the test drives: blocks appear only when the test
// writes them, so what a pass sees never depends on the machine's speed.

#include "acquisition/CurrPosThread.h"
#include "acquisition/ReadThread.h"
#include "main/tests/MainWindowTestSupport.h"
#include "simulator/core/SimHooks.h"
#include "simulator/core/SimSignals.h"
#include "tests/ManualBoard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QThread>

#include <vector>

// The group's clock runs at 1000 scans per second.
inline constexpr int kScanSize = 1000;

// What board 0 delivers on the copying read at scan n, in the unit of the library's channel
// factors: volts, or millivolts from the dynamic-signal boards (whose inputs are sensor-level);
// and how near a value shown must come to it (half a millivolt).
inline double analogAt(Program program, uint32_t channel, uint64_t scan) {
    return sim::waveforms::aiShown(program == Program::Dsa, 0, channel, scan);
}
inline double analogTolerance(Program program) {
    return program == Program::Dsa ? 0.5 : 5e-4;
}
inline int32_t eventsAt(uint64_t scan) { // counter 0: the 1000 Hz input's pulses
    return int32_t(
        sim::waveforms::events(scan, sim::waveforms::counterInputHz(0, 0), kTimebase, kDivisor));
}
inline int32_t ticksAt(uint64_t scan) { // counter 1: 80 MHz timebase ticks
    return int32_t(sim::waveforms::events(scan, sim::waveforms::tickHz(0), kTimebase, kDivisor));
}
inline uint32_t digitalAt(uint64_t scan) {
    return sim::waveforms::diWord(0, 0, scan, true);
}

class AcquisitionRun : public MainWindowTest {
protected:
    explicit AcquisitionRun(const std::string& config = kManualBoard) : MainWindowTest(config) {}

    // Analog inputs 0 and 1, counter 0 counting events beside counter 1 counting time (one
    // frequency meter), one 32-bit digital input; 1000 scans per block at 1000 Hz, a ring of
    // eight blocks. The monitor is off and would log into the test's folder.
    TfrmMain& configure() {
        TfrmMain& w = open();
        if (!daq()) w.chkUseMasterSlave->click();
        EXPECT_TRUE(QlSyncClearChannels(0));
        for (uint32_t ch : {0u, 1u})
            EXPECT_TRUE(QlSyncAddChannel(0, ch));
        addCounter(0, 0);
        addCounter(1, 2);
        TQlChannelDI di{};
        di.Use32bit = 1;
        EXPECT_TRUE(QlSyncAddChannelDI(0, 0, &di));
        configureRun(w);
        return w;
    }

    // The channels registered: 1000 scans per block at 1000 Hz, a ring of eight blocks,
    // "&Config"; the monitor off.
    void configureRun(TfrmMain& w) {
        w.txtSamplingRate->setText("1000");
        w.txtScanSize->setText(QString::number(kScanSize));
        w.edDmaBlockCount->setText("8");
        w.btnConfig->click();
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        w.FLogFolder = folder.path();
        w.chkUseCurrPos->setChecked(false);
    }

    void addCounter(uint32_t ch, int32_t kind) {
        if (daq()) {
            daq::TQlChannelCTR r{};
            r.Kind = kind;
            EXPECT_TRUE(QlSyncAddChannelCTRDaq(0, ch, &r));
        } else {
            dsa::TQlChannelCTR r{};
            r.Kind = kind;
            r.SelectMainCTR = 1;
            EXPECT_TRUE(QlSyncAddChannelCTRDsa(0, ch, &r));
        }
    }

    void showPage(int page) { window->PageControl->setCurrentIndex(page); }

    // Runs the window's queued work until `done` holds. The bound only turns a hang into a
    // failure; it is far beyond what any run needs.
    template <class Condition> static bool waitUntil(Condition done) {
        for (int i = 0; i < 30000; ++i) {
            QCoreApplication::processEvents();
            if (done()) return true;
            QThread::msleep(1);
        }
        return false;
    }

    // Start, then wait until the reading loop has started the group: only then the clock
    // takes blocks.
    void start() {
        window->btnStart->click();
        ASSERT_TRUE(waitUntil([this] { return window->ReadLoopStarted(); }));
        QCoreApplication::processEvents(); // the running buttons, handed over before the start
    }

    // The group's clock writes `blocks` blocks at once; waits until the loop has taken them.
    void feed(uint32_t blocks) {
        ASSERT_TRUE(advance(blocks));
        ASSERT_TRUE(waitUntil([this] { return readyBlocks() == 0; }));
    }

    static bool advance(uint32_t blocks) { return advanceBlocks(blocks); }

    // Blocks written and not yet taken; -1 when the group does not acquire.
    int32_t readyBlocks() const {
        std::vector<uint32_t> a(size_t(window->BoardCount)), b(a.size());
        int32_t ready = 0;
        return QlSyncGetDataEx4(0, a.data(), &ready, b.data()) ? ready : -1;
    }

    // Stop, then apply what the threads handed over.
    void stop() {
        window->btnStop->click();
        QCoreApplication::processEvents();
    }

    QString logText() const {
        QFile f(TCurrPosThread::LogFileName(folder.path()));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};
