// The main window's settings file: read at creation, written at destruction.

#include "main/fMain.h"

#include "calibration/frmShiftRegCtrlDialog.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Loads the main window's settings from an INI file and saves them back under named sections. The
// Default section holds the sampling rate, scan size, display checkboxes and chart label settings
// for every board family. Only in DSA mode do the shift-register words and two DAC values for each
// of eight channels, plus the auto-start parameters, also go through the file. Reading and writing
// share the section names, the key table and dacKey, so each key is spelled the same both ways.
const QString kDefault = QStringLiteral("Default");
const QString kShiftReg = QStringLiteral("SHIFT REG - Analog and DIO Setup");
const QString kDacReg = QStringLiteral("DIO DAC REG Setup");
const QString kAutoStart = QStringLiteral("Auto Start");

// The five stored words of a channel's shift-register settings, with their key patterns.
struct ShiftRegKey {
    // The %1 takes the channel number, so channel 3's gain key is "CH3 - Gain".
    const char* pattern;
    // A pointer to member lets one loop read or write any of the five int16_t fields of a channel.
    int16_t dsa::TShiftRegRec::TChannelVal::*field;
};
const ShiftRegKey kShiftRegKeys[] = {
    {"CH%1 - AC/DC Coupling and AC Filter Frequency", &dsa::TShiftRegRec::TChannelVal::AcFreq},
    {"CH%1 - Gain", &dsa::TShiftRegRec::TChannelVal::AmpGainIdx},
    {"CH%1 - ICP Current On/Off", &dsa::TShiftRegRec::TChannelVal::IcpOnOff},
    {"CH%1 - Single Ended/Differential", &dsa::TShiftRegRec::TChannelVal::SingleDiff},
    {"CH%1 - DIO AC/DC Coupling", &dsa::TShiftRegRec::TChannelVal::AcDcDio},
};

// For example, dacKey(2, 0) gives "DIO CH 2 DAC High Value", and any value of which other than 0
// gives "Low".
QString dacKey(int channel, int which) {
    return QStringLiteral("DIO CH %1 DAC %2 Value").arg(channel).arg(which == 0 ? "High" : "Low");
}

} // namespace

QString TfrmMain::SettingsFileName() {
    return localPath(QStringLiteral(".\\QLdaqTest.ini"));
}

void TfrmMain::ReadSettings() {
    const TIniFile ini(SettingsFileName());
    // When the key is missing, "10000" is used, and the same text fills both rate edits.
    const QString rate =
        ini.readString(kDefault, QStringLiteral("SampleRate"), QStringLiteral("10000"));
    txtSamplingRate->setText(rate);
    // edWantedSr can be null, so it is set only when it exists.
    if (edWantedSr) edWantedSr->setText(rate);
    txtScanSize->setText(
        ini.readString(kDefault, QStringLiteral("ScanSize"), QStringLiteral("1000")));
    chkGraph->setChecked(ini.readBool(kDefault, QStringLiteral("GraphEnable"), true));
    chkRawData->setChecked(ini.readBool(kDefault, QStringLiteral("RawDataEnable"), false));
    chkSaveFile->setChecked(ini.readBool(kDefault, QStringLiteral("RawSaveEnable"), false));
    // A missing key checks the binary button, and a stored false checks the scaled one.
    // WriteSettings stores only chkRawBin's state, so this one flag decides both buttons.
    const bool binary = ini.readBool(kDefault, QStringLiteral("RawBinEnable"), true);
    (binary ? chkRawBin : chkRawScaled)->setChecked(true);

    TChartAxis& value = Chart1->leftAxis();
    value.setIncrement(ini.readFloat(kDefault, QStringLiteral("ChartYInc"), 0));
    value.setLabelFormat(
        ini.readString(kDefault, QStringLiteral("ChartYFormat"), QStringLiteral("0.000###")));
    // The axis ranges are fixed here on every load rather than taken from the file.
    value.setRange(-10, 10);
    for (TChart* c : {Chart1, ChartCTR, ChartFreq})
        c->bottomAxis().setRange(0, 100);

    // Other board families return here, leaving the shift-register, DAC and auto-start members as
    // they were.
    if (!isDsa()) return;
    for (int ch = 0; ch < 8; ++ch) {
        auto& channel = FShiftRegData.AnalogAndDioVal[ch];
        for (const ShiftRegKey& k : kShiftRegKeys)
            channel.*k.field =
                int16_t(ini.readInteger(kShiftReg, QString::fromLatin1(k.pattern).arg(ch), 0));
        for (int which = 0; which < 2; ++which)
            FDacRegData[ch][which] = int16_t(ini.readInteger(kDacReg, dacKey(ch, which), 0));
    }
    // The record goes through ValidateShiftRegRec only after all eight channels are filled.
    ValidateShiftRegRec(FShiftRegData);
    m_bAutoStart = ini.readBool(kAutoStart, QStringLiteral("IsAutoStart"), false);
    m_bConfigAgain = ini.readBool(kAutoStart, QStringLiteral("ConfigOneMore"), false);
    m_iConfigAgainSamples = ini.readInteger(kAutoStart, QStringLiteral("ConfigSamples"), 2000);
    m_iConfigAgainScanSize = ini.readInteger(kAutoStart, QStringLiteral("ConfigScanSize"), 200);
    m_iAutoStartSamples = ini.readInteger(kAutoStart, QStringLiteral("AutoStartSamples"), 1000);
    m_iAutoStartScanSize = ini.readInteger(kAutoStart, QStringLiteral("AutoStartScanSize"), 100);
    m_iAutoSnapShotCnt = ini.readInteger(kAutoStart, QStringLiteral("AutoStartSnapshot"), 0);
}

// The values come from the current widgets and members, and the file is updated by updateFile at
// the end. If that fails, the file name and errorString are shown in a message.
void TfrmMain::WriteSettings() {
    TIniFile ini(SettingsFileName());
    ini.writeString(kDefault, QStringLiteral("SampleRate"), txtSamplingRate->text());
    ini.writeString(kDefault, QStringLiteral("ScanSize"), txtScanSize->text());
    ini.writeBool(kDefault, QStringLiteral("GraphEnable"), chkGraph->isChecked());
    ini.writeBool(kDefault, QStringLiteral("RawDataEnable"), chkRawData->isChecked());
    ini.writeBool(kDefault, QStringLiteral("RawSaveEnable"), chkSaveFile->isChecked());
    ini.writeBool(kDefault, QStringLiteral("RawBinEnable"), chkRawBin->isChecked());
    const TChartAxis& value = Chart1->leftAxis();
    ini.writeFloat(kDefault, QStringLiteral("ChartYInc"), value.increment());
    ini.writeString(kDefault, QStringLiteral("ChartYFormat"), value.labelFormat());
    ini.writeFloat(kDefault, QStringLiteral("ChartXMin"), Chart1->bottomAxis().minimum());
    ini.writeFloat(kDefault, QStringLiteral("ChartXMax"), Chart1->bottomAxis().maximum());
    ini.writeFloat(kDefault, QStringLiteral("ChartYMin"), value.minimum());
    ini.writeFloat(kDefault, QStringLiteral("ChartYMax"), value.maximum());

    // This uses the same DSA guard as ReadSettings, so the per-channel and auto-start keys exist
    // only for files written in that mode.
    if (isDsa()) {
        for (int ch = 0; ch < 8; ++ch) {
            const auto& channel = FShiftRegData.AnalogAndDioVal[ch];
            for (const ShiftRegKey& k : kShiftRegKeys)
                ini.writeInteger(kShiftReg, QString::fromLatin1(k.pattern).arg(ch),
                                 channel.*k.field);
            for (int which = 0; which < 2; ++which)
                ini.writeInteger(kDacReg, dacKey(ch, which), FDacRegData[ch][which]);
        }
        ini.writeBool(kAutoStart, QStringLiteral("IsAutoStart"), m_bAutoStart);
        ini.writeBool(kAutoStart, QStringLiteral("ConfigOneMore"), m_bConfigAgain);
        ini.writeInteger(kAutoStart, QStringLiteral("ConfigSamples"), m_iConfigAgainSamples);
        ini.writeInteger(kAutoStart, QStringLiteral("ConfigScanSize"), m_iConfigAgainScanSize);
        ini.writeInteger(kAutoStart, QStringLiteral("AutoStartSamples"), m_iAutoStartSamples);
        ini.writeInteger(kAutoStart, QStringLiteral("AutoStartScanSize"), m_iAutoStartScanSize);
        ini.writeInteger(kAutoStart, QStringLiteral("AutoStartSnapshot"), m_iAutoSnapShotCnt);
    }
    if (!ini.updateFile())
        dialogs().showMessage(
            this, QStringLiteral("Cannot write %1: %2").arg(SettingsFileName(), ini.errorString()));
}
