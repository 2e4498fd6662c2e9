#pragma once

// The clock setup window: clock outputs, external clock and, on dynamic-signal boards, the
// divided-signal clocks, the external trigger and the ADC sync mode of the board selected in
// the main window. It edits that board's TBoardInfo and sends it through the host's settings
// writers. Every entry is checked before anything is stored, so a refused entry leaves the
// board object and the board as they were.

#include "acquisition/ToolHost.h"
#include "board/Program.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class TfrmClockSetup : public QDialog {
    Q_OBJECT

public:
    TfrmClockSetup(Program program, ToolHost& host, QWidget* parent = nullptr);

    Program program() const { return FProgram; }
    bool isDsa() const { return FProgram == Program::Dsa; }

    // The board the opener selected. A board other than the one shown refills the window;
    // the same board keeps the edits not yet applied.
    void SetCurrBoardNo(int32_t board);
    int32_t FCurrBoardNo = -1;

    // Fills the window from the selected board's object.
    void Refresh();
    // Checks every entry, then stores them and sends them; false (with the message shown)
    // when an entry is refused, and then nothing is stored or sent.
    bool btnApplyClick();
    void btnOkClick();

    // Dynamic-signal program: the sync codes offered, parallel to cmbAdcSyncMode's items.
    std::vector<int32_t> aCurAdcSyncMode;
    int32_t iNowAdcSyncMode = 0x80000;
    bool bAsyncSelSetupDone = false;

    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnApply;

    // One clock output of the data-acquisition board, or the old dynamic-signal layout's.
    struct TClkOutControls {
        QCheckBox* chkUse = nullptr;
        QLineEdit* txtDivisor = nullptr;
        QComboBox* cmbMode = nullptr;     // polarity
        QComboBox* cmbTimebase = nullptr; // data-acquisition
        QCheckBox* chkAsync = nullptr;    // data-acquisition
        QComboBox* cmbInitial = nullptr;  // old dynamic-signal layout, hidden
        QComboBox* cmbKind = nullptr;     // old layout output #1: divisor or multiplier
        QStackedWidget* pgKind = nullptr;
        QComboBox* cmbMultiplier = nullptr;
        QCheckBox* chkUseInternal = nullptr;
    };
    TClkOutControls ClkOut[2];

    // External clock of the data-acquisition board.
    QCheckBox* chkUseExtClock = nullptr;
    QComboBox* cmbExtClock_Edge = nullptr;
    QComboBox* cmbExtClock_Src = nullptr;
    QLineEdit* txtExtClock_Divisor = nullptr;
    QGroupBox* grpExtClockOutput = nullptr;
    QCheckBox* chkExtClock_Output = nullptr;
    QComboBox* cmbExtClock_OutSel = nullptr;
    QComboBox* cmbExtClock_OutMode = nullptr;

    // Dynamic-signal program: the two layouts and what they share.
    QStackedWidget* PageControl = nullptr;
    struct TDivSigControls {
        QComboBox* cmbMux = nullptr;
        QComboBox* cmbInInv = nullptr;
        QStackedWidget* pgKind = nullptr;
        QLineEdit* txtDivisor = nullptr;
        QComboBox* cmbMultiplier = nullptr;
        QCheckBox* chkAsyncSel = nullptr;
    };
    TDivSigControls DivSig[3];
    // New layout: DIV_EXT_CLK1, DIV_EXT_CLK2 and the external clock.
    struct TMuxOutControls {
        QCheckBox* chkUse = nullptr;
        QComboBox* cmbMux = nullptr;
        QComboBox* cmbMode = nullptr;
    };
    TMuxOutControls DivExtClk[2];
    TMuxOutControls ExtClockMux;
    QFrame* pnlSyncMode = nullptr;
    QComboBox* cmbAdcSyncMode = nullptr;
    QCheckBox* chkUseExtTrigger = nullptr;
    QCheckBox* chkExtTrigger_UseOutput = nullptr;
    QStackedWidget* pgExtTrigger = nullptr;
    QComboBox* cmbExtTrigger_Mode = nullptr;
    QComboBox* cmbExtTrigger_Isel = nullptr;
    QLabel* lblExtTrigger_Isel = nullptr;
    QComboBox* cmbExtTrigger_OutMode = nullptr;
    QComboBox* cmbExtTrigger_Mux = nullptr;

    // Handlers reachable through their controls.
    void chkUseExtClockClick();   // data-acquisition
    void cmbExtClock_SrcChange(); // data-acquisition
    void chkUseExtTriggerClick(); // dynamic-signal
    void chkAsyncSelClick();      // dynamic-signal
    void RebuildAdcSyncList();    // dynamic-signal

private:
    void buildDaq(QWidget* body);
    void buildDsa(QWidget* body);
    QWidget* buildOldPage();
    QWidget* buildNewPage();
    QWidget* buildExtTrigger();
    void RefreshDaq(TBoardInfo& info);
    void RefreshDsa(TBoardInfo& info);
    // Both raise nothing and store nothing when an entry is refused: they return false.
    bool CollectDaq(TBoardInfo& info);
    bool CollectDsa(TBoardInfo& info);
    // The divisor typed into an edit; false with the message when it is empty or below 1.
    bool ReadDivisor(const QLineEdit* edit, const QString& message, int32_t& divisor);
    void ShowDsaLayout(bool older);

    const Program FProgram;
    ToolHost& FHost;
    const TBoardInfo* FShown = nullptr; // the board object the window was last filled from
    bool FOlder = false;                // the shown board has the old dynamic-signal layout
};
