// Needs the main window: the runs and their controls are its own.
// Runs that go wrong, or that the user changes under them: each case once crashed, hung,
// trapped the window or said the wrong thing.

#include "main/tests/AcquisitionRunSupport.h"

#include "acquisition/ReadThread.h"
#include "board/BoardError.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QWheelEvent>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

class RunFaults : public AcquisitionRun {
protected:
    explicit RunFaults(const std::string& extra = {})
        : AcquisitionRun(std::string(kManualBoard) + extra) {}

    bool hasMessage(const QString& part) const {
        for (const QString& m : recorder.messages)
            if (m.contains(part)) return true;
        return false;
    }
    // Waits until the run's thread has ended and the window has taken its end.
    void waitForEnd() {
        ASSERT_TRUE(waitUntil([this] { return window->FReadThread->isFinished(); }));
        ASSERT_TRUE(waitUntil([this] { return window->btnStart->isEnabled(); }));
        QCoreApplication::processEvents();
    }
};

// A scan size typed after Config: the run reads the blocks the group was configured with, on
// every page and into the file, and the user is told.
TEST_P(RunFaults, AScanSizeTypedAfterConfigIsNotUsedByTheRun) {
    TfrmMain& w = configure();
    w.txtScanSize->setText("5000");
    w.chkSaveFile->setChecked(true);
    showPage(daq() ? PageFFT : PageAnalog);
    start();
    EXPECT_TRUE(hasMessage("Scan Buffer has changed since Config: this run uses the configured "
                           "1000."))
        << recorder.messages.join(" | ").toStdString();
    feed(1);
    stop();
    // The spectrum of a 1000-scan block, or its scans: never 5000 points.
    const TChart* chart = daq() ? w.Chart2 : w.Chart1;
    ASSERT_GT(chart->seriesCount(), 0);
    const size_t points = chart->seriesValues(0).size();
    EXPECT_TRUE(points > 0 && points <= 1000) << points;
    EXPECT_EQ(recorder.errors, QStringList());
}

// Config & Start configures on the window's thread before the run starts: closing at once,
// or a second Start before the window's loop runs, never waits for a worker.
TEST_P(RunFaults, ClosingRightAfterConfigAndStartEndsCleanly) {
    TfrmMain& w = configure();
    w.chkConfigStart->setChecked(true);
    w.btnStart->click();
    w.btnStart->click();
    // The close must return: a close waiting on the window's thread would never end, so a
    // watchdog reports it after a bound far above any close instead of letting the run hang.
    std::promise<void> closed;
    std::thread watchdog([ended = closed.get_future()] {
        if (ended.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return;
        ADD_FAILURE() << "closing the window did not end";
        std::abort();
    });
    window.reset();
    closed.set_value();
    watchdog.join();
}

// A read that fails ends the run with the read's error, even when the failure dump's own
// register reads fail too; the group is stopped and the next Start works.
class RunFaultsRead : public RunFaults {
protected:
    RunFaultsRead()
        : RunFaults("[fault]\nentry = QlSyncGetDataEx\ncode = 2305\ncount = 1\n"
                    "[fault]\nentry = QlReadDword\ncode = 775\n"
                    "[fault]\nentry = QlReadDwordEx\ncode = 775\n") {}
};

TEST_P(RunFaultsRead, AFailedReadLeavesTheWindowReadyForTheNextStart) {
    TfrmMain& w = configure();
    w.btnStart->click();
    waitForEnd();
    const QString readError = QString::fromStdString(BoardErrorText(program(), 2305));
    EXPECT_EQ(recorder.errors, QStringList{readError});
    EXPECT_EQ(readyBlocks(), -1) << "the group no longer acquires";
    EXPECT_FALSE(w.btnStop->isEnabled());
    recorder.messages.clear();
    recorder.errors.clear();
    start();
    feed(1);
    stop();
    EXPECT_EQ(recorder.errors, QStringList()) << "no \"Acq. already started\"";
}

// A stop the library refuses: the user is told the board may still acquire, and Stop stays.
// The dynamic-signal loop stops its group itself and the window tries once more at once, so
// there the library refuses twice.
class RunFaultsStop : public RunFaults {
protected:
    RunFaultsStop()
        : RunFaults(std::string("[fault]\nentry = QlSyncStop\ncode = 514\ncount = ") +
                    (GetParam() == Program::Dsa ? "2" : "1") + "\n") {}
};

TEST_P(RunFaultsStop, ARefusedStopLetsStopBePressedAgain) {
    TfrmMain& w = configure();
    start();
    w.btnStop->click();
    ASSERT_TRUE(waitUntil([&] { return !recorder.errors.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        recorder.errors.back().endsWith("The board may still be acquiring: press Stop again."))
        << recorder.errors.back().toStdString();
    EXPECT_TRUE(w.btnStop->isEnabled());
    w.btnStop->click(); // the second stop goes through
    QCoreApplication::processEvents();
    EXPECT_EQ(readyBlocks(), -1) << "stopped at last";
    EXPECT_FALSE(w.btnStop->isEnabled());
}

// The peak report starts empty, the pass time is on view, and the memo keeps its newest lines.
TEST_P(RunFaults, ARunStartsWithoutTheLastRunsReports) {
    TfrmMain& w = configure();
    if (daq()) {
        EXPECT_TRUE(w.Edit4->isVisibleTo(&w));
        w.Label10->setText("12 Hz");
        w.Label11->setText("1 V");
    }
    start();
    if (daq()) {
        EXPECT_TRUE(waitUntil([&] { return w.Label10->text().isEmpty(); }));
        EXPECT_EQ(w.Label11->text(), QString());
    }
    stop();
}

// Zooming into the analog chart shows part of what the loop feeds; it does not shorten it.
TEST_P(RunFaults, ZoomingTheChartLeavesTheSpanTheLoopFeeds) {
    TfrmMain& w = configure();
    w.resize(1200, 760);
    w.show();
    const double span = w.options().ChartSpan;
    w.Chart1->grab(); // lays the plot out
    const QPoint at = w.Chart1->plotArea().center();
    QWheelEvent wheel(QPointF(at), w.Chart1->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 480),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.Chart1, &wheel);
    ASSERT_LT(w.Chart1->bottomAxis().maximum() - w.Chart1->bottomAxis().minimum(), span);
    w.RefreshRunOptions();
    EXPECT_EQ(w.options().ChartSpan, span);
}

TEST_P(RunFaults, TheMemoKeepsItsNewestLinesAndSaysHowManyWent) {
    TfrmMain& w = configure();
    w.Memo1->clear();
    TPassUpdate pass;
    for (int i = 0; i < 120000; ++i)
        pass.memoLines << QStringLiteral("L%1").arg(i);
    w.postPass(std::move(pass));
    ASSERT_TRUE(waitUntil([&] { return w.pendingMemoLines() == 0; }));
    QCoreApplication::processEvents();
    const TLogView* memo = w.Memo1;
    EXPECT_EQ(memo->line(0), "[memo: 20000 earlier lines left out]");
    EXPECT_EQ(memo->line(1), "L20000");
    EXPECT_EQ(memo->line(memo->lineCount() - 1), "L119999");
}

QL_BOTH_PROGRAMS(RunFaults);
QL_BOTH_PROGRAMS(RunFaultsRead);
QL_BOTH_PROGRAMS(RunFaultsStop);

} // namespace

namespace {

// The dynamic-signal program's error caption lasts until the next Config that succeeds.
class ErrorCaption : public RunFaults {
protected:
    ErrorCaption() : RunFaults("[fault]\nentry = QlSyncConfigure\ncode = 516\ncount = 1\n") {}
};

TEST_P(ErrorCaption, ASuccessfulConfigRestoresTheCaption) {
    if (daq()) GTEST_SKIP() << "the data-acquisition program keeps its caption";
    TfrmMain& w = open();
    w.chkUseMasterSlave->click();
    ASSERT_TRUE(QlSyncAddChannel(0, 0));
    w.btnConfig->click();
    EXPECT_EQ(w.windowTitle(),
              "DAQ Error: " + QString::fromStdString(BoardErrorText(program(), 516)));
    w.btnConfig->click();
    EXPECT_EQ(w.windowTitle(), w.StartupCaption());
}

QL_BOTH_PROGRAMS(ErrorCaption);

} // namespace
