/*
 * One dialog whose role depends on the program. For Daq it reads and writes I2C devices chosen by
 * chip and by main or sub board, and failures throw. For Dsa it reads and writes counter registers
 * as serial device 4 through the EEPROM entries, and failures go to the check callback. The board
 * and chip groups are built only for Daq, so their pointers stay null for Dsa; only the Daq read
 * and write paths touch them. Daq EEPROM words go through the guarded writer instead of the
 * library directly.
 */
#include "registers/fCtrRegRW.h"

#include "board/BoardLibrary.h"
#include "platform/Convert.h"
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

constexpr uint32_t kCounterDevice = 4;
// Chip select of the data-acquisition program: register device, EEPROM, then chips 5..9.
constexpr int kRegisterChip = 0;
constexpr int kEepromChip = 1;
constexpr uint32_t kFirstChipNo = 5;
// Indexes match rbChip and SelectedChip: 0 and 1 go to the EEPROM entry as devices 0 and 1, and
// 2..6 map to chip numbers 5..9.
const char* const kChipNames[7] = {
    "Register", "Eeprom", "temp", "trg", "CAL (Ch0-Ch7)", "CAL (CH8-CH15)", "CAL (PXI_GA SEL)"};

} // namespace

TfrmReadWriteRegCtr::TfrmReadWriteRegCtr(Program program, std::function<void(bool)> check,
                                         TEepromWordWrite eepromWrite, QWidget* parent)
    : QDialog(parent), FProgram(program), FCheck(std::move(check)),
      FEepromWrite(std::move(eepromWrite)) {
    setObjectName(QStringLiteral("frmReadWriteRegCtr"));
    const bool daq = isDaq(program);
    setWindowTitle(daq ? QStringLiteral("I2C Read / Write")
                       : QStringLiteral("Counter Register Read / Write"));
    // The counter window is the one register window that does not stay on top.
    setWindowFlags(daq ? Qt::Window | Qt::WindowStaysOnTopHint : Qt::Window);

    const TReadWriteGroup rw = MakeReadWriteGroup();
    grpReadWrite = rw.box;
    txtAddr = rw.txtAddr;
    txtData = rw.txtData;
    btnRead = rw.btnRead;
    btnWrite = rw.btnWrite;
    (new QVBoxLayout(grpReadWrite))->addLayout(rw.fields);
    // Daq starts on BYTE and the counter form starts on WORD.
    const TDataTypeGroup types = MakeDataTypeGroup(daq ? TRegDataType::Byte : TRegDataType::Word);
    grpDataType = types.box;
    rbByte = types.rbByte;
    rbWord = types.rbWord;
    rbDword = types.rbDword;
    btnClose = named<QPushButton>("btnClose", QStringLiteral("Close"));

    auto* outer = new QHBoxLayout(this);
    if (daq) {
        const TBoardSelectGroup boards = MakeBoardSelectGroup();
        grpBoardSel = boards.box;
        rbMain = boards.rbMain;
        rbSub = boards.rbSub;
        grpChipSel = named<QGroupBox>("grpChipSel", QStringLiteral("Chip Select"));
        auto* chips = new QVBoxLayout(grpChipSel);
        for (int i = 0; i < 7; ++i) {
            rbChip[i] = new QRadioButton(QString::fromLatin1(kChipNames[i]));
            rbChip[i]->setObjectName(QStringLiteral("rbChip%1").arg(i));
            chips->addWidget(rbChip[i]);
        }
        // The register device is preselected, so reads work without choosing a chip first.
        rbChip[0]->setChecked(true);
        auto* choices = new QVBoxLayout;
        choices->addWidget(grpBoardSel);
        choices->addWidget(grpChipSel);
        choices->addStretch(1);
        outer->addLayout(choices);
    }
    auto* side = new QVBoxLayout;
    side->addWidget(grpDataType);
    side->addStretch(1);
    side->addWidget(btnClose);
    outer->addWidget(grpReadWrite, 1, Qt::AlignTop);
    outer->addLayout(side);

    onSignal(this, btnRead, &QPushButton::clicked, [this] { btnReadClick(); });
    onSignal(this, btnWrite, &QPushButton::clicked, [this] { btnWriteClick(); });
    onSignal(this, btnClose, &QPushButton::clicked, [this] { close(); });
    setWindowKeys(this);
}

TRegDataType TfrmReadWriteRegCtr::DataType() const {
    return TDataTypeGroup{grpDataType, rbByte, rbWord, rbDword}.selected();
}

int TfrmReadWriteRegCtr::SelectedChip() const {
    for (int i = 0; i < 7; ++i)
        if (rbChip[i]->isChecked()) return i;
    // Reached only if no chip is checked, and then it falls back to the register device.
    return kRegisterChip;
}

void TfrmReadWriteRegCtr::btnReadClick() {
    if (isDaq(FProgram)) return ReadI2c();
    const uint32_t address = HexEntry(txtAddr);
    uint32_t value = 0;
    // Always side 0 of device 4. The call's success flag goes to the main window's check, which
    // reports the failure.
    FCheck(QlReadEepromExDsa(uint32_t(FCurrBoardNo), kCounterDevice, 0, address, &value));
    // The data type only changes how the value is shown; the read itself is the same for every
    // width.
    txtData->setText(FormatRegister(value, DataType()));
}

void TfrmReadWriteRegCtr::btnWriteClick() {
    if (isDaq(FProgram)) return WriteI2c();
    const uint32_t address = HexEntry(txtAddr);
    const uint32_t value = MaskToType(HexEntry(txtData), DataType());
    FCheck(QlWriteEepromExDsa(uint32_t(FCurrBoardNo), kCounterDevice, 0, address, value));
}

void TfrmReadWriteRegCtr::ReadI2c() {
    const uint32_t address = HexEntry(txtAddr);
    const auto board = uint32_t(FCurrBoardNo);
    const auto side = uint8_t(rbSub->isChecked() ? 1 : 0);
    const int chip = SelectedChip();
    uint32_t value = 0;
    const bool read = chip <= kEepromChip
                          ? QlReadEepromExDaq(board, uint32_t(chip), side, 0, address, &value)
                          : QlReadChip(board, kFirstChipNo + uint32_t(chip - 2), address, &value);
    if (!read) ThrowEepromNotReady();
    // Daq always shows four digits of the low 16 bits and ignores the data type group.
    txtData->setText(IntToHex(value & 0xFFFF, 4));
}

void TfrmReadWriteRegCtr::WriteI2c() {
    const int chip = SelectedChip();
    // The register device is only read from here.
    if (chip == kRegisterChip) return;
    const uint32_t address = HexEntry(txtAddr);
    // Cut to 16 bits whatever the data type, since both the EEPROM and the chips here take words.
    const uint32_t value = HexEntry(txtData) & 0xFFFF;
    const auto board = uint32_t(FCurrBoardNo);
    const auto side = uint8_t(rbSub->isChecked() ? 1 : 0);
    // Only this path passes FCurrBoardNo as signed, because the writer takes the list index; its
    // own prompts and read-back replace the throw used for chips.
    if (chip == kEepromChip) return FEepromWrite(FCurrBoardNo, 1, side, address, uint16_t(value));
    // Chip numbers follow the same 5 + (index − 2) mapping as the read.
    if (!QlWriteChip(board, kFirstChipNo + uint32_t(chip - 2), address, value))
        ThrowEepromNotReady();
}
