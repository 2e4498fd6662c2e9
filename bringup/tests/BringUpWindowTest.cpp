// The bring-up window on the substitute boards: it runs the test off its thread, shows every
// check and board, and writes the reports.

#include "board/BoardLibrary.h"
#include "bringup/BringUpChecks.h"
#include "bringup/fBringUp.h"
#include "tests/DialogRecorder.h"
#include "tests/SimulatorFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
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

    SimulatorEnvironment sim;
    QTemporaryDir out;
    std::vector<uint32_t> boards;
};

TEST_P(BringUpWindow, AllBoardsRunToTheEndAndLeaveTheirReports) {
    TfrmBringUp window(GetParam(), 0, boards, out.path(), nullptr);
    window.chkAllBoards->setChecked(true);
    window.btnStartTest->click();
    EXPECT_FALSE(window.btnStartTest->isEnabled()) << "one run at a time";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.btnStartTest->isEnabled(); }, 30000));

    const QStringList lines = window.Memo1->toPlainText().split(u'\n');
    const qsizetype checks = qsizetype(BringUpChecks().size() * boards.size());
    // A line per check, one per board with its report, and the end.
    EXPECT_EQ(lines.size(), checks + qsizetype(boards.size()) + 1)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Done."));
    EXPECT_EQ(window.pbProgress->value(), window.pbProgress->maximum());
    EXPECT_EQ(window.pbProgress->maximum(), checks);
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.json")}, QDir::Files).size(),
              qsizetype(boards.size()));
}

// Closing the window while the test runs ends its thread first: a thread deleted while it
// runs would abort the program.
TEST_P(BringUpWindow, ClosingWhileRunningEndsTheThread) {
    auto* window = new TfrmBringUp(GetParam(), 0, boards, out.path(), nullptr);
    window->chkAllBoards->setChecked(true);
    window->btnStartTest->click();
    const QPointer<QThread> thread = window->findChild<QThread*>();
    ASSERT_FALSE(thread.isNull());
    QPointer<TfrmBringUp> closed = window;
    window->close(); // deletes the window on close
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(thread.isNull()) << "the thread ended and went with its window";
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
    TfrmBringUp window(GetParam(), 0, {0}, out.path(), nullptr);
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
