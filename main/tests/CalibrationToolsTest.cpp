// The main window's "Dev" page on the substitute boards: counter-adjustment blocks, backups
// and restore, the calibration tests and the register tool. Expected words come from
// simulator/CounterAdjustment.md.

#include "calibration/CalToolsPage.h"
#include "calibration/frmDacSetup3.h"
#include "calibration/frmDacSetupAI_5M.h"
#include "main/tests/MainWindowTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstring>

namespace {

// Board 0 has both circuits (and, on the dynamic-signal library, the variant bit); board 1
// the expansion module on the data-acquisition library only; board 2 none.
const std::string kCalibrationBoards = R"(
[board]
model = 0x4190
seq_no = 0x0011
ctr_adj = 1
ai = 4
ctr = 2
variant = 0x40
[board]
model = 0x1110
seq_no = 0x0012
ctr_adj = 1
ai = 4
ctr = 8
[board]
model = 0x1120
seq_no = 0x0013
ai = 4
)";

// Three boards from kCalibrationBoards, with extra appended after them; the fault fixtures use it
// to add [fault] sections. The window opens on the first page() call.
class CalibrationTools : public MainWindowTest {
protected:
    explicit CalibrationTools(const std::string& extra = {})
        : MainWindowTest(kCalibrationBoards + extra) {}

    // Opens the window only once and points its data folder at the backups folder, so the tools'
    // backups land in the test's folder; every call selects the board's row, which is the board
    // the page then acts on.
    TCalToolsPage& page(int board = 0) {
        if (!window) {
            open();
            window->FDataFolder = backups();
        }
        window->lstCardList->setCurrentRow(board);
        return *window->FCalTools;
    }
    QString backups() const { return QDir(folder.path()).filePath("backups"); }
    QStringList memo1() const { return window->Memo1->toPlainText().split('\n'); }
    QStringList memo2() const { return window->FCalTools->Memo2->toPlainText().split('\n'); }
    // Drops the window and unloads the library, so the next page() starts both afresh and a read
    // afterwards sees only what the substitute board kept.
    void restart() {
        window.reset();
        UnloadBoardLibrary();
    }
    // Yes to the question before a write.
    void confirm() {
        // Queues an accepting answer for the question asked before a write; the tests call it
        // before each button that writes.
        recorder.modalActions.push_back([](QDialog& d) {
            d.accept();
            return d.result();
        });
    }
    // Reads one word of the main or expansion adjustment unit; a failed read fails the test and
    // yields 0.
    uint16_t word(uint32_t board, bool expansion, uint32_t address) {
        uint16_t v = 0;
        EXPECT_TRUE(ReadCntAdjWord(
            program(), board, expansion ? TAdjUnit::Expansion : TAdjUnit::Main, true, address, v));
        return v;
    }
};

} // namespace

// For each unit, with and without clearing: the write logs one line per word (38 main, 134
// expansion) from the unit's first address, 0x800 or 0x80. 0xffdd is -35 as a signed 16-bit word
// (0x10000 - 0xffdd = 35); clearing writes zeros instead.
TEST_P(CalibrationTools, WriteDefDiffThenReadDiffAfterARestart) {
    const struct {
        bool expansion, clear;
        const char *first, *last, *readFirst;
    } cases[] = {
        {false, false, "Write - [00000800] : 0000ffdd - (-35)", "Write - [0000084e] : 000003e8",
         "Read2 - [00000800] : 0000ffdd - (-35)"},
        {false, true, "Write - [00000800] : 00000000 - (0)", "Write - [0000084e] : 00000000",
         "Read2 - [00000800] : 00000000 - (0)"},
        {true, false, "Write - [00000080] : 0000ffdd - (-35)", "Write - [0000018e] : 000003e8",
         "Read2 - [00000080] : 0000ffdd - (-35)"},
        {true, true, "Write - [00000080] : 00000000 - (0)", "Write - [0000018e] : 00000000",
         "Read2 - [00000080] : 00000000 - (0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        TCalToolsPage& p = page();
        p.chkSelExpCntAdj->setChecked(c.expansion);
        p.chkClearAll4Diff->setChecked(c.clear);
        confirm();
        p.btWriteDacVal->click();
        QStringList lines = memo1();
        ASSERT_EQ(lines.size(), c.expansion ? 134 : 38) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.first(), c.first);
        EXPECT_EQ(lines.last(), c.last);
        // The seventh line, at 0x810 or 0x90, holds 0xf unless the write clears.
        EXPECT_EQ(lines.value(6), c.expansion ? (c.clear ? "Write - [00000090] : 00000000"
                                                         : "Write - [00000090] : 0000000f")
                                              : (c.clear ? "Write - [00000810] : 00000000"
                                                         : "Write - [00000810] : 0000000f"));

        // Reading after a restart shows what the board kept, not what the window remembers.
        restart();
        TCalToolsPage& again = page();
        again.chkSelExpCntAdj->setChecked(c.expansion);
        again.btReadDacVal->click();
        lines = memo1();
        EXPECT_EQ(lines.first(), c.readFirst);
        EXPECT_EQ(lines.size(), c.expansion ? 134 : 38);
        // The direct read logs the same first word with Read in place of Read2.
        again.chkReadDirect->setChecked(true);
        again.btReadDacVal->click();
        EXPECT_EQ(memo1().first(), QString(c.readFirst).replace("Read2", "Read"));
        // A second restart gives the next case a fresh window and library.
        restart();
    }
}

// Board 2 has neither circuit: each of the three clicks refuses with a message naming the board it
// lacks, recorded in click order; only the first text depends on the program.
TEST_P(CalibrationTools, ButtonsNameTheBoardsTheyNeed) {
    TCalToolsPage& p = page(2);
    p.btReadDacVal->click();
    p.chkSelExpCntAdj->setChecked(true);
    p.btWriteDacVal->click();
    p.btCallDacSetup->click();
    const QStringList expected = {
        daq() ? "No TARVI-0816-5M or 10M BAORD" : "No TARVI-0824 BAORD",
        "No ZAR-AZO8-ADJ BAORD",
        "No EXPANSION BAORD",
    };
    EXPECT_EQ(recorder.messages, expected);
}

// Board 1 has only the expansion module on the data-acquisition library: its dialog opens
// although the board has no main record to read.
TEST_P(CalibrationTools, ExpansionDialogOpensWithoutTheMainCircuit) {
    TCalToolsPage& p = page(1);
    bool opened = false;
    // Rejecting the dialog writes nothing; for this board only the data-acquisition program opens
    // it, the other refuses with a message.
    recorder.modalActions.push_back([&opened](QDialog&) {
        opened = true;
        return int(QDialog::Rejected);
    });
    p.btCallDacSetup->click();
    EXPECT_EQ(opened, daq());
    EXPECT_EQ(recorder.messages, daq() ? QStringList{} : QStringList{"No EXPANSION BAORD"});
}

TEST_P(CalibrationTools, DacDialogSetIsBackedUpAndSentToTheBoard) {
    TCalToolsPage& p = page();
    // setText does not emit textEdited in Qt, so the signal is sent by hand for the dialog to take
    // the value.
    recorder.modalActions.push_back([](QDialog& d) {
        auto& dialog = static_cast<TfrmSetupDacDlg&>(d);
        dialog.edTrgHigh->setText("3000");
        emit dialog.edTrgHigh->textEdited("3000");
        dialog.btnOk->click();
        return dialog.result();
    });
    // Accepts the question before the write that follows OK.
    confirm();
    p.btSetCntAdj->click();
    TQlBoardAdjChannelProp record{};
    ASSERT_TRUE(QlGetAdjChannelProp(0, 0, &record));
    // The checked pin is 8 on the data-acquisition program and 0 on the other.
    const int pin = daq() ? 8 : 0;
    EXPECT_EQ(record.AdjTrgLevel[pin].High, 3000);
    // The set-all line starts from pin 0, which has no comparator on the daq main board.
    EXPECT_EQ(record.AdjTrgLevel[pin].Low, daq() ? 0 : 800);
    // The write leaves exactly one backup of the main adjustment block in the backups folder.
    EXPECT_EQ(QDir(backups()).entryList({"01010011-adjust-main-*.eeprom"}).size(), 1);

    // Cancel and an untouched OK write nothing and ask nothing.
    const int asked = int(recorder.messages.size());
    recorder.modalActions.push_back([](QDialog&) { return int(QDialog::Rejected); });
    p.btSetCntAdj->click();
    recorder.modalActions.push_back([](QDialog& d) {
        static_cast<TfrmSetupDacDlg&>(d).btnOk->click();
        return d.result();
    });
    p.btSetCntAdj->click();
    // asked counts the messages before the two clicks; neither click may add one.
    EXPECT_EQ(recorder.messages.size(), asked);
}

TEST_P(CalibrationTools, RegisterWriteThenRead) {
    TCalToolsPage& p = page();
    // The address text 40 reaches register 0x40, as the direct library read below shows; the value
    // read back is shown in upper case.
    p.txtEepromAddr->setText("40");
    p.txtEepromValue->setText("1234abcd");
    p.btnCalWrite->click();
    p.txtEepromValue->setText("0");
    p.btnCalRead->click();
    EXPECT_EQ(p.txtEepromValue->text(), "1234ABCD");
    EXPECT_EQ(daq() ? QlReadDword(0, 1, 0x40) : QlReadDwordEx(0, 1, 0x40), 0x1234ABCDu);
    // An address that is not a number is refused with a message instead of a read.
    p.txtEepromAddr->setText("4x");
    p.btnCalRead->click();
    EXPECT_EQ(recorder.messages.value(0), "'4x' is not a valid integer value");
}

TEST_P(CalibrationTools, ReadTestListsCalibrationAndIdentity) {
    TCalToolsPage& p = page();
    // In a group of all boards the group has more inputs than the board: the test still asks
    // the board for its own only.
    window->chkUseMasterSlave->setChecked(true);
    // setChecked does not emit clicked in Qt, so the click handler is called directly to build the
    // group.
    window->chkUseMasterSlaveClick();
    ASSERT_GT(window->GroupMaxChannelCountAI, 4);
    window->lstCardList->setCurrentRow(0);
    p.btnTestRead->click();
    const QStringList lines = memo2();
    ASSERT_GT(lines.size(), 12) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"Reading from EEPROM...", "", "[Calibration Data]"}));
    // The data-acquisition listing shows gain and offset per channel from the library; the other
    // shows per-mode sample-rate lines and each channel's gain as a float and as gain × 524288 in
    // hex, e.g. gain 1.0 gives 0x80000.
    if (daq()) {
        TQlChannelCalAdj adj{};
        ASSERT_TRUE(QlGetChannelCalAdj(0, 1, &adj));
        EXPECT_EQ(lines.mid(3, 4), (QStringList{"Adjestment range", "----------------",
                                                "CH#\tGain\tOffset", QString(24, '-')}));
        EXPECT_EQ(lines[8], QStringLiteral("CH1\t%1\t%2").arg(adj.Gain).arg(adj.Offset));
        EXPECT_TRUE(lines.contains("  FPGA Main Ver.: 0100 "));
    } else {
        dsa::TQlChannelCalDac cal{};
        ASSERT_TRUE(QlGetChannelCalDacDsa(0, 3, 9, &cal));
        EXPECT_EQ(lines[3], "BD[0], 40");
        EXPECT_EQ(lines[4], "[0/9] (DIF) SampleRate = 2 kHz");
        EXPECT_TRUE(lines.contains("[9/9] (SIG) SampleRate = 150 kHz"));
        EXPECT_TRUE(lines.contains(QString::asprintf(
            "CH3\tGain=%2.6f(0x%llX) \tOffset=%d(0x%X)", double(cal.Gain),
            (long long)(double(cal.Gain) * 524288), cal.Offset, uint32_t(cal.Offset))));
    }
    // Both programs print the serial as two groups of four digits.
    EXPECT_TRUE(lines.contains("Serial No.: 0101 0011"));
    EXPECT_EQ(lines.last(), "Reading OK.");
}

// The clear backs up the calibration-identity block before writing, then writes neutral values and
// serial 01010001; the read-back shows gain 1, offset 0 and the serial as 0101 0001.
TEST_P(CalibrationTools, ClearWritesNeutralValuesAndTheFixedSerial) {
    TCalToolsPage& p = page();
    confirm();
    p.btnTestWrite->click();
    QStringList lines = memo2();
    EXPECT_TRUE(lines.first().startsWith("Backup of the board in slot"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Writing to EEPROM..."));
    EXPECT_TRUE(lines.contains("Serial No.: 01010001")) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.last(), "Writing OK.");
    EXPECT_EQ(QDir(backups()).entryList({"01010011-calibration-identity-*.eeprom"}).size(), 1);

    p.btnTestRead->click();
    lines = memo2();
    EXPECT_TRUE(lines.contains(daq() ? "CH0\t1\t0" : "CH0\tGain=1.000000(0x80000) \tOffset=0(0x0)"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Serial No.: 0101 0001"));
}

TEST_P(CalibrationTools, ListingsOfAdjustmentAndSpec) {
    TCalToolsPage& p = page();
    // The start-up reads the block of the first board, which has the module; choosing boards
    // later reads nothing.
    const qsizetype readAtStart = memo1().filter("Read2").size();
    // The first board has the expansion module, so the start-up read begins at its first address
    // 0x80 with -35.
    EXPECT_EQ(memo1().first(), "Read2 - [00000080] : 0000ffdd - (-35)");
    page(1);
    page(0);
    // Choosing board 1 and then board 0 must not add Read2 lines to the memo.
    EXPECT_LE(memo1().filter("Read2").size(), readAtStart);

    p.btGetAdjProp->click();
    QStringList lines = memo1();
    const QStringList headings = lines.filter("Adjustable Channels");
    // The data-acquisition listing has only the expansion board's heading; the other lists the
    // main board's first.
    const QStringList expected =
        daq() ? QStringList{"Exp Board's Adjustable Channels"}
              : QStringList{"Main Board's Adjustable Channels", "Exp Board's Adjustable Channels"};
    EXPECT_EQ(headings, expected);
    EXPECT_EQ(lines.first(), QString(87, '#'));
    // Pin 9's entry shows the default levels in hex and decimal: 0x07d0 is 2000, 0x0320 is 800.
    const int pin9 = int(lines.lastIndexOf("[Index : 9]-----------------------------------------"));
    ASSERT_GT(pin9, 0);
    EXPECT_EQ(
        lines.mid(pin9 + 1, 4),
        (QStringList{"    - Support Adj:   1", "    - Support Ac/Dc: 1", "    - AC coupling :  0",
                     "    - TRG Val High : 0x07d0(2000), Low : 0x0320(800)"}));

    p.btGetSpecInfo->click();
    lines = memo1();
    EXPECT_EQ(lines[0], "---------- [Bd #0's SPEC INFO ] ---------------");
    EXPECT_EQ(lines[1], "Main Model No    [0x4190]");
    EXPECT_EQ(lines.contains("Max SampleRate   [100000]"), daq());
    EXPECT_TRUE(lines.contains("Main Sequence No [0x0011]"));
    // The data-acquisition spec has one more line, its Max SampleRate.
    EXPECT_EQ(lines.size(), daq() ? 16 : 15);

    if (daq()) {
        // AC coupling on the data-acquisition program logs two masks and leaves register 0x44 at
        // 15.
        p.chkAcCoupling->setChecked(true);
        p.btSetAcDc->click();
        EXPECT_EQ(memo1().mid(memo1().size() - 2),
                  (QStringList{"AC Coupling : [0][000000ff]", "AC Coupling : [1][0000ffff]"}));
        EXPECT_EQ(QlReadDword(0, 1, 0x44), 15u);
    } else {
        // Calibration modes: 9 is accepted, 10 is refused with a message, and text that is not a
        // number is accepted.
        const struct {
            const char* text;
            bool ok;
        } modes[] = {{"9", true}, {"10", false}, {"x", true}};
        for (const auto& m : modes) {
            recorder.messages.clear();
            p.edSetCalMode->setText(m.text);
            p.btSetCalMode->click();
            EXPECT_EQ(recorder.messages.isEmpty(), m.ok) << m.text;
        }
    }
}

QL_BOTH_PROGRAMS(CalibrationTools);

// Failed reads and writes are reported as failed, never logged with stale or unwritten words.
class CalibrationReadFaults : public CalibrationTools {
protected:
    // Every EEPROM read entry fails on board 0 with code 2561.
    CalibrationReadFaults()
        : CalibrationTools("[fault]\nentry = QlReadEepromForCntAdj\ncode = 2561\nboard = 0\n"
                           "[fault]\nentry = QlReadEepromEx\ncode = 2561\nboard = 0\n"
                           "[fault]\nentry = QlReadEeprom\ncode = 2561\nboard = 0\n") {}
};

// Each read path logs a single failure line and no words.
TEST_P(CalibrationReadFaults, AreLoggedAsFailed) {
    TCalToolsPage& p = page();
    p.btReadDacVal->click();
    QStringList lines = memo1();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("Read2 - Reading Failed: ")) << lines[0].toStdString();

    p.chkReadDirect->setChecked(true);
    p.btReadDacVal->click();
    lines = memo1();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Read - [00000800] : Reading Failed: "));

    // The write reads the block first to back it up; with that read failing it stops before any
    // question, so modalCount stays 0 and the queued answer is cleared.
    confirm();
    p.btWriteDacVal->click();
    EXPECT_EQ(recorder.errors.value(0),
              "Cannot read the cntadj-main block to back it up; nothing was written.");
    EXPECT_EQ(recorder.modalCount, 0) << "nothing was asked";
    recorder.modalActions.clear();

    p.btnTestRead->click();
    EXPECT_EQ(memo2(), (QStringList{"Reading from EEPROM...", "Reading Failed"}));
}

// Listing the boards writes one word of board 0 first, so the fourth word of the block is the
// fifth call.
class CalibrationWriteFaults : public CalibrationTools {
protected:
    // The three EEPROM write entries fail on board 0 with code 2561; QlWriteEepromEx lets four
    // calls through first.
    CalibrationWriteFaults()
        : CalibrationTools("[fault]\nentry = QlWriteEepromForCntAdj\ncode = 2561\nboard = 0\n"
                           "[fault]\nentry = QlWriteEepromEx\ncode = 2561\nboard = 0\nskip = 4\n"
                           "[fault]\nentry = QlWriteEeprom\ncode = 2561\nboard = 0\n") {}
};

// Each adjustment block's write reports one error naming it; then the identity write fails and
// leaves both the shown serial and the board's sequence number unchanged.
TEST_P(CalibrationWriteFaults, AreReportedAndLeaveTheIdentity) {
    TCalToolsPage& p = page();
    const char* const blocks[] = {"cntadj-main", "cntadj-exp"};
    for (const char* block : blocks) {
        p.chkSelExpCntAdj->setChecked(QString(block) == "cntadj-exp");
        recorder.errors.clear();
        confirm();
        p.btWriteDacVal->click();
        ASSERT_EQ(recorder.errors.size(), 1) << block;
        EXPECT_TRUE(
            recorder.errors[0].startsWith(QString("Writing the %1 block failed: ").arg(block)))
            << recorder.errors[0].toStdString();
        // The failing entry fails the write back too: the user is told where the backup is.
        EXPECT_TRUE(recorder.errors[0].contains("Writing back what was there failed too"));
    }

    recorder.errors.clear();
    confirm();
    p.btnTestWrite->click();
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_TRUE(recorder.errors[0].startsWith("Writing the calibration-identity block failed: "));
    EXPECT_FALSE(memo2().contains("Serial No.: 01010001"));
    TQlBoardIdInfo ids{};
    ASSERT_TRUE(QlGetBoardInfo(0, &ids));
    EXPECT_EQ(ids.MainBoard.SeqNo, 0x0011) << "the identity is not committed before the EEPROM";

    if (daq()) {
        // The AI DAC values reach the board, but their store fails: that is reported.
        recorder.errors.clear();
        recorder.modalActions.push_back([](QDialog& d) {
            auto& dialog = static_cast<TfrmSetupDacAIDlg&>(d);
            dialog.edDacRef->setText("99");
            emit dialog.edDacRef->textEdited("99");
            dialog.btnOk->click();
            return dialog.result();
        });
        confirm();
        p.btSetAIDac0816_5M->click();
        ASSERT_EQ(recorder.errors.size(), 1);
        EXPECT_TRUE(recorder.errors[0].startsWith("Writing the calibration block failed: "));
    }
}

QL_BOTH_PROGRAMS(CalibrationReadFaults);
QL_BOTH_PROGRAMS(CalibrationWriteFaults);
