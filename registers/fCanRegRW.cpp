/*
 * Reaches the two CAN controllers' registers through the board's bridge. A read sends a command
 * word and then takes the result from the data register. A write puts the value into the data
 * register first and then sends the command. Either way, Command polls the bridge's busy bit after
 * sending. FCurrBoardNo and FCanNo are shared state that every access uses, and failures are
 * thrown as std::runtime_error.
 */
#include "registers/fCanRegRW.h"

#include "board/Registers.h"
#include "platform/Convert.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"
#include "registers/RegisterForm.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Also the largest value that still fits the 7-bit register field at bits 8..14 of the command
// word.
constexpr uint32_t kMaxRegister = 0x7F; // a controller has 128 registers
// Command reads the busy bit at most 11 times with 10 pauses of 10 ms between them, about 100 ms
// before giving up.
constexpr int kBusyPolls = 10;
constexpr unsigned long kBusyPollMs = 10;

// The size field sent to the bridge is this count minus one: 0, 1 or 3.
uint32_t byteCount(TRegDataType type) {
    return type == TRegDataType::Byte ? 1 : type == TRegDataType::Word ? 2 : 4;
}

} // namespace

TfrmReadWriteRegCan::TfrmReadWriteRegCan(Program program, QWidget* parent)
    : QDialog(parent), FProgram(program) {
    setObjectName(QStringLiteral("frmReadWriteRegCan"));
    setWindowTitle(QStringLiteral("CAN(MCP2515) Register Read / Write"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // The dialog frees itself on close, so whoever opened it must not keep its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    const TReadWriteGroup rw = MakeReadWriteGroup();
    grpReadWrite = rw.box;
    txtAddr = rw.txtAddr;
    txtData = rw.txtData;
    btnRead = rw.btnRead;
    btnWrite = rw.btnWrite;
    // Two hex digits are enough for the 00..7F register range.
    txtAddr->setMaxLength(2);
    lstCanList = named<QListWidget>("lstCanList");
    lstCanList->addItems({QStringLiteral("CAN0"), QStringLiteral("CAN1")});
    lstCanList->setCurrentRow(0);
    // Sized to show exactly the two controller rows plus the frame.
    lstCanList->setMaximumHeight(lstCanList->sizeHintForRow(0) * 2 + 2 * lstCanList->frameWidth());
    btnResetAll = named<QPushButton>("btnResetAll", QStringLiteral("Reset all"));
    auto* controllers = new QHBoxLayout;
    controllers->addWidget(lstCanList);
    controllers->addWidget(btnResetAll, 0, Qt::AlignTop);
    // The shared form rows go on top, with the controller list and reset button below them in the
    // same box.
    auto* rwLayout = new QVBoxLayout(grpReadWrite);
    rwLayout->addLayout(rw.fields);
    rwLayout->addLayout(controllers);

    const TDataTypeGroup types = MakeDataTypeGroup(TRegDataType::Byte);
    grpDataType = types.box;
    rbByte = types.rbByte;
    rbWord = types.rbWord;
    rbDword = types.rbDword;
    btnClose = named<QPushButton>("btnClose", QStringLiteral("Close"));
    auto* side = new QVBoxLayout;
    side->addWidget(grpDataType);
    side->addStretch(1);
    side->addWidget(btnClose);
    auto* outer = new QHBoxLayout(this);
    outer->addWidget(grpReadWrite, 1, Qt::AlignTop);
    outer->addLayout(side);

    onSignal(this, btnRead, &QPushButton::clicked, [this] { btnReadClick(); });
    onSignal(this, btnWrite, &QPushButton::clicked, [this] { btnWriteClick(); });
    onSignal(this, btnResetAll, &QPushButton::clicked, [this] { btnResetAllClick(); });
    onSignal(this, lstCanList, &QListWidget::currentRowChanged, [this] { lstCanListClick(); });
    onSignal(this, btnClose, &QPushButton::clicked, [this] { close(); });
    setWindowKeys(this);
}

TRegDataType TfrmReadWriteRegCan::DataType() const {
    return TDataTypeGroup{grpDataType, rbByte, rbWord, rbDword}.selected();
}

void TfrmReadWriteRegCan::lstCanListClick() {
    // A row of -1, meaning no current item, leaves the previously chosen controller in place.
    if (lstCanList->currentRow() >= 0) FCanNo = lstCanList->currentRow();
}

uint32_t TfrmReadWriteRegCan::RegisterAddress() const {
    // A text that is not hex raises the platform's conversion error before any range check.
    const uint32_t address = HexEntry(txtAddr);
    // Beyond 7F the command word's register field would spill into the controller bit.
    if (address > kMaxRegister)
        throw std::runtime_error("Reg. Addr must be 00 to 7F: the controller has 128 registers");
    return address;
}

bool TfrmReadWriteRegCan::Command(uint32_t command) {
    const auto board = uint32_t(FCurrBoardNo);
    // The result of the write is not checked; the busy poll that follows is the only test that the
    // bridge accepted the command.
    WriteRegister(FProgram, board, CanBridge::Bar, CanBridge::Command, command);
    for (int poll = 0;; ++poll) {
        // The bit is checked before the first pause, so a command that finishes at once costs no
        // sleep.
        if (!(RegisterValue(FProgram, board, CanBridge::Bar, CanBridge::Command) & CanBridge::Busy))
            return true;
        if (poll == kBusyPolls) return false;
        QThread::msleep(kBusyPollMs);
    }
}

void TfrmReadWriteRegCan::btnReadClick() {
    const uint32_t address = RegisterAddress();
    const TRegDataType type = DataType();
    // For example, CAN1, register 2A, Word gives 0x8000 | 0x2A00 | 0x10, or'ed with the read
    // opcode. Only the low bit of FCanNo picks the controller.
    const uint32_t command =
        uint32_t(FCanNo & 1) << 15 | address << 8 | (byteCount(type) - 1) << 4 | CanBridge::OpRead;
    if (!Command(command)) throw std::runtime_error("Read error");
    const uint32_t value =
        RegisterValue(FProgram, uint32_t(FCurrBoardNo), CanBridge::Bar, CanBridge::Data);
    // The displayed value is masked to the chosen width even if the bridge returns more bits.
    txtData->setText(FormatRegister(value, type));
}

void TfrmReadWriteRegCan::btnWriteClick() {
    const uint32_t address = RegisterAddress();
    const TRegDataType type = DataType();
    // A typed value wider than the data type is cut silently; for example, 1234 as Byte writes 34.
    const uint32_t value = MaskToType(HexEntry(txtData), type);
    // The data must be in place before the write command is sent, because the command makes the
    // bridge take it from here.
    WriteRegister(FProgram, uint32_t(FCurrBoardNo), CanBridge::Bar, CanBridge::Data, value);
    const uint32_t command =
        uint32_t(FCanNo & 1) << 15 | address << 8 | (byteCount(type) - 1) << 4 | CanBridge::OpWrite;
    if (!Command(command)) throw std::runtime_error("Write error");
}

void TfrmReadWriteRegCan::btnResetAllClick() {
    // Sent with no address or size fields and covers both controllers. It shares the write error's
    // text.
    if (!Command(CanBridge::ResetAll)) throw std::runtime_error("Write error");
}
