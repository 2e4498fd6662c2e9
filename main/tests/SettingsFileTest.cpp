// Needs the main window: the settings file is the one it reads and writes.

#include "main/tests/MainWindowTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Each test decides when a window exists, and so when the settings file is read and when it is
// written.
class SettingsFile : public MainWindowTest {
protected:
    // The window reads its settings when created and writes them when destroyed.
    TfrmMain& create() {
        // The new window is built before any earlier one is released, so call destroy() first when
        // the new one must read what the old one wrote.
        window = std::make_unique<TfrmMain>(program());
        return *window;
    }
    // Resetting the window writes the settings file.
    void destroy() { window.reset(); }
};

} // namespace

TEST_P(SettingsFile, DefaultsWithoutADefaultSection) {
    // Only a [Default] section is read for these keys: SampleRate=5 under [Other] is ignored, and
    // every control keeps its built-in value.
    writeSettings("[Other]\nSampleRate=5\n");
    TfrmMain& w = create();
    EXPECT_EQ(w.txtSamplingRate->text(), "10000");
    EXPECT_EQ(w.txtScanSize->text(), "1000");
    EXPECT_TRUE(w.chkGraph->isChecked());
    EXPECT_FALSE(w.chkRawData->isChecked());
    EXPECT_FALSE(w.chkSaveFile->isChecked());
    EXPECT_TRUE(w.chkRawBin->isChecked());
    EXPECT_EQ(w.Chart1->leftAxis().labelFormat(), "0.000###");
    EXPECT_EQ(w.Chart1->leftAxis().increment(), 0);
    EXPECT_EQ(w.Chart1->leftAxis().minimum(), -10);
    EXPECT_EQ(w.Chart1->leftAxis().maximum(), 10);
    EXPECT_EQ(w.ChartFreq->bottomAxis().maximum(), 100);
    // These auto-start and resampling settings exist only in the dynamic-signal program.
    if (!daq()) {
        EXPECT_EQ(w.edWantedSr->text(), "10000");
        EXPECT_FALSE(w.m_bAutoStart);
        EXPECT_EQ(w.m_iConfigAgainSamples, 2000);
        EXPECT_EQ(w.m_iAutoStartScanSize, 100);
    }
}

TEST_P(SettingsFile, RoundTripKeepsWhatItDoesNotOwn) {
    // The leading comment, the unknown [Station] section and the unknown "Extra Key" must all
    // survive a write.
    writeSettings("; bench notes\n[Station]\nOperator = J. Doe\n\n[Default]\nSampleRate=2.5\n"
                  "ChartYFormat=0.00\nChartYInc=0.5\nExtra Key=kept\n"
                  "[Auto Start]\nIsAutoStart=0\nAutoStartSamples=3000\n");
    {
        TfrmMain& w = create();
        EXPECT_EQ(w.txtSamplingRate->text(), "2.5");
        EXPECT_EQ(w.Chart1->leftAxis().labelFormat(), "0.00");
        EXPECT_EQ(w.Chart1->leftAxis().increment(), 0.5);
        w.txtScanSize->setText("4096");
        w.chkGraph->setChecked(false);
        w.chkRawData->setChecked(true);
        w.chkRawScaled->setChecked(true);
        if (!daq()) {
            EXPECT_EQ(w.m_iAutoStartSamples, 3000);
            w.FShiftRegData.AnalogAndDioVal[3].AmpGainIdx = 2;
            w.FDacRegData[7][1] = -5;
        }
        // The window is destroyed inside the block so that w is never used once it is gone; the
        // file is written here.
        destroy();
    }
    const QString text = settingsText();
    // The lines the window does not own keep their place and their order, ahead of everything it
    // writes.
    EXPECT_TRUE(text.startsWith("; bench notes\n[Station]\nOperator = J. Doe\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Extra Key=kept"));
    EXPECT_TRUE(text.contains("GraphEnable=0"));
    EXPECT_TRUE(text.contains("RawDataEnable=1"));
    // Defaults the input never held, ChartXMax=100 and ChartYMin=-10, are written out too.
    EXPECT_TRUE(text.contains("ChartXMax=100"));
    EXPECT_TRUE(text.contains("ChartYMin=-10"));
    EXPECT_EQ(text.contains("[SHIFT REG - Analog and DIO Setup]"), !daq());
    EXPECT_EQ(text.contains("CH3 - Gain=2"), !daq());
    EXPECT_EQ(text.contains("DIO CH 7 DAC Low Value=-5"), !daq());
    EXPECT_EQ(text.contains("AutoStartSamples=3000"), true) << "kept as read";

    // A second window reads back what the first one wrote.
    TfrmMain& again = create();
    EXPECT_EQ(again.txtScanSize->text(), "4096");
    EXPECT_FALSE(again.chkGraph->isChecked());
    EXPECT_TRUE(again.chkRawData->isChecked());
    EXPECT_TRUE(again.chkRawScaled->isChecked());
    if (!daq()) {
        EXPECT_EQ(again.FShiftRegData.AnalogAndDioVal[3].AmpGainIdx, 2);
        EXPECT_EQ(again.FDacRegData[7][1], -5);
    }
}

QL_BOTH_PROGRAMS(SettingsFile);
