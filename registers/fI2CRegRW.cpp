/*
 * Reads and writes one word of a board's serial devices, picked by a main/sub board choice and a
 * chip choice. On each show, FormActivate reads the board configuration register and enables
 * either the PXI-only chip buttons or the Register and Main Port Ctrl ones. Board and chip clicks
 * decide which groups are shown and enabled. DeviceNo turns the checked pair into the device
 * number that the read and write handlers pass to QlReadEepromExDsa and QlWriteEepromExDsa.
 * EEPROM-type devices are written through the injected word writer instead. Failed transfers go
 * through ThrowEepromNotReady.
 */
#include "registers/fI2CRegRW.h"

#include "board/BoardLibrary.h"
#include "board/Registers.h"
#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"
#include "registers/RegisterForm.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Device numbers that DeviceNo returns and the handlers test for: PLL reads are cut to one byte,
// and the main port is read four words at a time by btnReadMainPortClick.
constexpr uint32_t kDevicePll = 1;
constexpr uint32_t kDeviceMainPort = 2;

} // namespace

TfrmReadWriteRegI2C::TfrmReadWriteRegI2C(TEepromWordWrite eepromWrite, QWidget* parent)
    : QDialog(parent), FEepromWrite(std::move(eepromWrite)) {
    setObjectName(QStringLiteral("frmReadWriteRegI2C"));
    setWindowTitle(QStringLiteral("I2C Read / Write"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);

    const TBoardSelectGroup boards = MakeBoardSelectGroup();
    grpBoardSel = boards.box;
    rbMain = boards.rbMain;
    rbSub = boards.rbSub;

    grpChipSel = named<QGroupBox>("grpChipSel", QStringLiteral("Chip Select"));
    rbRegister = named<QRadioButton>("rbRegister", QStringLiteral("Register"));
    rbEeprom = named<QRadioButton>("rbEeprom", QStringLiteral("Eeprom"));
    rbPll = named<QRadioButton>("rbPll", QStringLiteral("PLL"));
    rbMainPortCtrl = named<QRadioButton>("rbMainPortCtrl", QStringLiteral("Main Port Ctrl"));
    rbSigDif = named<QRadioButton>("rbSigDif", QStringLiteral("Sig / Dif"));
    rbSlotId = named<QRadioButton>("rbSlotId", QStringLiteral("Slot ID"));
    rbTrgOut = named<QRadioButton>("rbTrgOut", QStringLiteral("Trg Out"));
    rbTrgInput = named<QRadioButton>("rbTrgInput", QStringLiteral("Trg Input"));
    // EEPROM is checked at start, so on the main board DeviceNo gives 0 until another chip is
    // chosen.
    rbEeprom->setChecked(true);
    auto* chips = new QVBoxLayout(grpChipSel);
    for (QRadioButton* b :
         {rbRegister, rbEeprom, rbPll, rbMainPortCtrl, rbSigDif, rbSlotId, rbTrgOut, rbTrgInput})
        chips->addWidget(b);

    grpMainPort = named<QGroupBox>("grpMainPort", QStringLiteral(" Read Main Port "));
    auto* ports = new QFormLayout(grpMainPort);
    static const char* const portNames[4] = {"edMainPort0", "edMainPort2", "edMainPort4",
                                             "edMainPort6"};
    // The row labels 0x0, 0x2, 0x4 and 0x6 are the addresses 2 * i that btnReadMainPortClick reads
    // into the same edit, so label and address stay paired by index.
    for (int i = 0; i < 4; ++i) {
        edMainPort[i] = named<QLineEdit>(portNames[i]);
        ports->addRow(QStringLiteral("0x%1 : ").arg(2 * i), edMainPort[i]);
    }
    btnReadMainPort = named<QPushButton>("btnReadMainPort", QStringLiteral("Read"));
    ports->addRow(btnReadMainPort);
    // Hidden until the main board is chosen, or until Main Port Ctrl is checked.
    grpMainPort->hide();

    const TReadWriteGroup rw = MakeReadWriteGroup();
    grpReadWrite = rw.box;
    txtAddr = rw.txtAddr;
    txtData = rw.txtData;
    btnRead = rw.btnRead;
    btnWrite = rw.btnWrite;
    (new QVBoxLayout(grpReadWrite))->addLayout(rw.fields);
    btnClose = named<QPushButton>("btnClose", QStringLiteral("Close"));

    auto* left = new QVBoxLayout;
    left->addWidget(grpBoardSel);
    left->addWidget(grpChipSel);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(grpReadWrite);
    right->addWidget(grpMainPort);
    right->addStretch(1);
    right->addWidget(btnClose, 0, Qt::AlignRight);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left);
    outer->addLayout(right, 1);

    for (QRadioButton* b : {rbMain, rbSub})
        onSignal(this, b, &QRadioButton::clicked, [this] { grpBoardSelClick(); });
    // Only these four chip buttons reach ChipSelectClick; clicking a PXI chip leaves the main port
    // and read/write groups as they were.
    for (QRadioButton* b : {rbRegister, rbEeprom, rbPll, rbMainPortCtrl})
        onSignal(this, b, &QRadioButton::clicked, [this] { ChipSelectClick(); });
    onSignal(this, btnRead, &QPushButton::clicked, [this] { btnReadClick(); });
    onSignal(this, btnWrite, &QPushButton::clicked, [this] { btnWriteClick(); });
    onSignal(this, btnReadMainPort, &QPushButton::clicked, [this] { btnReadMainPortClick(); });
    onSignal(this, btnClose, &QPushButton::clicked, [this] { close(); });
    setWindowKeys(this);
}

void TfrmReadWriteRegI2C::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormActivate runs on every show, so FCurrBoardNo set before showing decides which board's
    // configuration enables the chips.
    runGuarded(this, [this] { FormActivate(); });
}

void TfrmReadWriteRegI2C::FormActivate() {
    // A board that cannot be asked counts as one without the PXI devices.
    const TRegisterRead config =
        ReadRegister(Program::Dsa, uint32_t(FCurrBoardNo), BoardConfig::Bar, BoardConfig::Address);
    // A read error gives pxi false, which enables Register and Main Port Ctrl and disables the
    // four PXI chips.
    const bool pxi = !config.error && (config.value & BoardConfig::PxiVariant) != 0;
    rbRegister->setEnabled(!pxi);
    rbMainPortCtrl->setEnabled(!pxi);
    for (QRadioButton* b : {rbSigDif, rbSlotId, rbTrgOut, rbTrgInput})
        b->setEnabled(pxi);
}

void TfrmReadWriteRegI2C::grpBoardSelClick() {
    // The sub board offers only Register and EEPROM, and its read/write group is always usable.
    if (rbSub->isChecked()) {
        rbRegister->setEnabled(true);
        rbEeprom->setEnabled(true);
        rbPll->setEnabled(false);
        rbMainPortCtrl->setEnabled(false);
        rbMainPortCtrl->hide();
        grpMainPort->hide();
        grpReadWrite->setEnabled(true);
        btnWrite->setEnabled(true);
        return;
    }
    rbRegister->setEnabled(false);
    rbEeprom->setEnabled(true);
    rbPll->setEnabled(true);
    rbMainPortCtrl->setEnabled(true);
    rbMainPortCtrl->show();
    grpMainPort->show();
    // On the main board, the read/write group stays disabled only while Main Port Ctrl is checked,
    // because the main port group then does the reading.
    grpReadWrite->setEnabled(false);
    if (rbMainPortCtrl->isChecked()) {
        btnWrite->setEnabled(false);
    } else {
        grpReadWrite->setEnabled(true);
        btnWrite->setEnabled(true);
    }
}

void TfrmReadWriteRegI2C::ChipSelectClick() {
    // Main Port Ctrl swaps the general read/write fields for the four-word main port group.
    const bool port = rbMainPortCtrl->isChecked();
    grpMainPort->setVisible(port);
    grpReadWrite->setEnabled(!port);
}

uint32_t TfrmReadWriteRegI2C::DeviceNo() const {
    // On the sub board, Register gives 4 and any other checked chip gives 3, a PXI chip included.
    if (rbSub->isChecked()) return rbRegister->isChecked() ? 4 : 3;
    // On the main board, the first checked button in this table gives the device, e.g. Trg Out
    // gives 7; if none is checked, the result is 0, the EEPROM.
    const std::pair<const QRadioButton*, uint32_t> devices[] = {
        {rbEeprom, 0},  {rbPll, kDevicePll}, {rbMainPortCtrl, kDeviceMainPort},
        {rbSigDif, 5},  {rbSlotId, 6},       {rbTrgOut, 7},
        {rbTrgInput, 8}};
    for (const auto& [button, device] : devices)
        if (button->isChecked()) return device;
    return 0;
}

void TfrmReadWriteRegI2C::btnReadClick() {
    const uint32_t address = HexEntry(txtAddr);
    const uint32_t device = DeviceNo();
    uint32_t value = 0;
    // Sub-address 0 is always used; on failure this throws before txtData is touched.
    if (!QlReadEepromExDsa(uint32_t(FCurrBoardNo), device, 0, address, &value))
        ThrowEepromNotReady();
    // A PLL value shows its low byte as two digits, e.g. 0x1234 shows "34"; every other device
    // shows eight digits.
    txtData->setText(
        IntToHex(device == kDevicePll ? value & 0xFF : value, device == kDevicePll ? 2 : 8));
}

void TfrmReadWriteRegI2C::btnWriteClick() {
    const uint32_t address = HexEntry(txtAddr);
    const uint32_t value = HexEntry(txtData);
    const uint32_t device = DeviceNo();
    // The memory devices hold 16-bit words.
    if (IsEepromDevice(Program::Dsa, device))
        return FEepromWrite(FCurrBoardNo, device, 0, address, uint16_t(value));
    if (!QlWriteEepromExDsa(uint32_t(FCurrBoardNo), device, 0, address, value))
        ThrowEepromNotReady();
}

void TfrmReadWriteRegI2C::btnReadMainPortClick() {
    for (int i = 0; i < 4; ++i) {
        uint32_t value = 0;
        // Each word is read on its own: a failure is reported through runGuarded, that edit keeps
        // its old text, and the loop goes on with the next address.
        if (QlReadEepromExDsa(uint32_t(FCurrBoardNo), kDeviceMainPort, 0, uint32_t(2 * i), &value))
            edMainPort[i]->setText(IntToHex(value & 0xFFFF, 4));
        else
            runGuarded(this, [] { ThrowEepromNotReady(); });
    }
}
