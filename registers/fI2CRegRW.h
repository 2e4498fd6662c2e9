#pragma once

// "I2C Read / Write" of the dynamic-signal program: the serial devices of the main and sub
// board (EEPROMs, the counter module's registers, the PLL, the main port and, on PXI boards,
// the signal, slot and trigger devices).

#include "registers/EepromWordWrite.h"

#include <QDialog>

#include <cstdint>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;

class TfrmReadWriteRegI2C : public QDialog {
    Q_OBJECT
public:
    // EEPROM words are written through `eepromWrite`.
    explicit TfrmReadWriteRegI2C(TEepromWordWrite eepromWrite, QWidget* parent = nullptr);

    int32_t FCurrBoardNo = 0;

    // The device the board and chip choices address.
    uint32_t DeviceNo() const;

    void FormActivate();
    void grpBoardSelClick();
    void ChipSelectClick();
    void btnReadClick();
    void btnWriteClick();
    void btnReadMainPortClick();

    QGroupBox* grpBoardSel;
    QRadioButton* rbMain;
    QRadioButton* rbSub;
    QGroupBox* grpChipSel;
    QRadioButton* rbRegister;
    QRadioButton* rbEeprom;
    QRadioButton* rbPll;
    QRadioButton* rbMainPortCtrl;
    QRadioButton* rbSigDif;
    QRadioButton* rbSlotId;
    QRadioButton* rbTrgOut;
    QRadioButton* rbTrgInput;
    QGroupBox* grpMainPort;
    QLineEdit* edMainPort[4];
    QPushButton* btnReadMainPort;
    QGroupBox* grpReadWrite;
    QLineEdit* txtAddr;
    QLineEdit* txtData;
    QPushButton* btnRead;
    QPushButton* btnWrite;
    QPushButton* btnClose;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const TEepromWordWrite FEepromWrite;
};
