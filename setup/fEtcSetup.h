#pragma once

// The miscellaneous setup dialog: the per-board switches the clock window does not cover,
// for the board selected in the main window. "&Ok" stores them into the board's TBoardInfo;
// the opener sends them (and regroups the boards when the master choice changed).

#include "acquisition/ToolHost.h"
#include "board/Program.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmEtcSetup : public QDialog {
    Q_OBJECT

public:
    TfrmEtcSetup(Program program, ToolHost& host, QWidget* parent = nullptr);

    Program program() const { return FProgram; }
    bool isDsa() const { return FProgram == Program::Dsa; }

    int32_t FCurrBoardNo = -1;
    uint32_t FCurrModelNo = 0;
    // Data-acquisition program: the main window's forced-master switch, shown by the dialog.
    bool FForceMaster = false;

    // Fills the dialog from the selected board; the data-acquisition program reads the sense
    // groups from the board first.
    void FormCreate();
    void btnOkClick();
    void chkUseExtTriggerClick();  // data-acquisition
    void chkUseOutputModeClick();  // data-acquisition
    void chkUseSlaveClkDivClick(); // dynamic-signal

    QPushButton* btnOk;
    QPushButton* btnCancel;
    QCheckBox* chkUseDioOutput;
    QCheckBox* chkUseExtraCtr;

    // Data-acquisition program.
    QCheckBox* chkUseExtTrigger = nullptr;
    QComboBox* cmbExtTrigger_Mode = nullptr;
    QCheckBox* chkUseOutputMode = nullptr;
    QCheckBox* chkInvert = nullptr;
    QCheckBox* chkUseMultiplex = nullptr;
    QCheckBox* chkSetMaster = nullptr;
    QLabel* lblMasterDetected = nullptr;
    QGroupBox* grpSense[4] = {};
    QComboBox* cmbSenseGain[4] = {};
    QCheckBox* chkExtGnd[4] = {};

    // Dynamic-signal program.
    QCheckBox* chkUsePacked = nullptr;
    QCheckBox* chkUseSlaveClkDiv = nullptr;
    QLineEdit* edSlaveClkDiv = nullptr;
    QCheckBox* chkUseSlaveMaster = nullptr;
    QCheckBox* chkUseExtPLLClock = nullptr;
    QGroupBox* grpSenseSel = nullptr;
    QCheckBox* chkSenseSel[4] = {};

private:
    void buildDaq(QWidget* body);
    void buildDsa(QWidget* body);
    void FillDaq(TBoardInfo& info);
    void FillDsa(const TBoardInfo& info);
    void StoreDaq(TBoardInfo& info) const;
    void StoreDsa(TBoardInfo& info) const;

    const Program FProgram;
    ToolHost& FHost;
};
