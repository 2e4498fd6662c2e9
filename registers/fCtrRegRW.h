#pragma once

// TfrmReadWriteRegCtr serves two programs: in the data-acquisition program it is "I2C Read /
// Write" (register devices, EEPROM, temperature sensor, trigger and calibration DAC chips of
// the main or sub board); in the dynamic-signal program "Counter Register Read / Write", the
// counter module's registers (serial device 4).

#include "board/Program.h"
#include "registers/EepromWordWrite.h"
#include "registers/RegisterFormat.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmReadWriteRegCtr : public QDialog {
    Q_OBJECT
public:
    // `check` reports a failed library call as the main window does; EEPROM words are written
    // through `eepromWrite`.
    TfrmReadWriteRegCtr(Program program, std::function<void(bool)> check,
                        TEepromWordWrite eepromWrite, QWidget* parent = nullptr);

    int32_t FCurrBoardNo = 0;

    void btnReadClick();
    void btnWriteClick();

    TRegDataType DataType() const;

    QGroupBox* grpReadWrite;
    QLineEdit* txtAddr;
    QLineEdit* txtData;
    QPushButton* btnRead;
    QPushButton* btnWrite;
    QGroupBox* grpDataType;
    QRadioButton* rbByte;
    QRadioButton* rbWord;
    QRadioButton* rbDword;
    QPushButton* btnClose;
    // Data-acquisition program only.
    QGroupBox* grpBoardSel = nullptr;
    QRadioButton* rbMain = nullptr;
    QRadioButton* rbSub = nullptr;
    QGroupBox* grpChipSel = nullptr;
    QRadioButton* rbChip[7] = {}; // Register, Eeprom, temp, trg, the three CAL chips

private:
    void ReadI2c();
    void WriteI2c();
    int SelectedChip() const;

    const Program FProgram;
    const std::function<void(bool)> FCheck;
    const TEepromWordWrite FEepromWrite;
};
