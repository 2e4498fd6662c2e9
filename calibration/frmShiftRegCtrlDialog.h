#pragma once

// The shift-register test dialog of the dynamic-signal boards whose front end is set through
// a chain of shift registers: per analog channel the AC coupling, amplifier gain, ICP current,
// single-ended input and ICP level, written through the channel property entries, and the
// four 16-bit words those settings amount to.

#include "board/Records.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The four shift-register words of a record.
std::array<uint16_t, 4> ShiftRegWords(const dsa::TShiftRegRec& rec);

// A board with the shift-register front end: the counter-adjustment capability and model
// bit 14 or 15.
bool HasShiftRegister(uint32_t modelNo, bool supportCtrAdj);

// The board's state as the dialog opens on it: clock pin directions, CAN, DIO direction and
// over-sampling from the board, the channel settings from the property entries. Each call
// but the CAN ones goes through `check`; AcDcDio keeps what `rec` held.
void ReadShiftRegState(uint32_t board, uint32_t channels, dsa::TShiftRegRec& rec,
                       const std::function<void(bool)>& check);

// Each channel word of a settings-file record within its list; anything else becomes 0.
void ValidateShiftRegRec(dsa::TShiftRegRec& rec);

class TfrmShiftRegCtrlDlg : public QDialog {
    Q_OBJECT

public:
    // `check` is the failure check; `log` takes the lines for the main window's log.
    TfrmShiftRegCtrlDlg(std::function<void(bool)> check, std::function<void(const QString&)> log,
                        QWidget* parent = nullptr);

    int32_t FBoardCount = 0;
    uint32_t FCurBoardNo = 0;
    dsa::TShiftRegRec FTempShiftRegData{};

    // Shows FTempShiftRegData; models with bit 15 lock channels 4 to 7.
    void ShowData(uint32_t modelNo);
    // Writes a record's channel settings to the board and logs its words.
    void SetShiftRegVal(const dsa::TShiftRegRec& rec);
    void btnApplyClick();
    void btIcpStatusClick();
    // " All the Channels ": sets one kind of combo of every channel.
    void SetAllChannels(int kind);

    // The five combos of a channel, in record order: AC coupling, gain, ICP on/off,
    // single/differential, 4/8 mV.
    std::array<std::array<QComboBox*, 5>, 8> cmbChannel{};
    std::array<QLineEdit*, 8> edIcpStatus{};
    std::array<QCheckBox*, 6> chkAcDcDio{};
    std::array<QComboBox*, 5> cmbAll{};
    std::array<QPushButton*, 5> btAll{};
    QPushButton* btIcpStatus;
    QGroupBox* grpEtcInfo;
    std::array<QCheckBox*, 7> chkEtcInfo{};
    QComboBox* cmbOverSample;
    QPlainTextEdit* Memo1;
    QPushButton* btnOk;
    QPushButton* btnApply;
    QPushButton* btnCancel;

private:
    void ReadControls();
    std::function<void(bool)> FCheck;
    std::function<void(const QString&)> FLog;
};
