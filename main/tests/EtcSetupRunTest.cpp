// "Etc. Setup" against a run of the main window: not offered while one goes on, and a slave's
// clock divisor that decides whether the group starts.

#include "board/BoardError.h"
#include "board/ErrorCodes.h"
#include "board/ParamIds.h"
#include "main/tests/AcquisitionRunSupport.h"
#include "setup/fClkSetup.h"
#include "setup/fEtcSetup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Regrouping or switching a board's lines under a running acquisition is not on.
class EtcSetupRun : public AcquisitionRun {};

TEST_P(EtcSetupRun, IsNotAvailableWhileARunGoesOn) {
    TfrmMain& w = configure();
    start();
    EXPECT_FALSE(w.btnEtcSetup->isEnabled());
    w.btnEtcSetupClick();
    EXPECT_EQ(recorder.modalCount, 0);
    stop();
    ASSERT_TRUE(waitUntil([&w] { return w.btnEtcSetup->isEnabled(); }));
}

QL_BOTH_PROGRAMS(EtcSetupRun);

// A slave whose clock divisor does not split the leader's rate divisor (80 MHz / 1000 Hz =
// 80000) cannot start with the group: the run ends with the library's refusal, and a divisor
// that fits lets the next Start run.
class SlaveClockRun : public AcquisitionRun {
protected:
    SlaveClockRun()
        : AcquisitionRun(std::string(kManualBoard) +
                         "[board]\nmodel = 0x1120\nseq_no = 0x42\nmode = 0x10002\nai = 4\n") {}

    // Etc. Setup on the slave, then Apply in Clock Setup sends the divisor to it.
    void setSlaveDivisor(const char* divisor) {
        window->lstCardList->setCurrentRow(1);
        recorder.modalActions.push_back([divisor](QDialog& d) {
            auto& dialog = static_cast<TfrmEtcSetup&>(d);
            dialog.chkUseSlaveClkDiv->setChecked(true);
            dialog.edSlaveClkDiv->setText(QString::fromLatin1(divisor));
            dialog.btnOk->click();
            return dialog.result();
        });
        window->btnEtcSetup->click();
        window->btnClockSetup->click();
        ASSERT_TRUE(window->FClockSetup);
        window->FClockSetup->btnApply->click();
        window->lstCardList->setCurrentRow(0);
    }
};

TEST_P(SlaveClockRun, StartsOnlyWithADivisorThatFitsTheLeadersClock) {
    TfrmMain& w = configure();
    setSlaveDivisor("256");
    ASSERT_TRUE(recorder.errors.isEmpty()) << recorder.errors.join(" | ").toStdString();
    uint32_t held = 0;
    ASSERT_TRUE(QlGetParam(1, QlParam::SlaveClockDivisor, &held));
    EXPECT_EQ(held, 256u);

    w.btnStart->click();
    ASSERT_TRUE(waitUntil([&w] { return w.FReadThread && w.FReadThread->isFinished(); }));
    ASSERT_TRUE(waitUntil([&w] { return w.btnStart->isEnabled(); }));
    EXPECT_EQ(recorder.errors,
              QStringList{QString::fromStdString(BoardErrorText(program(), QlError::CannotStart))})
        << "nothing to stop after a refused start";
    EXPECT_FALSE(w.btnStop->isEnabled());
    EXPECT_EQ(readyBlocks(), -1) << "the group does not acquire";

    recorder.errors.clear();
    setSlaveDivisor("128");
    ASSERT_TRUE(QlGetParam(1, QlParam::SlaveClockDivisor, &held));
    EXPECT_EQ(held, 128u) << "Etc. Setup works again after the refused start";
    start();
    feed(1);
    stop();
    EXPECT_EQ(recorder.errors, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Programs, SlaveClockRun, ::testing::Values(Program::Dsa), programName);
