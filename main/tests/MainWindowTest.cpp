// The main window itself: its board list, group, board info, checks, faults and size.

#include "main/tests/MainWindowTestSupport.h"

#include "board/BoardError.h"
#include "calibration/fCalSetInfo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>

#include <cstring>
#include <thread>

#include <QScrollArea>

namespace {

// Six boards, one of each chain mode; two with counter clock outputs and their own settings.
const char* const kSixBoards = R"(
[board]
model = 0x1120
board_type = 0x0101
seq_no = 0x001A
mode = 0x10000
slot = 3
ctr_clk_out = 1
ctr = 4
param.529 = 40
param.530 = 41
param.531 = 2
param.1318 = 1
[board]
model = 0x1210
board_type = 0x0201
seq_no = 0x0002
mode = 0x10001
slot = 4
master = 1
fpga_main = 0x1AB
sub_board_type = 0x0ABC
sub_seq_no = 0x0007
[board]
model = 0x7777
seq_no = 0x0003
mode = 0x10002
slot = 5
[board]
model = 0x4190
seq_no = 0x0004
mode = 0x10003
slot = 6
term = 1
ctr_clk_out = 1
ctr = 2
param.545 = 50
param.546 = 51
param.547 = 1
param.1319 = 1
[board]
model = 0x121B
seq_no = 0x0005
mode = 0x10004
[board]
model = 0x8210
seq_no = 0x0006
mode = 0x10005
)";

// Main-window fixture on the six boards of kSixBoards.
class MainWindow : public MainWindowTest {
protected:
    MainWindow() : MainWindowTest(kSixBoards) {}

    QString selectAndDescribe(int row) {
        window->lstCardList->setCurrentRow(row); // a click runs the selection
        // The label holds the description of the row just selected.
        return window->lblBoardInfo->text();
    }
};

} // namespace

TEST_P(MainWindow, ListsEveryBoardAndDescribesTheSelectedOne) {
    TfrmMain& w = open();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    ASSERT_EQ(w.lstCardList->count(), 6);
    // List items are the board numbers as text.
    EXPECT_EQ(w.lstCardList->item(3)->text(), "3");
    EXPECT_EQ(w.SelectedBoardNo, 0) << "the first board is selected";

    // The data-acquisition program writes no Mode line for rows 3 and 5; the other program names
    // all six chain modes.
    const QString daqModes[] = {
        "  Mode: Standalone", "  Mode: Master", "  Mode: Slave", "", "  Mode: SlaveMaster", ""};
    const QString dsaModes[] = {"  Mode: Standalone",   "  Mode: Master",
                                "  Mode: Slave",        "  Mode: Slave Term",
                                "  Mode: Slave Master", "  Mode: Slave Master Term"};
    for (int row = 0; row < 6; ++row) {
        const QStringList lines = selectAndDescribe(row).split('\n');
        const QString mode = daq() ? daqModes[row] : dsaModes[row];
        SCOPED_TRACE(lines.join(" | ").toStdString());
        EXPECT_EQ(lines.contains(mode), !mode.isEmpty());
        // A description holds exactly one Mode line, or none where the expected mode is empty.
        EXPECT_EQ(lines.filter("Mode:").size(), mode.isEmpty() ? 0 : 1);
        EXPECT_EQ(w.SelectedBoardNo, row);
    }

    const QString first = selectAndDescribe(0);
    const QString second = selectAndDescribe(1);
    // Row 2 is selected last, so the label and SelectedModelNo below refer to board 2, whose
    // unknown model gets the generic name.
    const QString unknown = selectAndDescribe(2);
    if (daq()) {
        // The serial joins board type and sequence number, four hex digits each: 0x0101 and 0x001A
        // give 0101001A.
        EXPECT_EQ(first, " Model: TARVI-1616-500\n  Slot: 3\n  Mode: Standalone\nSerial: 0101001A");
        EXPECT_EQ(unknown, " Model: TARVI-DAQ\n  Slot: 5\n  Mode: Slave\nSerial: 01010003");
        EXPECT_EQ(w.lblSelectedBoardNo->text(), "Bd: #2");
        EXPECT_EQ(w.SelectedModelNo, 0x7777u);
    } else {
        // This program adds Master and Term lines, and puts the board's fpga_main value in
        // brackets after the serial.
        EXPECT_EQ(second, " Model: TARVI-1624-200\n  Slot: 4\nMaster: True\n  Term: False\n  Mode: "
                          "Master\nSerial: 02010002 [1AB]");
        EXPECT_TRUE(unknown.startsWith(" Model: TARVI-DAQ\n"));
        EXPECT_EQ(w.lblSelectedBoardNo->text(), "Board: #2");
        selectAndDescribe(1);
        const QStringList memo = w.Memo1->toPlainText().split('\n');
        EXPECT_EQ(memo.value(0), "Subboard Reserved    [0000]");
        EXPECT_EQ(memo.value(2), "Subboard Board Type  [0ABC]");
        EXPECT_EQ(memo.value(3), "Subboard Sequence No [0007]");
        EXPECT_EQ(memo.value(4), "Resolution [16]");
        EXPECT_EQ(memo.value(5), "Max Sample [100000]");
        EXPECT_EQ(memo.size(), 11);
        EXPECT_TRUE(w.CheckBox1->isChecked()) << "board 1 reports the flag";
    }
    // Only the data-acquisition program starts with chkIsBoard64 checked.
    EXPECT_EQ(w.chkIsBoard64->isChecked(), daq());
    EXPECT_TRUE(w.chkBridgeScan->isChecked());
    EXPECT_TRUE(w.chkIsBridge64->isChecked());
}

TEST_P(MainWindow, CounterClockOutputsAreReadPerBoard) {
    TfrmMain& w = open();
    // Only boards 0 and 3 have ctr_clk_out, so only they are in the list.
    ASSERT_EQ(w.FCtrBoardList.size(), 2u);
    // The first element is the board's list number as text.
    EXPECT_EQ(w.FCtrBoardList[0].first, "0");
    EXPECT_EQ(w.FCtrBoardList[1].first, "3");
    const TBoardInfo& a = *w.FCtrBoardList[0].second;
    const TBoardInfo& b = *w.FCtrBoardList[1].second;
    // High 40, Low 41 and Flags 2 come from board 0's param entries in the configuration.
    EXPECT_EQ(a.CtrClkOut[0].High, 40);
    EXPECT_EQ(a.CtrClkOut[0].Low, 41);
    EXPECT_EQ(a.CtrClkOut[0].Flags, 2u);
    EXPECT_TRUE(a.CtrClkOut[0].Enable);
    EXPECT_FALSE(a.CtrClkOut[1].Enable);
    EXPECT_EQ(b.CtrClkOut[1].High, 50);
    EXPECT_EQ(b.CtrClkOut[1].Low, 51);
    EXPECT_TRUE(b.CtrClkOut[1].Enable);
    EXPECT_FALSE(b.CtrClkOut[0].Enable);
    // Board 3 sets no output 0, so it keeps the simulator's power-on value.
    EXPECT_EQ(b.CtrClkOut[0].High, 1) << "board 3 keeps its own power-on value";
    EXPECT_EQ(w.BoardInfoAt(1)->CtrClkOut[0].High, 0) << "not read for boards without the outputs";
}

// The data-acquisition program opens with the group on; the other opens with a one-board group and
// needs the click.
TEST_P(MainWindow, MultiBoardGroupLeadsWithBoardZeroThenTheRest) {
    TfrmMain& w = open();
    if (!daq()) {
        EXPECT_EQ(w.SyncBoardNo, 0) << "one-board group of the selected board";
        EXPECT_EQ(w.GroupMaxChannelCountAI, 16);
        w.chkUseMasterSlave->click();
    }
    EXPECT_TRUE(w.chkUseMasterSlave->isChecked());
    EXPECT_EQ(w.SyncBoardNo, 0);
    // Six boards of 16 analog inputs each: 96 channels.
    EXPECT_EQ(w.GroupMaxChannelCountAI, 6 * 16);
    EXPECT_EQ((daq() ? w.Edit5 : w.Edit8)->text(), "6") << "the group status names six boards";
    // The group's channel numbering runs through the boards in list order.
    ASSERT_TRUE(QlSyncAddChannel(0, 5 * 16 + 2));
    EXPECT_EQ(QlSyncGetChannelNo(0, 0), 82);

    w.chkUseMasterSlave->click(); // off: the selected board alone
    w.lstCardList->setCurrentRow(4);
    // With the group off, selecting a board makes it the sync board alone.
    EXPECT_EQ(w.SyncBoardNo, 4);
    EXPECT_EQ(w.GroupMaxChannelCountAI, 16);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

TEST_P(MainWindow, BoardInfoWritesOnlyWhenConfirmed) {
    TfrmMain& w = open();
    w.lstCardList->setCurrentRow(2);
    // A snapshot of board 2's stored info, used to compare against later.
    TQlBoardMiscInfoEx before{};
    ASSERT_TRUE(QlGetBoardInfoEx(2, &before));

    recorder.modalActions.push_back([](QDialog&) { return int(QDialog::Rejected); });
    w.btnBoardInfo->click();
    TQlBoardMiscInfoEx after{};
    ASSERT_TRUE(QlGetBoardInfoEx(2, &after));
    // A rejected dialog must leave every byte of the stored info unchanged.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    recorder.modalActions.push_back([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("txtUserName")->setText("Bench 7");
        // The sequence number is read as hex: "1a" becomes 0x1A.
        dialog.findChild<QLineEdit*>("txtMainSeqNo")->setText("1a");
        dialog.findChild<QPushButton*>("btnOk")->click();
        return dialog.result();
    });
    // The write itself is asked for, and backed up, first.
    recorder.modalActions.push_back([](QDialog& d) {
        d.accept();
        return d.result();
    });
    w.btnBoardInfo->click();
    // Three dialogs in total: the rejected one, the edited one and the confirmation.
    ASSERT_EQ(recorder.modalCount, 3);
    ASSERT_TRUE(QlGetBoardInfoEx(2, &after));
    EXPECT_STREQ(after.UserName, "Bench 7");
    EXPECT_EQ(after.MainBoard.SeqNo, 0x1A);
    // Fields the dialog did not edit, such as the calibration date, are written back as they were.
    EXPECT_EQ(std::memcmp(&before.CalDate, &after.CalDate, sizeof before.CalDate), 0);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

// The run controls stay as the run state has them (tested with every state in RunStateTest).
TEST_P(MainWindow, CheckReportsTheLibrarysError) {
    TfrmMain& w = open();
    // An unknown id fails and leaves an error in the library for Check to find.
    EXPECT_FALSE(QlSetParam(0, 0x9999, 1));
    try {
        // Check(false) must raise a BoardError carrying the library's text.
        w.Check(false);
        ADD_FAILURE() << "no error raised";
    } catch (const BoardError& e) {
        EXPECT_STREQ(e.what(), "Invalid parameter ID");
    }
    EXPECT_TRUE(w.btnStart->isEnabled());
    EXPECT_FALSE(w.btnStop->isEnabled());
    EXPECT_TRUE(w.btnClose->isEnabled());
    // Only the dynamic-signal program puts the error text in the title.
    EXPECT_EQ(w.windowTitle(), daq() ? w.StartupCaption() : "DAQ Error: Invalid parameter ID");
    // With true no exception is raised.
    EXPECT_NO_THROW(w.Check(true));
}

TEST_P(MainWindow, CheckWithoutAnErrorCodeCarriesOn) {
    TfrmMain& w = open();
    w.setWindowTitle("changed");
    w.btnStart->setEnabled(false);
    // A fresh thread has no error recorded: the library reports none.
    std::thread([&] { EXPECT_NO_THROW(w.Check(false)); }).join();
    // Lets anything the thread queued reach the window before the checks.
    QCoreApplication::processEvents();
    // The data-acquisition program resets the title to its startup caption even without an error.
    EXPECT_EQ(w.windowTitle(), daq() ? w.StartupCaption() : "changed");
    EXPECT_FALSE(w.btnStart->isEnabled()) << "no failure, so the buttons stay";
}

TEST_P(MainWindow, LedBlinksBrightAndDark) {
    TfrmMain& w = open();
    const auto colour = [&] { return w.pnlLed->palette().color(QPalette::Window); };
    // Calls with false alternate bright and dark green; calls with true alternate bright and dark
    // red.
    w.DoProcess(false);
    EXPECT_EQ(colour(), QColor(0, 255, 0));
    w.DoProcess(false);
    EXPECT_EQ(colour(), QColor(0, 128, 0));
    w.DoProcess(true);
    EXPECT_EQ(colour(), QColor(255, 0, 0));
    w.DoProcess(true);
    EXPECT_EQ(colour(), QColor(128, 0, 0));
}

QL_BOTH_PROGRAMS(MainWindow);

namespace {

// Fixture with no board configuration, so each test sets up its own, or none.
class MainWindowNoBoards : public MainWindowTest {};

} // namespace

TEST_P(MainWindowNoBoards, AMissingLibraryIsReportedWithTheWaysOut) {
    ::setenv("QL_BOARD_LIBRARY", "/nonexistent/board-library.so", 1);
    TfrmMain& w = open();
    ::unsetenv("QL_BOARD_LIBRARY");
    // The known headline first, then the file looked for, the loader's reason and what to do.
    ASSERT_EQ(recorder.errors.size(), 1);
    const QStringList lines = recorder.errors[0].split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], daq() ? "QLdaq_api_full.dll not Loaded!!" : "vxdsa_api_full not Loaded!!");
    EXPECT_TRUE(lines[1].contains("/nonexistent/board-library.so")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Reason: ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains("No such file")) << lines[2].toStdString();
    const QString file = daq() ? "VXdaq_api_x64.dll" : "VXdsa_api.dll";
    // Lines starting with "- " are the suggested remedies; there must be exactly three.
    const QStringList waysOut = lines.filter(QRegularExpression("^- "));
    ASSERT_EQ(waysOut.size(), 3) << recorder.errors[0].toStdString();
    EXPECT_TRUE(waysOut[0].contains("qltest-substitute-boards"));
    EXPECT_TRUE(waysOut[1].contains(file + " into " + QCoreApplication::applicationDirPath()));
    EXPECT_TRUE(waysOut[2].contains("QL_BOARD_LIBRARY=/path/to/" + file));
    EXPECT_FALSE(w.FDLLLoaded);
    EXPECT_EQ(w.lstCardList->count(), 0);
}

// Without the library every control that calls it is disabled; with it the tools are there.
TEST_P(MainWindowNoBoards, WithoutALibraryOnlyTheLibraryFreeButtonsAreEnabled) {
    // The only push buttons that stay enabled without a library.
    const QStringList withoutLibrary{"btnClose", "btSelectAllFFT"};
    // The tool buttons of both programs, and those of one of them.
    QStringList tools{"btnBoardInfo",    "btnClockSetup",   "btnEtcSetup",    "btnReadWriteReg",
                      "btnRunScript",    "btnReadWriteCTR", "btnDOTerm",      "btnRs485Term",
                      "btnReadWriteCAN", "btnCanTerm",      "btStartStore",   "btOpenFile",
                      "btnReadEEPROM",   "btnCalRead",      "btRestoreEeprom"};
    // Buttons that only one of the two programs has.
    tools << (daq() ? QStringList{"Button1", "btnResetAllCTR"}
                    : QStringList{"btSetShift", "btnReadWriteI2C", "btnCADownload",
                                  "btCheckPossibleSr", "btnFwDownload"});
    // The first pass runs without a library and the second with one; the second pass stops after
    // the tool check.
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "library loaded" : "no library");
        if (!loaded) ::setenv("QL_BOARD_LIBRARY", "/nonexistent/board-library.so", 1);
        TfrmMain& w = open();
        ::unsetenv("QL_BOARD_LIBRARY");
        for (const QString& name : tools) {
            const auto* button = w.findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr) << name.toStdString();
            EXPECT_EQ(button->isEnabled(), loaded) << name.toStdString();
        }
        if (loaded) break;
        // Without a library every push button is disabled except the two listed.
        for (const QPushButton* button : w.findChildren<QPushButton*>())
            EXPECT_EQ(button->isEnabled(), withoutLibrary.contains(button->objectName()))
                << button->objectName().toStdString();
        EXPECT_FALSE(w.chkUseMasterSlave->isEnabled()) << "it would form a group";
        // The window is dropped before the library is unloaded, so that the next open loads the
        // library again.
        window.reset();
        UnloadBoardLibrary();
    }
}

TEST_P(MainWindowNoBoards, NoBoardFoundDisablesAcquisition) {
    // The fault makes QlInitialBoards fail with code 257.
    sim.writeConfig("[fault]\nentry = QlInitialBoards\ncode = 257\n");
    TfrmMain& w = open();
    EXPECT_EQ(recorder.messages, QStringList{"Device not Found!!"});
    EXPECT_FALSE(w.btnChannel->isEnabled());
    EXPECT_FALSE(w.btnConfig->isEnabled());
    EXPECT_FALSE(w.btnStart->isEnabled());
    EXPECT_FALSE(w.btnStop->isEnabled());
}

TEST_P(MainWindowNoBoards, AnEmptyBoardSetIsReported) {
    // A configuration with no boards yields a message worded differently from a failed
    // initialisation.
    sim.writeConfig("# no boards\n");
    TfrmMain& w = open();
    EXPECT_EQ(recorder.messages, QStringList{"Device not found!"});
    EXPECT_EQ(w.lstCardList->count(), 0);
    // With no board selected, Board Info opens no dialog.
    w.btnBoardInfo->click();
    EXPECT_EQ(recorder.modalCount, 0);
}

TEST_P(MainWindowNoBoards, ProgramLoadStateButton) {
    if (!daq()) GTEST_SKIP() << "only the data-acquisition program has it";
    TfrmMain& w = open();
    // Button1 reports "First".
    w.Button1->click();
    EXPECT_EQ(recorder.messages.value(0), "First");
}

QL_BOTH_PROGRAMS(MainWindowNoBoards);

namespace {

// Board 0 is wired as a chain master; taking it as a slave master is made to fail, so the
// failure shows which kind of group was asked for.
class MainWindowChainMaster : public MainWindowTest {
protected:
    // Board 0 is a chain master, board 1 a slave, and every QlSyncSetSlaveMaster call fails with
    // code 519.
    MainWindowChainMaster()
        : MainWindowTest("[board]\nmaster = 1\nmode = 0x10001\n[board]\nmode = 0x10002\n"
                         "[fault]\nentry = QlSyncSetSlaveMaster\ncode = 519\n") {}
};

} // namespace

TEST_P(MainWindowChainMaster, AChainMasterLeadsAsSlaveMasterUnlessForced) {
    TfrmMain& w = open();
    if (daq()) {
        // Opening forms the group right away, so the fault's message is already recorded; the
        // spelling is the program's own.
        EXPECT_EQ(recorder.messages.value(0), "Connot Assign Master board")
            << "asked for a slave master";
        recorder.messages.clear();
        w.SetForceMaster = true;
        // With SetForceMaster set, the group is formed again with a plain master and no message
        // appears.
        w.chkUseMasterSlaveClick();
        EXPECT_TRUE(recorder.messages.isEmpty()) << "forced: a plain master";
    } else {
        // The other program takes the slave-master choice from the board's settings.
        w.chkUseMasterSlave->click();
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        w.chkUseMasterSlave->click();
        w.BoardInfoAt(0)->UseSlaveMaster = true;
        // With UseSlaveMaster set, forming the group asks for a slave master and meets the fault.
        w.chkUseMasterSlave->click();
        EXPECT_EQ(recorder.messages.value(0), "Unknown Error") << "code 519 has no text here";
    }
    // The data-acquisition group spans both boards (2 × 16); the failed group in the other program
    // keeps one board's 16.
    EXPECT_EQ(w.GroupMaxChannelCountAI, daq() ? 32 : 16);
}

QL_BOTH_PROGRAMS(MainWindowChainMaster);

namespace {

// Fixture for window size; it uses the default board configuration.
class MainWindowSize : public MainWindowTest {};

// The window shrinks to a small screen, or to a large scaling of an ordinary one: 1366 x 768
// at 200 % leaves 683 x 384 logical pixels, less a title bar.
TEST_P(MainWindowSize, FitsASmallScreen) {
    TfrmMain& w = open();
    w.show();
    const QSize least = w.minimumSizeHint().expandedTo(w.minimumSize());
    EXPECT_LE(least.width(), 683) << least.width();
    // 384 logical pixels, less a title bar, leaves about 350.
    EXPECT_LE(least.height(), 350) << least.height();
    // At 100 % every control, Start included, is on a 1366 x 768 screen without scrolling.
    const auto* controls = w.findChild<QScrollArea*>("scrControls");
    ASSERT_NE(controls, nullptr);
    // The controls must fit a 768-pixel screen with 40 pixels to spare.
    EXPECT_LE(controls->widget()->sizeHint().height(), 768 - 40);
    // So it is below a title bar: the window that opens there is 30 pixels lower.
    w.resize(1280, 768 - 30);
    QCoreApplication::processEvents();
    // The viewport is at least as tall as its contents, so no vertical scroll is needed.
    EXPECT_GE(controls->viewport()->height(), controls->widget()->sizeHint().height());
}

QL_BOTH_PROGRAMS(MainWindowSize);

} // namespace
