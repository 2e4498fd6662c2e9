// Needs the main window: the run controls are its own.
// The run state alone decides the run controls: every transition of a run, the ones that
// failures cause included, shows exactly the controls its state allows, in both programs.

#include "main/tests/AcquisitionRunSupport.h"

#include "board/BoardError.h"
#include "bringup/fBringUp.h"
#include "calibration/CalToolsPage.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <vector>

namespace {

// What each state enables, written out here as the user sees it rather than taken from the
// window's own table.
struct Expected {
    RunState state;
    bool boardList, multiBoard, channel, config, start, stop, exit, etcSetup, fileRead, bringUp;
};
// clang-format off
const Expected kExpected[] = {
    // state                list   multi  chan   config start  stop   exit   etc    file   bring
    {RunState::Idle,       true,  true,  false, false, false, false, true,  true,  true,  true},
    {RunState::Configured, true,  true,  true,  true,  true,  false, true,  true,  true,  true},
    {RunState::Starting,   false, false, true,  false, false, true,  false, false, false, false},
    {RunState::Running,    false, false, true,  false, false, true,  false, false, false, false},
    {RunState::Stopping,   false, false, false, false, false, false, false, false, false, false},
    {RunState::Failed,     false, false, true,  false, false, true,  false, false, true,  false},
    // A bring-up test drives the group's boards; playback and Exit (which stops it) stay.
    {RunState::BringingUp, false, false, false, false, false, false, true,  false, true,  false},
};
// clang-format on

const char* stateName(RunState s) {
    constexpr const char* names[] = {"Idle",     "Configured", "Starting",  "Running",
                                     "Stopping", "Failed",     "BringingUp"};
    return names[int(s)];
}

// The controls' enabled states, in the order of Expected.
std::vector<bool> controlsOf(const TfrmMain& w) {
    return {w.lstCardList->isEnabled(),     w.chkUseMasterSlave->isEnabled(),
            w.btnChannel->isEnabled(),      w.btnConfig->isEnabled(),
            w.btnStart->isEnabled(),        w.btnStop->isEnabled(),
            w.btnClose->isEnabled(),        w.btnEtcSetup->isEnabled(),
            w.grFileReadGroup->isEnabled(), w.btnBringUp->isEnabled()};
}
std::vector<bool> expectedControls(RunState s) {
    for (const Expected& e : kExpected)
        if (e.state == s)
            return {e.boardList, e.multiBoard, e.channel,  e.config,   e.start,
                    e.stop,      e.exit,       e.etcSetup, e.fileRead, e.bringUp};
    return {};
}

// A second board, so that the board list offers another board to click during a run.
const char* const kSecondBoard = "[board]\nmodel = 0x1120\nseq_no = 0x42\nmode = 0x10002\nai = 4\n";

class RunStates : public AcquisitionRun {
protected:
    explicit RunStates(const std::string& faults = {})
        : AcquisitionRun(std::string(kManualBoard) + kSecondBoard + faults) {}

    // Board 0 alone as the group ("Use Multi-Board" off in both programs), two analog inputs,
    // configured. From here on every change of the run state is recorded with the controls
    // it left.
    TfrmMain& prepare() {
        TfrmMain& w = open();
        if (w.chkUseMasterSlave->isChecked()) w.chkUseMasterSlave->click();
        EXPECT_EQ(w.SyncBoardNo, 0);
        EXPECT_TRUE(QlSyncClearChannels(0));
        for (uint32_t ch : {0u, 1u})
            EXPECT_TRUE(QlSyncAddChannel(0, ch));
        configureRun(w);
        expectControls(RunState::Configured);
        QObject::connect(&w, &TfrmMain::runStateChanged, &w, [this](RunState s) {
            seen.push_back(s);
            EXPECT_EQ(controlsOf(*window), expectedControls(s)) << "entering " << stateName(s);
        });
        return w;
    }

    void expectControls(RunState s) {
        EXPECT_EQ(window->runState(), s);
        EXPECT_EQ(controlsOf(*window), expectedControls(s)) << "in " << stateName(s);
    }

    // Waits until the window has taken the end of a loop that ended by itself.
    bool ended() {
        return waitUntil([this] {
            return window->FReadThread->isFinished() && window->runState() != RunState::Running &&
                   window->runState() != RunState::Starting;
        });
    }

    QString errorText(int32_t code) const {
        return QString::fromStdString(BoardErrorText(program(), code));
    }

    std::vector<RunState> seen;
};

TEST_P(RunStates, WithoutABoardThereIsNothingToRun) {
    sim.writeConfig("# no boards\n");
    open();
    expectControls(RunState::Idle);
}

// A run started and stopped, and the user's click on another board meanwhile: the list
// takes no click while a group may acquire, so the run and its group stay as they were.
TEST_P(RunStates, ARunStartsAndStopsAndTheBoardListWaits) {
    TfrmMain& w = prepare();
    w.show();
    start();
    feed(1);
    const QRect other = w.lstCardList->visualItemRect(w.lstCardList->item(1));
    QTest::mouseClick(w.lstCardList->viewport(), Qt::LeftButton, {}, other.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.lstCardList->currentRow(), 0);
    EXPECT_EQ(w.SyncBoardNo, 0);
    feed(1); // the run goes on
    stop();
    EXPECT_EQ(recorder.messages, QStringList());
    EXPECT_EQ(readyBlocks(), -1) << "the group stopped";
    EXPECT_EQ(seen, (std::vector{RunState::Starting, RunState::Running, RunState::Stopping,
                                 RunState::Configured}));
    expectControls(RunState::Configured);
}

// A run and a bring-up test drive the same boards, so each waits for the other: during a run
// neither the button nor an open bring-up window starts a test, and during a test the run
// controls wait; each gives them back when it ends.
TEST_P(RunStates, ARunAndABringUpWaitForEachOther) {
    TfrmMain& w = prepare();
    w.FBringUpFolder = folder.path();
    w.btnBringUp->click();
    const QPointer<TfrmBringUp> bringUp = w.FBringUp;
    ASSERT_FALSE(bringUp.isNull());
    EXPECT_TRUE(bringUp->btnStartTest->isEnabled());
    start();
    feed(1);
    EXPECT_FALSE(bringUp->btnStartTest->isEnabled());
    bringUp->btnStartTestClick();
    EXPECT_FALSE(bringUp->isRunning());
    stop();
    EXPECT_TRUE(bringUp->btnStartTest->isEnabled());

    bringUp->rbSelectedBoard->setChecked(true);
    bringUp->btnStartTest->click();
    expectControls(RunState::BringingUp);
    ASSERT_TRUE(waitUntil([&] { return !bringUp->isRunning(); }));
    expectControls(RunState::Configured);
    EXPECT_EQ(seen,
              (std::vector{RunState::Starting, RunState::Running, RunState::Stopping,
                           RunState::Configured, RunState::BringingUp, RunState::Configured}));

    // A window closed during its test gives the controls back too.
    bringUp->btnStartTest->click();
    expectControls(RunState::BringingUp);
    bringUp->close();
    expectControls(RunState::Configured);
    EXPECT_EQ(recorder.errors, QStringList());
}

// A library call that fails in a handler during a run is shown, and changes nothing of the
// run: the boards still acquire, so Stop stays and Start and Exit wait.
TEST_P(RunStates, AFailedCallDuringARunLeavesStopEnabled) {
    sim.writeConfig(std::string(kManualBoard) + kSecondBoard +
                    "[fault]\nentry = QlGetBoardInfoEx\ncode = 772\n"
                    "[fault]\nentry = QlSetCalMode\ncode = 772\n");
    TfrmMain& w = prepare();
    start();
    const std::vector<QPushButton*> failing = {
        w.btnBoardInfo, w.FCalTools->findChild<QPushButton*>("btSetCalMode")};
    for (QPushButton* button : failing) {
        if (!button) continue; // "Set Cal. Mode" is the dynamic-signal program's
        SCOPED_TRACE(button->objectName().toStdString());
        recorder.errors.clear();
        button->click();
        EXPECT_EQ(recorder.errors.size(), 1);
        expectControls(RunState::Running);
    }
    feed(1);
    stop();
    EXPECT_EQ(readyBlocks(), -1);
    expectControls(RunState::Configured);
}

// Runs that end by themselves or whose stop is refused, each from a fault of the substitute:
// the states they pass through, each with its controls, and the one error shown. After each,
// the next run starts, runs and stops cleanly.
TEST_P(RunStates, EachFailureLeavesTheStateItCauses) {
    using S = RunState;
    const auto startOnly = [this] {
        window->btnStart->click();
        return ended();
    };
    // The loop stops a dynamic-signal group itself and the window tries again at once: the
    // window's own stop is the library's second.
    const std::string refusedStops = daq() ? "1" : "2";
    const struct {
        const char* name;
        std::string faults;
        std::function<bool()> act; // after the run is prepared; false when it went wrong
        std::vector<RunState> states;
        QString error; // part of the one error shown
    } cases[] = {
        {"a read fails",
         "[fault]\nentry = QlSyncGetDataEx\ncode = 2305\ncount = 1\n",
         startOnly,
         {S::Starting, S::Running, S::Configured},
         errorText(2305)},
        {"the start is refused",
         "[fault]\nentry = QlSyncStart\ncode = 517\ncount = 1\n",
         startOnly,
         {S::Starting, S::Running, S::Configured},
         errorText(517)},
        // Once the loop carried on, stopped a group that never ran and left Stop enabled.
        {"the start fails without a reason",
         "[fault]\nentry = QlSyncStart\ncode = 0\ncount = 1\n",
         startOnly,
         {S::Starting, S::Running, S::Configured},
         "did not start"},
        {"a read fails and the loop's stop is refused",
         "[fault]\nentry = QlSyncGetDataEx\ncode = 2305\ncount = 1\n"
         "[fault]\nentry = QlSyncStop\ncode = 514\ncount = 1\n",
         startOnly,
         {S::Starting, S::Running, S::Failed, S::Stopping, S::Configured},
         "press Stop again"},
        {"Stop is refused",
         "[fault]\nentry = QlSyncStop\ncode = 514\ncount = " + refusedStops + "\n",
         [this] {
             start();
             feed(1);
             stop();
             return !HasFatalFailure();
         },
         {S::Starting, S::Running, S::Stopping, S::Failed, S::Stopping, S::Configured},
         "press Stop again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.writeConfig(std::string(kManualBoard) + kSecondBoard + c.faults);
        recorder.messages.clear();
        recorder.errors.clear();
        seen.clear();
        prepare();
        ASSERT_TRUE(c.act());
        // A group that may still acquire takes another Stop.
        if (window->runState() == S::Failed) stop();
        EXPECT_EQ(seen, c.states);
        EXPECT_EQ(readyBlocks(), -1) << "no group acquires";
        EXPECT_EQ(recorder.errors.size(), 1) << recorder.errors.join(" | ").toStdString();
        EXPECT_TRUE(recorder.errors.value(0).contains(c.error))
            << recorder.errors.value(0).toStdString();
        recorder.messages.clear();
        seen.clear();
        start();
        feed(1);
        stop();
        EXPECT_EQ(recorder.messages, QStringList());
        EXPECT_EQ(seen, (std::vector{S::Starting, S::Running, S::Stopping, S::Configured}));
        window.reset();
        UnloadBoardLibrary();
    }
}

QL_BOTH_PROGRAMS(RunStates);

} // namespace
