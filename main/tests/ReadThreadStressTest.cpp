// Needs the main window: runs are configured, started and stopped there.

#include "main/tests/MainWindowTestSupport.h"

#include "acquisition/ReadThread.h"
#include "simulator/core/SimHooks.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QThread>

namespace {

// Blocks come when the test makes them, so no result depends on the machine's pace.
class ReadThreadStress : public MainWindowTest {
protected:
    ReadThreadStress()
        : MainWindowTest("[clock]\npacing = manual\n[board]\nmodel = 0x1120\nseq_no = 0x71\nai = "
                         "4\nctr = 1\n") {}
};

using AdvanceFn = bool (*)(uint32_t, uint32_t);

} // namespace

// Starting and stopping over and over while blocks arrive: every run ends cleanly, nothing
// waits on anything that waits on it, and the thread sanitizer build runs it too.
TEST_P(ReadThreadStress, HundredsOfStartStopCycles) {
    TfrmMain& w = open();
    if (!daq()) w.chkUseMasterSlave->click();
    ASSERT_TRUE(QlSyncClearChannels(0));
    for (uint32_t ch : {0u, 1u, 3u})
        ASSERT_TRUE(QlSyncAddChannel(0, ch));
    w.txtSamplingRate->setText("20000");
    w.txtScanSize->setText("20");
    w.chkRawData->setChecked(true);
    w.chkClearList->setChecked(true);
    w.chkUseCurrPos->setChecked(false);
    w.btnConfig->click();
    ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();

    const auto advance = sim::findSimHook<AdvanceFn>(
        reinterpret_cast<const void*>(QlSyncStart.function), "QlSimAdvanceBlocks");
    ASSERT_NE(advance, nullptr);
    for (int cycle = 0; cycle < 200; ++cycle) {
        w.btnStart->click();
        // Running once the board is started, not only when the buttons say so.
        while (!(w.btnStop->isEnabled() && w.FReadThread->FStarted) && !w.FReadThread->isFinished())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.btnStop->isEnabled()) << recorder.messages.join(" | ").toStdString();
        // A few blocks, read or not, then stop wherever the thread is.
        for (int i = 0; i < cycle % 4; ++i) {
            ASSERT_TRUE(advance(0, 1));
            QCoreApplication::processEvents();
        }
        w.btnStop->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(w.FReadThread, nullptr);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.btnStart->isEnabled());
    EXPECT_FALSE(w.btnStop->isEnabled());
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

QL_BOTH_PROGRAMS(ReadThreadStress);
