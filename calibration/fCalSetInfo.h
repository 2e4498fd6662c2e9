#pragma once

// Editor for the identity and calibration block a board keeps in its non-volatile memory.
// The dialog edits the caller's record in place and never talks to the board; the caller
// reads the record before and writes it back after "&Ok".

#include "board/Program.h"
#include "board/RecordsCommon.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QShowEvent;

// The calibration station's settings file, beside the program's own settings file.
inline constexpr char CalibrationIniFile[] = ".\\QLCalibration.ini";

class TfrmCalSetInfo : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCalSetInfo(Program program, QWidget* parent = nullptr);

    // The caller's record; set before the dialog is shown. On OK it holds the edits.
    TQlBoardMiscInfoEx* pMiscInfo = nullptr;
    bool FFirst = true;  // until the first activation has filled the controls
    bool FIsNew = false; // nothing reads it; kept for callers that expect it

    // Handlers, each also reachable through its control. They may throw ConvertError;
    // the controls run them through the general error handler.
    void FormActivate();
    void btnSetTodayClick();
    void btnLoadDefaultClick();
    void btnOkClick();

    Program program() const { return program_; }

    // Main board: serial number (board type, sequence number) and PCB version, as hex.
    QLineEdit* txtMainBoardType;
    QLineEdit* txtMainSeqNo;
    QLineEdit* txtMainModelNo_Low;
    QLineEdit* txtMainModelNo_High; // never shown
    // Daughter board, same layout.
    QLineEdit* txtSubBoardType;
    QLineEdit* txtSubSeqNo;
    QLineEdit* txtSubModelNo_Low;
    QLineEdit* txtSubModelNo_High; // shown with "0000" in QLdsaTest only

    QDateEdit* cmbCalDate;
    QPushButton* btnSetToday;
    QLineEdit* txtUserName;
    QLineEdit* txtUserLocation;
    QLineEdit* txtCalBoxSerial;
    QCheckBox* chkEnableCAN;
    // QLdsaTest only: the stored year, month and day as hex, and the stored date as text.
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;

    QCheckBox* chkSkip;
    QPushButton* btnLoadDefault;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const Program program_;
};

// "Board Info." of the main window: shows the dialog modally over the record. The CAN box
// is always shown in QLdaqTest and in QLdsaTest only when showCanBox is true. Returns true
// when the user pressed OK; the record then holds the edits for the caller to write.
bool EditBoardInfo(Program program, QWidget* parent, TQlBoardMiscInfoEx& record, bool showCanBox);
