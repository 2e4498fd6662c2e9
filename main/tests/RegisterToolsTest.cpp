// Needs the main window: its buttons decide which register windows are new or kept.

#include "main/tests/MainWindowTestSupport.h"
#include "registers/fCtrRegRW.h"
#include "registers/fI2CRegRW.h"
#include "registers/fRegRW.h"
#include "registers/fRunScript.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

namespace {

class RegisterTools : public MainWindowTest {};

} // namespace

// "R/W Reg" makes a new window on every press; "&Run Script" shows its one runner again
// until it is closed.
TEST_P(RegisterTools, RegisterWindowsAreNewAndTheScriptRunnerIsKept) {
    TfrmMain& w = open();
    ASSERT_GE(w.SelectedBoardNo, 0);
    w.btnReadWriteReg->click();
    w.btnReadWriteReg->click();
    const auto windows = w.findChildren<TfrmReadWriteReg*>();
    ASSERT_EQ(windows.size(), 2);
    for (const TfrmReadWriteReg* r : windows)
        EXPECT_EQ(r->FCurrBoardNo, w.SelectedBoardNo);

    w.btnRunScript->click();
    w.btnRunScript->click();
    ASSERT_EQ(w.findChildren<TfrmRunScript*>().size(), 1);
    w.findChild<TfrmRunScript*>()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.findChildren<TfrmRunScript*>().isEmpty());
    w.btnRunScript->click();
    EXPECT_EQ(w.findChildren<TfrmRunScript*>().size(), 1);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

// The I2C and counter windows exist once and are shown again on later presses; closing
// hides them.
TEST_P(RegisterTools, TheI2cAndCounterWindowsAreKept) {
    TfrmMain& w = open();
    EXPECT_EQ(w.btnReadWriteCTR->text(), daq() ? "R/W I2C" : "R/W CNT6");
    EXPECT_EQ(w.btnReadWriteI2C != nullptr, !daq());
    std::vector<QPushButton*> buttons{w.btnReadWriteCTR};
    if (w.btnReadWriteI2C) buttons.push_back(w.btnReadWriteI2C);
    for (QPushButton* button : buttons) {
        button->click();
        button->click();
    }
    ASSERT_EQ(w.findChildren<TfrmReadWriteRegCtr*>().size(), 1);
    EXPECT_EQ(w.findChildren<TfrmReadWriteRegI2C*>().size(), daq() ? 0 : 1);
    auto* ctr = w.findChild<TfrmReadWriteRegCtr*>();
    EXPECT_EQ(ctr->FCurrBoardNo, w.SelectedBoardNo);
    ctr->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.findChild<TfrmReadWriteRegCtr*>(), ctr);
    w.btnReadWriteCTR->click();
    EXPECT_TRUE(ctr->isVisible());
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

// A register watch still running when the main window goes is stopped before the library.
TEST_P(RegisterTools, TheMainWindowStopsAWatchBeforeItUnloadsTheLibrary) {
    TfrmMain& w = open();
    w.btnReadWriteReg->click();
    auto* reg = w.findChild<TfrmReadWriteReg*>();
    ASSERT_TRUE(reg);
    reg->txtAddr->setText("40");
    reg->txtData->setText("1");
    reg->btnStartRead->click();
    ASSERT_TRUE(reg->Watch());
    window.reset();
}

QL_BOTH_PROGRAMS(RegisterTools);
