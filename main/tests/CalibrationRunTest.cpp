// Needs the main window: the calibration tools act on its run.
// What the calibration tools change in a run: the calibration mode set on the "Dev" page
// switches the analog inputs to the board's reference, and the trigger levels set in the DAC
// dialog decide whether a counter's comparator passes its input. Expected values come from
// simulator/CounterAdjustment.md.

#include "calibration/CalToolsPage.h"
#include "calibration/frmDacSetup3.h"
#include "main/tests/AcquisitionRunSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <cmath>

namespace {

// The manual board with the variant bit (ten calibration modes) and both counter-adjustment
// circuits. Counter 0's source is the expansion module's pin 39 ("Ex_Source 0") on the
// data-acquisition library, the main board's pin 0 ("Bx_DI0 (Source 0)") on the other.
std::string calibrationBoard() {
    std::string config = kManualBoard;
    const std::string model = "model = 0x1120";
    config.replace(config.find(model), model.size(), "model = 0x41B0\nctr_adj = 1\nvariant = 0x40");
    return config;
}

class CalibrationRun : public AcquisitionRun {
protected:
    CalibrationRun() : AcquisitionRun(calibrationBoard()) {}

    TfrmMain& configureLV() {
        TfrmMain& w = configure();
        w.chkUseReadEasyEx->setChecked(true);
        return w;
    }

    void run() {
        start();
        feed(1);
        stop();
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    }

    QString counterCell() const {
        const QTableWidgetItem* item = window->grdCounter->item(0, 1);
        return item ? item->text() : QString();
    }
};

} // namespace

// Channels at gain code 0 on a 10 V board: the reference is 0.9 * 10 V across a differential
// input, half of it on a single-ended one; mode -1 gives the inputs back to the signals.
// Text that is not a number is mode 0.
TEST_P(CalibrationRun, CalibrationModeSwitchesTheInputsToTheReference) {
    TfrmMain& w = configureLV();
    TCalToolsPage& page = *w.FCalTools;
    const struct {
        const char* text;
        double volts; // 0: the signal
    } cases[] = {{"3", 9.0}, {"7", 4.5}, {"-1", 0}, {"x", 9.0}, {"-1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        page.edSetCalMode->setText(c.text);
        page.btSetCalMode->click();
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        w.btnConfig->click();
        showPage(PageAnalog);
        run();
        for (uint32_t ch = 0; ch < 2; ++ch) {
            // The run shows millivolts: the reference within a count (the factor).
            const double level = c.volts * sim::waveforms::kDsaUnitsPerVolt;
            const double quantum = QlGetChannelFactor(0, ch) + 1e-6 * level;
            const std::vector<double>& ys = w.Chart1->seriesValues(int(ch));
            ASSERT_EQ(ys.size(), 100u);
            for (size_t j = 0; j < ys.size(); ++j) {
                const double expected = c.volts ? level : analogAt(GetParam(), ch, j);
                ASSERT_NEAR(ys[j], expected, c.volts ? quantum : analogTolerance(GetParam()))
                    << "channel " << ch << " point " << j;
            }
        }
    }

    // A mode the board does not keep is refused and leaves the inputs as they were.
    page.edSetCalMode->setText("10");
    page.btSetCalMode->click();
    EXPECT_EQ(recorder.messages.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, CalibrationRun, ::testing::Values(Program::Dsa), programName);

class TriggerLevelRun : public CalibrationRun {
protected:
    // Yes to the question before a write.
    static int acceptWrite(QDialog& d) {
        d.accept();
        return d.result();
    }
    void setLevels(int high, int low, bool ac) {
        recorder.modalActions.push_back([=](QDialog& d) {
            auto& dialog = static_cast<TfrmSetupDacDlg&>(d);
            for (auto [edit, value] : {std::pair{dialog.edTrgHigh, high}, {dialog.edTrgLow, low}}) {
                edit->setText(QString::number(value));
                emit edit->textEdited(edit->text());
            }
            if (dialog.chkSetAc->isChecked() != ac) dialog.chkSetAc->click();
            dialog.btnOk->click();
            return dialog.result();
        });
        recorder.modalActions.push_back(acceptWrite); // unused when the levels stay
        (daq() ? window->FCalTools->btCallDacSetup : window->FCalTools->btSetCntAdj)->click();
        recorder.modalActions.clear();
    }
};

// The DAC dialog's set-all line, applied by OK (set, then the DAC update): the wave on
// counter 0's pin swings 0 .. 5 V (+-2.5 V AC coupled) and is counted only while it crosses
// both levels.
TEST_P(TriggerLevelRun, TheDialogsLevelsDecideWhatACounterCounts) {
    configureLV();
    const struct {
        int high, low;
        bool ac, counts;
    } cases[] = {
        {2000, 800, false, true}, {6000, 800, false, false},  {3000, 800, true, false},
        {3000, 800, false, true}, {2000, -3000, true, false}, {2000, -2000, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.high << "/" << c.low << (c.ac ? " AC" : " DC"));
        setLevels(c.high, c.low, c.ac);
        recorder.messages.clear();
        showPage(PageCounter);
        run();
        EXPECT_EQ(counterCell(), c.counts ? QString::number(eventsAt(999)) : QString("0"));
    }
}

// A level that blocks the counter, undone after the program was left and started again: the
// restore loads the comparators, and the next run counts again.
TEST_P(TriggerLevelRun, ARestoreAfterARestartLetsTheCounterCountAgain) {
    const QString backups = QDir(folder.path()).filePath("backups");
    configureLV().FDataFolder = backups;
    setLevels(6000, 800, false);
    showPage(PageCounter);
    run();
    ASSERT_EQ(counterCell(), "0");

    window.reset();
    UnloadBoardLibrary();
    TfrmMain& w = configureLV();
    w.FDataFolder = backups;
    w.lstCardList->setCurrentRow(0);
    recorder.modalActions.push_back(acceptWrite); // the newest backup, chosen
    recorder.modalActions.push_back(acceptWrite);
    w.FCalTools->btRestoreEeprom->click();
    ASSERT_EQ(w.FCalTools->Memo2->toPlainText().split('\n').last(),
              "Restore OK: written and read back.");
    showPage(PageCounter);
    run();
    EXPECT_EQ(counterCell(), QString::number(eventsAt(999)));
}

QL_BOTH_PROGRAMS(TriggerLevelRun);
