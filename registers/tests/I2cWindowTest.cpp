/*
 * Drives the DSA I2C window and the counter register window against the simulated boards. The
 * tests check which devices each board offers, how wide each device's data is read and written,
 * and that EEPROM words reach only the recording writer and never the board. All fixtures share
 * one configuration in which board 1 is a PXI board in slot 7. Errors surface as dialog texts,
 * which expectMessages compares and then empties.
 */
#include "board/BoardError.h"
#include "registers/fCtrRegRW.h"
#include "registers/fI2CRegRW.h"
#include "registers/tests/RegisterTestSupport.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <vector>

namespace {

// Board 0 is a plain board, board 1 a PXI board in slot 7.
const std::string kI2cBoards = std::string(kRegisterBoards) + "pxi = 1\nslot = 7\n";

class I2cWindow : public RegisterToolTest {
protected:
    I2cWindow() : RegisterToolTest(kI2cBoards) {}
    void failTransfers(const char* entry) {
        // Rewrites the simulator's configuration with a fault on the named entry (code 775, no
        // count given) and reloads the boards, so later calls to that entry fail. A failed reload
        // is fatal only to this helper, not to the calling test.
        sim.writeConfig(kI2cBoards + "[fault]\nentry = " + entry + "\ncode = 775\n");
        ASSERT_TRUE(QlInitialBoards());
    }
    // EEPROM words go to the guarded writer the main window hands over: here a recorder.
    struct TWordWrite {
        int32_t board;
        uint32_t device;
        // The DAQ window passes 0 for the main board and 1 for the sub board; the DSA window
        // passes 0 for both of its EEPROMs.
        uint8_t side;
        uint32_t address;
        uint16_t value;
        // Defaulted equality lets EXPECT_EQ compare whole vectors of recorded writes field by
        // field.
        bool operator==(const TWordWrite&) const = default;
    };
    // Calls are kept in order; tests clear the vector just before the click they check.
    std::vector<TWordWrite> eepromWrites;
    // The returned writer captures this, so it must not outlive the fixture; every window here is
    // destroyed inside its test.
    TEepromWordWrite recordWrites() {
        return [this](int32_t b, uint32_t d, uint8_t s, uint32_t a, uint16_t v) {
            eepromWrites.push_back({b, d, s, a, v});
        };
    }
    void expectMessages(const QStringList& expected) {
        // On a mismatch all recorded texts are printed, joined by " | ".
        EXPECT_EQ(recorder.messages, expected) << recorder.messages.join(" | ").toStdString();
        recorder.messages.clear();
    }
};

// Separate fixture names let each suite be instantiated only for the program it fits.
class DsaI2cWindow : public I2cWindow {};
class CtrWindow : public I2cWindow {
protected:
    std::unique_ptr<TfrmReadWriteRegCtr> open() {
        auto w = std::make_unique<TfrmReadWriteRegCtr>(
            program(),
            [this](bool success) {
                // A successful call does nothing; a failed one throws BoardError with the recorded
                // failure's text.
                if (!success) throw BoardError(LastCallFailure(program(), 0)->text);
            },
            recordWrites());
        w->show();
        return w;
    }
};
class DaqCtrWindow : public CtrWindow {};
class DsaCtrWindow : public CtrWindow {};

} // namespace

// Board 0 is plain and board 1 is PXI: register and main-port choices are enabled only off PXI,
// the four PXI devices only on it.
TEST_P(DsaI2cWindow, OffersTheDevicesTheBoardHasFitted) {
    for (const int32_t board : {0, 1}) {
        SCOPED_TRACE(board);
        const bool pxi = board == 1;
        TfrmReadWriteRegI2C w(recordWrites());
        w.FCurrBoardNo = board;
        w.show();
        EXPECT_EQ(w.windowTitle(), "I2C Read / Write");
        EXPECT_TRUE(w.rbEeprom->isChecked());
        EXPECT_EQ(w.rbRegister->isEnabled(), !pxi);
        EXPECT_EQ(w.rbMainPortCtrl->isEnabled(), !pxi);
        for (QRadioButton* b : {w.rbSigDif, w.rbSlotId, w.rbTrgOut, w.rbTrgInput})
            EXPECT_EQ(b->isEnabled(), pxi) << b->text().toStdString();
        EXPECT_TRUE(w.grpMainPort->isHidden());
    }
}

TEST_P(DsaI2cWindow, ReadsAndWritesEachDeviceInItsWidth) {
    TfrmReadWriteRegI2C w(recordWrites());
    w.FCurrBoardNo = 1;
    w.show();
    // The sub board's register device keeps all 32 bits.
    w.rbSub->click();
    w.rbRegister->click();
    // The sub board's register device is number 4.
    EXPECT_EQ(w.DeviceNo(), 4u);
    w.txtAddr->setText("48");
    w.txtData->setText("12345678");
    w.btnWrite->click();
    w.txtData->clear();
    w.btnRead->click();
    EXPECT_EQ(w.txtData->text(), "12345678");
    // The PLL is eight bits wide and shown with two digits.
    w.rbMain->click();
    w.rbPll->click();
    // "1A5" is nine bits; the eight-bit PLL keeps 0xA5, so the read shows "A5".
    w.txtData->setText("1A5");
    w.btnWrite->click();
    w.btnRead->click();
    EXPECT_EQ(w.txtData->text(), "A5");
    // The slot ID of the PXI board: its slot.
    w.rbSlotId->setChecked(true);
    w.txtAddr->setText("0");
    w.btnRead->click();
    // Board 1's configured slot 7, shown as eight hex digits.
    EXPECT_EQ(w.txtData->text(), "00000007");
    expectMessages({});

    // The main and sub board's EEPROM words go to the guarded writer, never to the board.
    const struct {
        QRadioButton* main;
        QRadioButton* device;
        uint32_t number;
    } memories[] = {{w.rbMain, w.rbEeprom, 0}, {w.rbSub, w.rbEeprom, 3}};
    for (const auto& m : memories) {
        m.main->click();
        m.device->click();
        uint32_t before = 0;
        // Reading the word directly before and after the click shows the window's write never
        // reaches the board.
        ASSERT_TRUE(QlReadEepromExDsa(1, m.number, 0, 0x20, &before));
        w.txtAddr->setText("20");
        w.txtData->setText("1234abcd");
        eepromWrites.clear();
        w.btnWrite->click();
        // Only the low 16 bits of "1234abcd", 0xabcd, reach the writer.
        EXPECT_EQ(eepromWrites, (std::vector<TWordWrite>{{1, m.number, 0, 0x20, 0xabcd}}));
        uint32_t after = 0;
        ASSERT_TRUE(QlReadEepromExDsa(1, m.number, 0, 0x20, &after));
        EXPECT_EQ(after, before);
    }

    // The failed EEPROM read is reported as "EEPROM is not ready", not the library's text.
    failTransfers("QlReadEepromEx");
    w.btnRead->click();
    expectMessages({"EEPROM is not ready"});
}

TEST_P(DsaI2cWindow, TheMainPortGroupReadsTheFourPorts) {
    // Seeds device 2 of board 0: port 0 gets 0x1110 at byte address 0, and so on up to port 3,
    // which gets 0x4440 at address 6.
    for (uint32_t port = 0; port < 4; ++port)
        ASSERT_TRUE(QlWriteEepromExDsa(0, 2, 0, 2 * port, 0x1110 * (port + 1)));
    TfrmReadWriteRegI2C w(recordWrites());
    w.show();
    w.rbMainPortCtrl->click();
    EXPECT_FALSE(w.grpMainPort->isHidden());
    // While the main-port device is chosen the general read/write group is disabled; choosing the
    // sub board hides the port group and enables it again.
    EXPECT_FALSE(w.grpReadWrite->isEnabled());
    w.btnReadMainPort->click();
    EXPECT_EQ(w.edMainPort[0]->text(), "1110");
    EXPECT_EQ(w.edMainPort[3]->text(), "4440");
    w.rbSub->click();
    EXPECT_TRUE(w.grpMainPort->isHidden());
    EXPECT_TRUE(w.grpReadWrite->isEnabled());
    expectMessages({});
}

TEST_P(DaqCtrWindow, TheDaqI2cWindowReadsChipsAndNeverWritesTheRegisterDevice) {
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "I2C Read / Write");
    // A 32-bit value is seeded on the sub side at address 4; the window shows only its low 16
    // bits.
    ASSERT_TRUE(QlWriteEepromExDaq(0, 0, 1, 0, 4, 0x12345678));
    w->rbSub->click();
    w->txtAddr->setText("4");
    w->btnRead->click();
    EXPECT_EQ(w->txtData->text(), "5678") << "the low 16 bits";
    w->txtData->setText("1");
    w->btnWrite->click();
    uint32_t v = 0;
    ASSERT_TRUE(QlReadEepromExDaq(0, 0, 1, 0, 4, &v));
    EXPECT_EQ(v, 0x12345678u) << "Register writes nothing";

    // EEPROM words of either board go to the guarded writer.
    for (const uint8_t side : {0, 1}) {
        (side ? w->rbSub : w->rbMain)->click();
        w->rbChip[1]->click();
        w->txtAddr->setText("30");
        w->txtData->setText("beef");
        eepromWrites.clear();
        w->btnWrite->click();
        EXPECT_EQ(eepromWrites, (std::vector<TWordWrite>{{0, 1, side, 0x30, 0xbeef}}));
        ASSERT_TRUE(QlReadEepromExDaq(0, 1, side, 0, 0x30, &v));
        // The board's word at 0x30 is still not 0xbeef, so the write went only to the recorder.
        EXPECT_NE(v, 0xbeefu);
    }

    w->rbChip[2]->click(); // temp
    w->txtAddr->setText("0");
    w->btnRead->click();
    EXPECT_EQ(w->txtData->text(), "1900");
    w->rbChip[4]->click(); // CAL (Ch0-Ch7)
    w->txtAddr->setText("3");
    w->txtData->setText("12345");
    // "12345" is cut to 16 bits, 0x2345, and lands on chip 7 at address 3, read back through
    // QlReadChip.
    w->btnWrite->click();
    ASSERT_TRUE(QlReadChip(0, 7, 3, &v));
    EXPECT_EQ(v, 0x2345u);
    expectMessages({});

    w->rbChip[2]->click();
    w->txtAddr->setText("0");
    // Writing to chip 2 is refused with the same text as a failed transfer.
    w->btnWrite->click();
    expectMessages({"EEPROM is not ready"}); // a read-only sensor
}

TEST_P(DsaCtrWindow, TheCounterWindowReachesDeviceFourThroughCheck) {
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Counter Register Read / Write");
    EXPECT_TRUE(w->rbWord->isChecked());
    w->txtAddr->setText("10");
    w->txtData->setText("12345");
    // Word width cuts "12345" to 0x2345 on device 4 of board 0; switching to double words shows it
    // as 00002345.
    w->btnWrite->click();
    uint32_t v = 0;
    ASSERT_TRUE(QlReadEepromExDsa(0, 4, 0, 0x10, &v));
    EXPECT_EQ(v, 0x2345u);
    w->rbDword->setChecked(true);
    w->btnRead->click();
    EXPECT_EQ(w->txtData->text(), "00002345");
    expectMessages({});

    w->txtAddr->setText("100"); // past the device's registers
    w->btnRead->click();
    expectMessages({"Invalid parameter Value"});
}

// Each suite runs for one program only, named through programName.
INSTANTIATE_TEST_SUITE_P(Programs, DsaI2cWindow, ::testing::Values(Program::Dsa), programName);
INSTANTIATE_TEST_SUITE_P(Programs, DaqCtrWindow, ::testing::Values(Program::Daq), programName);
INSTANTIATE_TEST_SUITE_P(Programs, DsaCtrWindow, ::testing::Values(Program::Dsa), programName);
