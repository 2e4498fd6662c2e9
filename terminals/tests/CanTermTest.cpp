// The CAN terminal on the substitute boards' CAN controllers (simulator/CanController.md).
// The buses run on a clock the test drives, so every frame's time stamp is known.

#include "board/ParamIds.h"
#include "simulator/core/SimHooks.h"
#include "terminals/fCanTerm.h"
#include "terminals/tests/CanBoards.h"
#include "tests/ToolWindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <vector>

namespace {

// A 3-byte standard frame is 71 bits: 142 µs at 500 kbit/s, 14.2 ticks of the 100 kHz clock.
constexpr uint32_t kFrame3At500k = 142;

// Polls the condition up to 2500 times, pumping the event queue and sleeping 2 ms between tries,
// which is about five seconds plus event time. It pumps events once more at the end and returns
// the condition's last value, so a condition met on the final pass still counts.
template <class Condition> bool waitFor(Condition done) {
    for (int i = 0; i < 2500 && !done(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    QCoreApplication::processEvents();
    return done();
}

// Finds the simulator's time hook beside the function that QlOpenCAN resolves to and moves the CAN
// buses' clock on by the given microseconds. Because this function returns void, a failed
// ASSERT_TRUE ends only this helper and records a failure; the calling test keeps running.
void advanceCan(uint32_t us) {
    const auto hook = sim::findSimHook<decltype(&QlSimAdvanceTime)>(
        reinterpret_cast<const void*>(QlOpenCAN.function), "QlSimAdvanceTime");
    ASSERT_TRUE(hook && hook(us));
}

// The frame is value-initialised first, so its flags and unused data bytes stay zero; the hex line
// in HexLinesShowTheRawWords shows those six zero bytes. DataLength is taken from the vector's
// size, and the callers here pass one to three bytes.
TQlBoardCanFrame frame(uint32_t bus, uint32_t id, std::vector<uint8_t> data,
                       bool extended = false) {
    TQlBoardCanFrame f{};
    f.CanNo = uint8_t(bus);
    f.ArbitrationId = id;
    f.IsExtended = extended;
    f.DataLength = uint8_t(data.size());
    std::copy(data.begin(), data.end(), f.Data);
    return f;
}

// An empty memo gives an empty list rather than one empty string, so a cleared memo counts as zero
// lines.
QStringList lines(const QPlainTextEdit* edit) {
    const QString text = edit->toPlainText();
    return text.isEmpty() ? QStringList{} : text.split(u'\n');
}

class CanTerm : public ToolWindowTest {
protected:
    explicit CanTerm(const std::string& config = kCanBoards) : ToolWindowTest(config) {}
    // QPointer turns null when a terminal has already been deleted, as the closed windows in
    // MaxFramesLimitsOnlyWhatIsShown are, so deleting through it then does nothing.
    ~CanTerm() override {
        for (const QPointer<TfrmCanTerm>& t : terminals)
            delete t.data();
    }

    // Opens a board's terminal as the main window does; it logs in the test's own folder.
    TfrmCanTerm* press(int board) {
        // The boards are listed only once; reloadBoards and forgetBoards handle later rounds.
        if (host.boards.empty()) listBoards();
        // Each test logs into its own folder, so logLines reads only the frames of this test.
        host.logFolder = folder.path();
        host.selectedBoard = board;
        auto* t = new TfrmCanTerm(host, host.boards[size_t(board)]);
        t->SetCurrBoardNo(board);
        t->show();
        terminals.emplace_back(t);
        return t;
    }

    // Sets a bus's rate as the user does: choose the bus, type the rate, press Enter.
    static void setRate(TfrmCanTerm& t, int bus, const QString& rate) {
        // The bus has to be selected before the rate is typed, because the rate applies to the
        // selected row of the channel list.
        t.lstChannelListCAN->setCurrentRow(bus);
        t.cmbBaudRateCAN->setEditText(rate);
        // keyClick only reaches the combo box when its window is active and the box has focus.
        // Enter is the only thing that sends the rate to the board (see
        // BitRateGoesToTheBoardOnEnterOnly).
        QApplication::setActiveWindow(&t);
        t.cmbBaudRateCAN->setFocus();
        QTest::keyClick(t.cmbBaudRateCAN, Qt::Key_Return);
    }

    // Both buses at the given rates with the 100 kHz time stamp, bus 1 enabled or not.
    void prepare(TfrmCanTerm& t, const QString& rate0, const QString& rate1, bool enable1 = true) {
        for (int bus = 0; bus < 2; ++bus) {
            setRate(t, bus, bus == 0 ? rate0 : rate1);
            // The 100 kHz stamp is clicked once per bus, right after that bus is selected. The
            // SCNT values and tick counts that the tests expect are in units of that clock.
            t.chkSync_100K->click();
            // Bus 0 is always enabled; only bus 1 can be left off.
            t.lstChannelListCAN->item(bus)->setCheckState(bus == 0 || enable1 ? Qt::Checked
                                                                              : Qt::Unchecked);
        }
    }

    // Starts the receiver and waits for its first poll.
    void startReading(TfrmCanTerm& t) {
        t.btnReadStart->click();
        // The error-count box stays empty until the receiver's first poll, so its text is the sign
        // that reading has begun.
        ASSERT_TRUE(waitFor([&] { return !t.edCanErrCnt[0]->text().isEmpty(); }));
    }

    QStringList logLines(const TfrmCanTerm& t) {
        QFile f(t.LogFileName());
        if (!f.open(QIODevice::ReadOnly)) return {};
        // The log is read as Latin-1 and split on CRLF. Dropping empty strings means a trailing
        // line end adds no line, and a missing file gives an empty list.
        QStringList out = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
        out.removeAll(QString());
        return out;
    }

    std::vector<QPointer<TfrmCanTerm>> terminals;
};

} // namespace

TEST_P(CanTerm, ReceivesOnTheOtherBusShowsAndLogsEachFrame) {
    TfrmCanTerm* t = press(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->windowTitle(), "CAN Terminal - #0");
    EXPECT_EQ(QFileInfo(t->LogFileName()).fileName(), "log_1616_can.txt");
    prepare(*t, "500000", "500000");
    EXPECT_EQ(t->lblSetBaudRate->text(), "500000 bps");
    t->chkUseHex->setChecked(false);
    startReading(*t);
    // Sent from bus 1 of board 0 and received on bus 0, which is why the lines read CAN=0 while
    // the sender's flags are shown in edCanIntf[1].
    const auto f = frame(1, 291, {1, 2, 3});
    // The three writes are queued back to back, so they go out one after another with no gap
    // between them.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(QlWriteCAN(0, &f, 1), 1);
    advanceCan(50000); // past the 40 ms poll
    ASSERT_TRUE(waitFor([&] { return lines(t->txtData).size() == 3; }));
    QStringList expected;
    // For frame k, SCNT is k*142/10 in integer arithmetic, which gives 14, 28 and 42, padded to
    // eight digits as in 00000014. DATA is the bytes 1, 2, 3 read as one number: 65536 + 512 + 3 =
    // 66051.
    for (uint32_t k = 1; k <= 3; ++k)
        expected << QStringLiteral("CAN=0 SID NOR ArbID=291 REC=0 DLEN=3 SCNT=%1 DATA=66051")
                        .arg(k * kFrame3At500k / 10, 8, 10, QLatin1Char('0'));
    EXPECT_EQ(lines(t->txtData), expected);
    EXPECT_EQ(t->edCanIntf[1]->text(), "1C") << "TX0IF..TX2IF on the sender";

    // Stopping appends "CAN Read Stopped!!" to the log, which is the fourth line.
    t->btnReadStopClick();
    const QStringList log = logLines(*t);
    ASSERT_EQ(log.size(), 4) << log.join(" | ").toStdString();
    uint32_t previous = 0;
    for (int k = 0; k < 3; ++k) {
        // Each frame's log line has exactly three tab-separated cells. The first cell equals the
        // previous line's second cell, starting from 0, and the second cell strictly grows, so the
        // lines form a rising chain.
        const QStringList cells = log[k].split(u'\t');
        ASSERT_EQ(cells.size(), 3) << "no going-back mark";
        EXPECT_EQ(cells[0].toUInt(), previous);
        EXPECT_GT(cells[1].toUInt(), previous);
        previous = cells[1].toUInt();
    }
    EXPECT_EQ(log[3], "CAN Read Stopped!!");
}

TEST_P(CanTerm, HexLinesShowTheRawWords) {
    TfrmCanTerm* t = press(0);
    prepare(*t, "1000000", "1000000");
    startReading(*t);
    const auto f = frame(1, 0x1ABCDE, {0xAA, 0xBB}, true);
    ASSERT_EQ(QlWriteCAN(0, &f, 1), 1);
    // 41 ms passes the receiver's 40 ms poll once.
    advanceCan(41000);
    ASSERT_TRUE(waitFor([&] { return !t->txtData->toPlainText().isEmpty(); }));
    // 67 + 16 bits at 1 Mbit/s: the frame ends at 83 µs, 8 ticks.
    EXPECT_EQ(t->txtData->toPlainText(), "401ABCDE 02000008 AA BB 00 00 00 00 00 00 ");
    t->btnReadStopClick();
}

// Nobody takes bus 0's frames while bus 1 is off: error-passive at 128, the three transmit
// buffers stay held and the fourth write fails.
TEST_P(CanTerm, UnansweredFramesShowAsARealBusShowsThem) {
    TfrmCanTerm* t = press(0);
    // Bus 1 is off, so nothing acknowledges bus 0's frames.
    prepare(*t, "500000", "500000", false);
    startReading(*t);
    t->PageControl->setCurrentIndex(1);
    // The write list entry goes to bus 0, the bus with no listener.
    t->cmbWriteCanNo->setCurrentIndex(0);
    t->txtWriteArbId->setText("5");
    t->txtWriteDataList->setPlainText("1\n2\n3\n4");
    t->btnWriteAdd->click();
    t->chkWriteContinue->setChecked(false);
    t->edWriteCount->setText("1");
    t->cmbWriteSampleRate->setEditText("1000");
    t->btnWriteStart->click();
    // A single pass at 1000 runs four writes; when the pass ends, Start comes back and Stop goes
    // grey.
    ASSERT_TRUE(waitFor([&] { return t->btnWriteStart->isEnabled(); })) << "one pass, then idle";
    EXPECT_FALSE(t->btnWriteStop->isEnabled());
    // Exactly one line: only the fourth of the four values fails to be written.
    EXPECT_EQ(lines(t->txtLog), QStringList{"Write error"});
    // 100 ms of bus time lets the held frames keep retrying until the error counter climbs to 128.
    advanceCan(100000);
    ASSERT_TRUE(waitFor([&] { return t->edCanErrCnt[0]->text() == "128"; }));
    EXPECT_EQ(t->edCanEflg[0]->text(), "15") << "TXEP, TXWAR, EWARN";
    // Bus 1 is disabled, so its counter never moves.
    EXPECT_EQ(t->edCanErrCnt[1]->text(), "0");
    t->btnReadStopClick();
    EXPECT_TRUE(t->txtData->toPlainText().endsWith("CAN Read Stopped!!"));
}

TEST_P(CanTerm, BusesAtDifferentRatesHearNothing) {
    TfrmCanTerm* t = press(0);
    // The sender on bus 1 runs at 250000 and the receiver on bus 0 at 500000.
    prepare(*t, "500000", "250000");
    startReading(*t);
    const auto f = frame(1, 7, {7});
    ASSERT_EQ(QlWriteCAN(0, &f, 1), 1);
    advanceCan(100000);
    ASSERT_TRUE(waitFor([&] { return t->edCanErrCnt[0]->text() == "128"; }))
        << "the receiver counts what it cannot decode";
    t->btnReadStopClick();
    // Neither the memo nor the log gets a frame line, only the stop line.
    EXPECT_EQ(lines(t->txtData), QStringList{"CAN Read Stopped!!"});
    EXPECT_EQ(logLines(*t), QStringList{"CAN Read Stopped!!"});
}

// The maximum limits what the memo shows; the log has every frame.
TEST_P(CanTerm, MaxFramesLimitsOnlyWhatIsShown) {
    // Each round opens a fresh terminal on reloaded boards, so the two settings cannot share
    // state.
    for (const bool maxOn : {true, false}) {
        SCOPED_TRACE(maxOn);
        TfrmCanTerm* t = press(0);
        prepare(*t, "1000000", "1000000");
        t->chkSetMaxFrames->setChecked(maxOn);
        t->chkUseHex->setChecked(false);
        startReading(*t);
        // The IDs run from 0x100 to 0x10B. Each frame is placed 100 µs after the previous one, so
        // all twelve are waiting at the same poll.
        for (uint8_t k = 0; k < 12; ++k) {
            const auto f = frame(1, 0x100 + k, {k});
            ASSERT_EQ(QlWriteCAN(0, &f, 1), 1);
            advanceCan(100); // one 55 µs frame at a time, all before the 40 ms poll
        }
        advanceCan(40000);
        ASSERT_TRUE(waitFor([&] { return !t->txtData->toPlainText().isEmpty(); }));
        const QStringList shown = lines(t->txtData);
        if (maxOn) {
            // With the limit on, the memo keeps the first five frames of the poll: IDs 256 to 260.
            ASSERT_EQ(shown.size(), 5);
            for (int k = 0; k < 5; ++k)
                EXPECT_TRUE(shown[k].contains(QStringLiteral("ArbID=%1 ").arg(0x100 + k)));
        } else {
            // With the limit off, only the last frame's line (ID 267) is left in the memo after
            // the poll.
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].contains(QStringLiteral("ArbID=%1 ").arg(0x100 + 11)));
        }
        t->btnReadStopClick();
        EXPECT_EQ(logLines(*t).size(), 13) << "12 frames and the stop line";
        // Closing the window and flushing deferred deletes removes it and nulls its QPointer.
        // Forgetting and reloading the boards then gives the next round freshly loaded boards.
        t->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        forgetBoards();
        reloadBoards();
    }
}

TEST_P(CanTerm, BitRateGoesToTheBoardOnEnterOnly) {
    TfrmCanTerm* t = press(0);
    t->lstChannelListCAN->setCurrentRow(0);
    // Typing without Enter changes only the edit text, so the board keeps rate 0.
    t->cmbBaudRateCAN->setEditText("2");
    t->cmbBaudRateCAN->setEditText("25");
    TQlBoardCanProp p{};
    ASSERT_TRUE(QlGetPropCAN(0, 0, &p));
    EXPECT_EQ(p.BaudRate, 0) << "typing sends nothing";
    struct Case {
        const char* typed;
        const char* label;
        int32_t onBoard;
    };
    const Case cases[] = {
        {"250000", "250000 bps", 250000}, {"33330", "33333 bps", 33333}, {"abc", "Error", 33333}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        setRate(*t, 0, c.typed);
        EXPECT_EQ(t->lblSetBaudRate->text(), c.label);
        ASSERT_TRUE(QlGetPropCAN(0, 0, &p));
        EXPECT_EQ(p.BaudRate, c.onBoard);
        EXPECT_TRUE(t->btnReadStart->isEnabled()) << "Enter sets the rate and starts nothing";
    }
    // A rate of 5000 is refused through the error recorder with exactly this one message.
    setRate(*t, 0, "5000");
    EXPECT_EQ(recorder.errors, QStringList{"Invalid parameter Value"});
}

// What a write list entry refuses, with the reason, adding nothing.
TEST_P(CanTerm, WriteListRefusesWhatAFrameCannotCarry) {
    TfrmCanTerm* t = press(0);
    t->PageControl->setCurrentIndex(1);
    // Entries go to bus 1, so aWriteCanArr[0] must stay empty.
    t->cmbWriteCanNo->setCurrentIndex(1);
    struct Case {
        const char* id;
        bool extended;
        int type;
        const char* values;
        const char* message; // empty: added
    };
    // 22 values, one more than the 21 the list allows.
    QString many;
    for (int i = 0; i < 22; ++i)
        many += QStringLiteral("%1\n").arg(i);
    // The std::string keeps tooMany's characters alive for as long as the cases array points at
    // them.
    const std::string tooMany = many.toStdString();
    // 2048 is one more than 7FF, 0x20000000 is one more than 1FFFFFFF, and 4294967296 is one more
    // than the largest 32-bit unsigned value.
    const Case cases[] = {
        {"16", false, 0, "1\n255", ""},
        {"0x10", false, 0, "2", ""},
        {"0X10", false, 0, "2", "Already exists Arb.ID"},
        {"20", false, 0, "300", "300 is out of range for Byte (0 to 255)"},
        {"21", false, 1, "-1", "-1 is out of range for Word (0 to 65535)"},
        {"2048", false, 0, "1", "Arb. ID is invalid: a standard ID has 11 bits (at most 7FF)"},
        {"0x20000000", true, 0, "1",
         "Arb. ID is invalid: an extended ID has 29 bits (at most 1FFFFFFF)"},
        {"x1", false, 0, "1", "Arb. ID is invalid"},
        {"22", false, 0, tooMany.c_str(), "The list holds at most 21 values"},
        {"23", false, 5, "4294967296", "'4294967296' is not a valid integer value"},
        {"0x1FFFFFFF", true, 7, "1.5\n-2", ""},
    };
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        recorder.messages.clear();
        t->txtWriteArbId->setText(c.id);
        t->chkWriteUseExtId->setChecked(c.extended);
        t->cmbWriteDataType->setCurrentIndex(c.type);
        t->txtWriteDataList->setPlainText(c.values);
        t->btnWriteAdd->click();
        // An empty message means the case is expected to be added, with no message shown.
        if (*c.message) {
            EXPECT_EQ(recorder.messages, QStringList{c.message});
        } else {
            EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
            ++added;
        }
        // The row count is checked after every case, so a refused entry is caught if it adds a
        // row.
        EXPECT_EQ(t->lsvWriteArbList->topLevelItemCount(), added);
    }
    EXPECT_EQ(t->aWriteCanArr[1].size(), size_t(added));
    EXPECT_TRUE(t->aWriteCanArr[0].empty());
    // Selecting a row shows the entry as it was parsed.
    t->lsvWriteArbList->setCurrentItem(t->lsvWriteArbList->topLevelItem(2));
    // The third added row is the 0x1FFFFFFF entry; the window shows it in decimal.
    EXPECT_EQ(t->txtWriteArbId->text(), "536870911");
    // The decimal point follows the current locale, so the expected text is built with it rather
    // than with a literal dot.
    EXPECT_EQ(t->txtWriteDataList->toPlainText(),
              QStringLiteral("1") + QLocale().decimalPoint() + QStringLiteral("5\n-2"));
    EXPECT_EQ(t->txtWriteDataLen->text(), "8");
}

class CanTermReadFaults : public CanTerm {
protected:
    // The fault entry makes QlReadCANRawFrame fail with code 2306 on every call; the test expects
    // the window to report this as "Fifo Full".
    CanTermReadFaults()
        : CanTerm(std::string(kCanBoards) + "[fault]\nentry = QlReadCANRawFrame\ncode = 2306\n") {}
};

// A read that keeps failing: the message, and the thread neither spins nor floods the log.
TEST_P(CanTermReadFaults, FifoFullIsReportedWithoutSpinning) {
    TfrmCanTerm* t = press(0);
    prepare(*t, "1000000", "1000000");
    // Start is clicked directly rather than through startReading, and the test waits for the first
    // log message instead of the first poll.
    t->btnReadStart->click();
    ASSERT_TRUE(waitFor([&] { return !t->txtLog->toPlainText().isEmpty(); }));
    if (daq()) {
        // It keeps polling, each time after a longer pause.
        ASSERT_TRUE(waitFor([&] { return lines(t->txtLog).size() >= 3; }));
        // At least three but fewer than ten reports within the wait: the growing pause between
        // polls keeps the log from flooding.
        EXPECT_LT(lines(t->txtLog).size(), 10);
    } else {
        // It stops reading; Stop is still the user's.
        ASSERT_TRUE(waitFor([&] { return t->ReadThread()->isFinished(); }));
        EXPECT_TRUE(t->btnReadStop->isEnabled());
    }
    t->btnReadStopClick();
    // Every memo line is the same fault message, and the log holds those lines plus the stop line.
    for (const QString& line : lines(t->txtLog))
        EXPECT_EQ(line, "Fifo Full");
    EXPECT_EQ(logLines(*t).size(), lines(t->txtLog).size() + 1);
}

QL_BOTH_PROGRAMS(CanTerm);
QL_BOTH_PROGRAMS(CanTermReadFaults);
