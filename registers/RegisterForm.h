#pragma once

// The parts the register windows share: the "Read/Write" group with address, data and the
// two buttons, the "Data Type" group, the "Board Select" group, and the hexadecimal entry rule.

#include "registers/RegisterFormat.h"

class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

struct TReadWriteGroup {
    QGroupBox* box;
    QFormLayout* fields; // address, data and the buttons' row; room for more
    QLineEdit* txtAddr;
    QLineEdit* txtData;
    QPushButton* btnRead;
    QPushButton* btnWrite;
};
// Enter in the address presses "Read".
TReadWriteGroup MakeReadWriteGroup();

struct TDataTypeGroup {
    QGroupBox* box;
    QRadioButton* rbByte;
    QRadioButton* rbWord;
    QRadioButton* rbDword;
    TRegDataType selected() const;
};
TDataTypeGroup MakeDataTypeGroup(TRegDataType initial);

// Main or sub board, main preselected.
struct TBoardSelectGroup {
    QGroupBox* box;
    QRadioButton* rbMain;
    QRadioButton* rbSub;
};
TBoardSelectGroup MakeBoardSelectGroup();

// The edit's text without surrounding blanks, read as hexadecimal without prefix; raises the
// platform's conversion error when it is none.
uint32_t HexEntry(const QLineEdit* edit);

// Raises the failure an EEPROM or chip access reports when the device does not answer.
[[noreturn]] void ThrowEepromNotReady();
