// The bring-up window on the substitute boards: it runs the test off its thread on the
// selected board or every listed board, shows the check under way, stops cleanly, and tells
// its owner when a test starts and ends.

#include "board/BoardLibrary.h"
#include "bringup/BringUpChecks.h"
#include "bringup/fBringUp.h"
#include "tests/DialogRecorder.h"
#include "tests/SimulatorFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class BringUpWindow : public ::testing::TestWithParam<Program> {
protected:
    BringUpWindow() {
        EXPECT_TRUE(LoadBoardLibrary(GetParam()));
        EXPECT_TRUE(QlInitialBoards());
        for (uint32_t board = 0; board < uint32_t(QlGetBoardCount()); ++board) {
            EXPECT_TRUE(QlOpen(board));
            boards.push_back(board);
        }
    }
    ~BringUpWindow() override { UnloadBoardLibrary(); }

    // A window on the listed boards with board 1 selected, recording what it tells its owner.
    TfrmBringUp* open() {
        return new TfrmBringUp(
            GetParam(), 1, boards, out.path(), [this](bool running) { told.push_back(running); },
            nullptr);
    }

    static bool finished(const TfrmBringUp& window) {
        return QTest::qWaitFor([&] { return !window.isRunning(); }, 30000);
    }

    QStringList reports() const {
        return QDir(out.path()).entryList({QStringLiteral("*.json")}, QDir::Files);
    }

    SimulatorEnvironment sim;
    QTemporaryDir out;
    std::vector<uint32_t> boards;
    std::vector<bool> told;
};

// The selected board alone, or every listed board: a line per check, one per board naming
// its report, and the end; the progress bar counts the checks. While it runs, the label names
// the check under way: the one after those the bar counts, on the board they lead to.
TEST_P(BringUpWindow, RunsOnTheSelectedOrEveryListedBoard) {
    const qsizetype perBoard = qsizetype(BringUpChecks().size());
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "every listed board" : "the selected board");
        QDir(out.path()).removeRecursively();
        told.clear();
        std::unique_ptr<TfrmBringUp> window(open());
        (all ? window->rbAllBoards : window->rbSelectedBoard)->setChecked(true);
        const std::vector<uint32_t> tested = all ? boards : std::vector<uint32_t>{1};
        window->btnStartTest->click();
        EXPECT_FALSE(window->btnStartTest->isEnabled()) << "one run at a time";
        EXPECT_FALSE(window->rbAllBoards->isEnabled());
        EXPECT_EQ(window->lblCheck->text(), QStringLiteral("Board %1: %2")
                                                .arg(tested.front())
                                                .arg(QLatin1String(BringUpChecks().front().name)));
        QStringList labels;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QString label = window->lblCheck->text();
                const qsizetype done = window->pbProgress->value();
                if (!label.isEmpty() && done < qsizetype(tested.size()) * perBoard)
                    labels << QStringLiteral("%1=%2").arg(done).arg(label);
                return !window->isRunning();
            },
            30000));
        for (const QString& seen : labels) {
            const qsizetype done = seen.section(u'=', 0, 0).toLongLong();
            const QString expected =
                QStringLiteral("Board %1: %2")
                    .arg(tested[size_t(done / perBoard)])
                    .arg(QLatin1String(BringUpChecks()[size_t(done % perBoard)].name));
            EXPECT_EQ(seen.section(u'=', 1), expected);
        }
        EXPECT_TRUE(window->btnStartTest->isEnabled());
        EXPECT_TRUE(window->lblCheck->text().isEmpty());

        const QStringList lines = window->Memo1->toPlainText().split(u'\n');
        const qsizetype checks = perBoard * qsizetype(tested.size());
        EXPECT_EQ(lines.size(), checks + qsizetype(tested.size()) + 1)
            << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("Done."));
        if (!all) {
            EXPECT_TRUE(lines.first().startsWith(QLatin1String("board 1 ")));
        }
        EXPECT_EQ(window->pbProgress->maximum(), checks);
        EXPECT_EQ(window->pbProgress->value(), checks);
        EXPECT_EQ(reports().size(), qsizetype(tested.size()));
        EXPECT_EQ(told, (std::vector{true, false}));
    }
}

// Stop ends the test after the check under way (which checks it skips is the test's own
// concern), and the window is ready for the next test.
TEST_P(BringUpWindow, StopEndsTheTestCleanly) {
    std::unique_ptr<TfrmBringUp> window(open());
    window->rbAllBoards->setChecked(true);
    window->btnStartTest->click();
    window->btnStopClick();
    EXPECT_FALSE(window->btnStop->isEnabled()) << "stopping";
    ASSERT_TRUE(finished(*window));
    const QString text = window->Memo1->toPlainText();
    EXPECT_TRUE(text.endsWith(QLatin1String("Stopped."))) << text.toStdString();
    EXPECT_LT(reports().size(), qsizetype(boards.size()));
    EXPECT_TRUE(window->btnStartTest->isEnabled());
    EXPECT_FALSE(window->btnStop->isEnabled());
    EXPECT_EQ(told, (std::vector{true, false}));
}

// While the boards acquire, no test starts; one under way is not touched.
TEST_P(BringUpWindow, StartWaitsWhileNotAllowed) {
    std::unique_ptr<TfrmBringUp> window(open());
    window->setStartAllowed(false);
    EXPECT_FALSE(window->btnStartTest->isEnabled());
    window->btnStartTestClick();
    EXPECT_FALSE(window->isRunning());
    window->setStartAllowed(true);
    window->btnStartTest->click();
    EXPECT_TRUE(window->isRunning());
    ASSERT_TRUE(finished(*window));
    EXPECT_EQ(told, (std::vector{true, false}));
}

// Closing the window while the test runs ends its thread first (a thread deleted while it
// runs would abort the program), and its owner learns that the test ended.
TEST_P(BringUpWindow, ClosingWhileRunningEndsTheThread) {
    TfrmBringUp* window = open();
    window->rbAllBoards->setChecked(true);
    window->btnStartTest->click();
    const QPointer<QThread> thread = window->findChild<QThread*>();
    ASSERT_FALSE(thread.isNull());
    QPointer<TfrmBringUp> closed = window;
    window->close(); // deletes the window on close
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(thread.isNull()) << "the thread ended and went with its window";
    EXPECT_EQ(told, (std::vector{true, false}));
}

// The limits file chosen in the window judges the run; a bad one is refused, saying where,
// and leaves the limits as they were.
TEST_P(BringUpWindow, TheChosenLimitsFileJudgesTheRun) {
    // One board whose counters count the 20 MHz test timebase.
    UnloadBoardLibrary();
    sim.writeConfig(std::string("[board]\nmodel = ") + (isDsa(GetParam()) ? "0x1210" : "0x1120") +
                    "\nctr = 1\nctr_source_stuck = 11\n");
    ASSERT_TRUE(LoadBoardLibrary(GetParam()));
    ASSERT_TRUE(QlInitialBoards());
    ASSERT_TRUE(QlOpen(0));
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(QDir(out.path()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    const QString wide =
        write(QStringLiteral("wide.ini"), "[default]\ncounter_tolerance_ppm = 1000001\n");
    const QString bad = write(QStringLiteral("bad.ini"), "[default]\ncounter_ppm = 5\n");
    DialogRecorder recorder;
    recorder.fileNames = {wide, bad};
    TfrmBringUp window(GetParam(), 0, {0}, out.path(), {}, nullptr);
    const auto counterLine = [&] {
        window.btnStartTest->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.btnStartTest->isEnabled(); }, 30000));
        for (const QString& line : window.Memo1->toPlainText().split(u'\n'))
            if (line.contains(QLatin1String("Counter on 10 MHz"))) return line;
        return QString();
    };
    EXPECT_TRUE(counterLine().contains(QLatin1String(": fail"))) << "by the built-in limits";

    window.btnLimits->click();
    EXPECT_TRUE(window.lblLimits->text().contains(QLatin1String("wide.ini")));
    window.btnLimits->click();
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_TRUE(recorder.errors[0].contains(QLatin1String("line 2: unknown key: counter_ppm")))
        << recorder.errors[0].toStdString();
    EXPECT_TRUE(window.lblLimits->text().contains(QLatin1String("wide.ini")));
    EXPECT_TRUE(counterLine().contains(QLatin1String(": pass"))) << "by the chosen file";
}

INSTANTIATE_TEST_SUITE_P(Programs, BringUpWindow, ::testing::Values(Program::Daq, Program::Dsa),
                         [](const auto& info) { return isDsa(info.param) ? "Dsa" : "Daq"; });

} // namespace
