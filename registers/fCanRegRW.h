#pragma once

// "CAN(MCP2515) Register Read / Write": a register of one of the board's two CAN controllers,
// reached through the board's CAN bridge registers (BAR1 0x6000 command and status, 0x6004
// data), read or written as one to four bytes.

#include "board/Program.h"
#include "registers/RegisterFormat.h"

#include <QDialog>

#include <cstdint>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class TfrmReadWriteRegCan : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReadWriteRegCan(Program program, QWidget* parent = nullptr);

    int32_t FCurrBoardNo = 0;
    int32_t FCanNo = 0;

    void btnReadClick();
    void btnWriteClick();
    void btnResetAllClick();
    void lstCanListClick();

    TRegDataType DataType() const;

    QGroupBox* grpReadWrite;
    QLineEdit* txtAddr;
    QLineEdit* txtData;
    QPushButton* btnRead;
    QPushButton* btnWrite;
    QListWidget* lstCanList;
    QPushButton* btnResetAll;
    QGroupBox* grpDataType;
    QRadioButton* rbByte;
    QRadioButton* rbWord;
    QRadioButton* rbDword;
    QPushButton* btnClose;

private:
    // The controller register typed, 00..7F.
    uint32_t RegisterAddress() const;
    // Sends a bridge command and waits while the bridge is busy; false when it stays busy.
    bool Command(uint32_t command);

    const Program FProgram;
};
