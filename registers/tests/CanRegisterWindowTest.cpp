// The CAN controller register window on the substitute boards' CAN bridge
// (simulator/CanController.md).

#include "registers/fCanRegRW.h"
#include "registers/tests/RegisterTestSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Board 0 has CAN; board 1 too, with a controller 1 that does not answer.
const char* const kCanBoards = R"(
[board]
model = 0x1120
seq_no = 0x61
can = 2
[board]
model = 0x1120
seq_no = 0x62
can = 2
[can fault]
board = 1
bus = 1
kind = silent
)";

// Controller registers the tests use; kTxB0SidH starts a plain register run that takes multi-byte
// data.
constexpr uint32_t kCanStat = 0x0E, kCanCtrl = 0x0F, kCnf1 = 0x2A, kTxB0SidH = 0x31;

// Each test gets fresh simulated boards from kCanBoards and a new window, deleted in TearDown.
class CanRegisterWindow : public RegisterToolTest {
protected:
    CanRegisterWindow() : RegisterToolTest(kCanBoards) {}

    void SetUp() override {
        RegisterToolTest::SetUp();
        w = new TfrmReadWriteRegCan(program());
        w->show();
    }
    void TearDown() override { delete w; }

    void choose(int can, QRadioButton* type) {
        w->lstCanList->setCurrentRow(can);
        type->setChecked(true);
    }
    // The data field is cleared first, so an unchanged field cannot pass as a reading; the address
    // is entered as hex without a prefix.
    QString readReg(int can, uint32_t reg, QRadioButton* type) {
        choose(can, type);
        w->txtAddr->setText(QString::number(reg, 16));
        w->txtData->clear();
        w->btnRead->click();
        return w->txtData->text();
    }
    void writeReg(int can, uint32_t reg, const QString& data, QRadioButton* type) {
        choose(can, type);
        w->txtAddr->setText(QString::number(reg, 16));
        w->txtData->setText(data);
        w->btnWrite->click();
    }

    TfrmReadWriteRegCan* w = nullptr;
};

} // namespace

TEST_P(CanRegisterWindow, ReadsAndWritesControllerRegistersInEachMode) {
    EXPECT_EQ(w->windowTitle(), "CAN(MCP2515) Register Read / Write");
    EXPECT_TRUE(w->rbByte->isChecked());
    EXPECT_EQ(w->FCanNo, 0);
    struct Mode {
        const char* what;
        const char* request; // CANCTRL
        const char* status;  // CANSTAT then reads this
    };
    // Each expected status keeps the request's high nibble and drops the low one, e.g. 87 gives
    // 80.
    const Mode modes[] = {{"configuration", "87", "80"},
                          {"normal", "07", "00"},
                          {"listen-only", "67", "60"},
                          {"loopback", "47", "40"}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.what);
        for (int can : {0, 1}) {
            writeReg(can, kCanCtrl, m.request, w->rbByte);
            EXPECT_EQ(readReg(can, kCanStat, w->rbByte), m.status);
            // CANSTAT also answers at the end of every row.
            EXPECT_EQ(readReg(can, 0x7E, w->rbByte), m.status);
            // Plain registers take one to four bytes, the first in the low byte.
            writeReg(can, kTxB0SidH, can ? "CAFEF00D" : "12345678", w->rbDword);
            EXPECT_EQ(readReg(can, kTxB0SidH, w->rbDword), can ? "CAFEF00D" : "12345678");
            EXPECT_EQ(readReg(can, kTxB0SidH, w->rbWord), can ? "F00D" : "5678");
            EXPECT_EQ(readReg(can, kTxB0SidH + 3, w->rbByte), can ? "CA" : "12");
        }
        // No messages may appear in any mode, for either controller.
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    }
}

TEST_P(CanRegisterWindow, BitTimingChangesOnlyInConfigurationMode) {
    // CNF1 takes 03 in configuration mode; after the switch to normal, the 09 write must leave it
    // unchanged.
    writeReg(0, kCanCtrl, "87", w->rbByte);
    writeReg(0, kCnf1, "03", w->rbByte);
    writeReg(0, kCanCtrl, "07", w->rbByte);
    writeReg(0, kCnf1, "09", w->rbByte);
    EXPECT_EQ(readReg(0, kCnf1, w->rbByte), "03");
}

// The address is one of the 128 registers; beyond it the command would name the other
// controller. The data value 0x10009 is data like any other; "Reset all" resets.
TEST_P(CanRegisterWindow, AddressesStayWithinOneControllerAndResetIsItsOwnButton) {
    writeReg(1, kCanCtrl, "67", w->rbByte);
    writeReg(0, kCanCtrl, "67", w->rbByte);
    // This value is taken before the refused accesses and compared after them, to show neither
    // reached the board.
    const uint32_t lastCommand = read(0, 1, 0x6000);
    w->txtAddr->setText("8E");
    w->btnRead->click();
    w->btnWrite->click();
    // Address 8E is refused for both read and write, giving exactly two errors.
    ASSERT_EQ(recorder.errors.size(), 2);
    EXPECT_TRUE(recorder.errors[0].startsWith("Reg. Addr must be 00 to 7F"));
    EXPECT_EQ(read(0, 1, 0x6000), lastCommand) << "nothing sent";

    writeReg(0, kTxB0SidH, "10009", w->rbDword);
    EXPECT_EQ(readReg(0, kTxB0SidH, w->rbDword), "00010009");
    // Controller 1 still reads listen-only (60), so the 0x10009 write did not reset anything.
    EXPECT_EQ(readReg(1, kCanStat, w->rbByte), "60") << "no reset";

    // Reset all returns both controllers to configuration (87), clears the buffer register and
    // adds no errors.
    w->btnResetAll->click();
    for (int can : {0, 1}) {
        EXPECT_EQ(readReg(can, kCanCtrl, w->rbByte), "87");
        EXPECT_EQ(readReg(can, kTxB0SidH, w->rbDword), "00000000");
    }
    EXPECT_EQ(recorder.errors.size(), 2);
}

TEST_P(CanRegisterWindow, ControllerThatStaysBusyReportsTheFailure) {
    // Board 1's controller 1 is the silent one in kCanBoards, while controller 0 still answers.
    w->FCurrBoardNo = 1;
    EXPECT_EQ(readReg(0, kCanStat, w->rbByte), "80") << "controller 0 answers";
    readReg(1, kCanStat, w->rbByte);
    EXPECT_EQ(recorder.errors, QStringList{"Read error"});
    writeReg(1, kCanCtrl, "07", w->rbByte);
    w->btnResetAll->click();
    // The failed write and Reset all each add one "Write error" after the read error.
    EXPECT_EQ(recorder.errors, (QStringList{"Read error", "Write error", "Write error"}));
}

QL_BOTH_PROGRAMS(CanRegisterWindow);
