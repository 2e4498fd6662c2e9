// "RS485 Terminal" against the substitute's responder and loopback (simulator/SerialDevices.md),
// with the serial lines' time moved on by the test: what comes back depends only on it.

#include "terminals/fRs485Term.h"
#include "terminals/tests/SerialBoards.h"
#include "tests/SerialTime.h"
#include "tests/ToolWindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <numeric>

namespace {

// The responder's *IDN? answer on board 0's RS-485 port; board 1 answers with a different third
// field, as shown in UartEchoesAndOnlyTheChosenPortStaysOpen.
const QString kIdentity = QStringLiteral("QLSIM,RS485,03010007,1.0");

class Rs485Term : public ToolWindowTest {
protected:
    explicit Rs485Term(const std::string& config = kSerialBoards) : ToolWindowTest(config) {}

    // Opens the terminal on board 0 as the main window does.
    TfrmRs485Term& openTerminal() {
        // The boards are listed anew on every call. Assigning the unique_ptr deletes any earlier
        // terminal before the new one is filled with the board count and pointed at board 0.
        listBoards();
        terminal = std::make_unique<TfrmRs485Term>(host);
        terminal->FillBoardList(int(host.boards.size()));
        terminal->SetCurrBoardNo(0);
        terminal->show();
        return *terminal;
    }

    // Sends a line, lets the wait pass on the line and in the window, and gives what the
    // receive box gained.
    QString send(TfrmRs485Term& term, const QString& command, bool cr = true) {
        // The reply is whatever text follows the old contents, so this relies on the receive box
        // only growing during a send.
        const QString before = term.txtData->toPlainText();
        term.txtCommand->setText(command);
        term.chkCR->setChecked(cr);
        term.btnSend->click();
        // If no wait started, the window sent nothing, as with blank or over-long lines, and the
        // result is an empty string.
        if (!term.TimerWait->isActive()) return {};
        EXPECT_FALSE(term.btnSend->isEnabled()) << "no second send during the wait";
        // The serial lines are moved on by exactly the wait interval. The timer's handler is then
        // called directly, so the reply never depends on real time passing.
        EXPECT_TRUE(advanceSerialTime(uint32_t(term.TimerWait->interval())));
        term.TimerWaitTimer();
        return term.txtData->toPlainText().mid(before.size());
    }

    static void choose(QComboBox* list, int index) {
        // setCurrentIndex does not emit activated, which Qt sends only for the user's choice, so
        // it is emitted by hand to run the window's handler.
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    static QByteArray logBytes() {
        QFile log(QStringLiteral("rs485.log"));
        // The log sits in the working directory; a missing file gives an empty array.
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    std::unique_ptr<TfrmRs485Term> terminal;
};

uint32_t byteSum(const QByteArray& bytes) {
    // Each char is taken as an unsigned byte so values above 0x7F add rather than subtract,
    // matching the device's SUM? reply.
    return std::accumulate(bytes.begin(), bytes.end(), 0u,
                           [](uint32_t sum, char c) { return sum + uint8_t(c); });
}

} // namespace

TEST_P(Rs485Term, WholeLinesAreAnsweredAfterTheWait) {
    TfrmRs485Term& term = openTerminal();
    EXPECT_EQ(term.TimerWait->interval(), 0) << "not started yet";
    EXPECT_EQ(send(term, QStringLiteral("*IDN?")), kIdentity + "\n");
    // The interval is set only once a send starts the wait: 100 ms in the data-acquisition program
    // and 300 ms in the other.
    EXPECT_EQ(term.TimerWait->interval(), daq() ? 100 : 300);
    // Longer than the 15 characters a fixed buffer once kept, so its CR would be lost.
    const QString echo = QStringLiteral("ECHO 0123456789ABCDE");
    ASSERT_EQ(echo.size(), 20);
    // The device echoes what follows "ECHO ", all 15 characters, which ends the reply's line.
    EXPECT_EQ(send(term, echo), QStringLiteral("0123456789ABCDE\n"));
    EXPECT_EQ(send(term, QStringLiteral("   ")), QString()) << "blanks send nothing";
    EXPECT_EQ(send(term, QStringLiteral("*IDN?"), false), QString()) << "no line end, no answer";

    // A 300-character line is refused with one "too long" error, nothing is sent, and Send stays
    // enabled.
    EXPECT_EQ(send(term, QString(300, QLatin1Char('x'))), QString());
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_TRUE(recorder.errors.front().contains(QStringLiteral("too long")));
    EXPECT_TRUE(term.btnSend->isEnabled());
}

TEST_P(Rs485Term, WaitTimeIsClampedAndRunsOnATimer) {
    if (daq()) GTEST_SKIP() << "the data-acquisition terminal waits a fixed 100 ms";
    TfrmRs485Term& term = openTerminal();
    term.txtCommand->setText(QStringLiteral("*IDN?"));
    const struct {
        const char* typed;
        int waited;
    } cases[] = {{"250", 250}, {"-5", 0}, {"999999", TfrmRs485Term::kMaxWaitMs}, {"abc", 300}};
    for (const auto& c : cases) {
        term.edWaitTime->setText(QString::fromLatin1(c.typed));
        term.txtData->clear();
        term.btnSend->click();
        EXPECT_EQ(term.TimerWait->interval(), c.waited) << c.typed;
        // 300 ms of line time covers the reply in every case, so each case checks only the
        // interval that was chosen.
        ASSERT_TRUE(advanceSerialTime(300));
        term.TimerWaitTimer();
        EXPECT_EQ(term.txtData->toPlainText(), kIdentity + "\n") << c.typed;
    }
}

TEST_P(Rs485Term, ARateOtherThanTheDevicesGarblesAndTheRouteSurvivesARateChange) {
    if (daq()) GTEST_SKIP() << "the data-acquisition port has no rate choice";
    TfrmRs485Term& term = openTerminal();
    // Entry 4 is a rate other than the device's, so the reply arrives garbled; entry 0 matches it.
    choose(term.cmbBaudRate, 4);
    EXPECT_FALSE(send(term, QStringLiteral("*IDN?")).contains(QStringLiteral("QLSIM")));
    choose(term.cmbBaudRate, 0);
    EXPECT_EQ(send(term, QStringLiteral("*IDN?")), kIdentity + "\n");

    // Routing to the sub-board sets SelSubBoard on the board. The rate change that follows must
    // not reset it, and the reply then comes from the sub-board's identity.
    ASSERT_TRUE(term.chkSelSubBoard->isEnabled());
    term.chkSelSubBoard->click();
    choose(term.cmbBaudRate, 0);
    dsa::TQlBoardRs485Prop prop{};
    ASSERT_TRUE(QlGetPropRS485Dsa(0, &prop));
    EXPECT_EQ(prop.SelSubBoard, 1) << "a rate change keeps the route";
    EXPECT_EQ(send(term, QStringLiteral("*IDN?")),
              QStringLiteral("QLSIM,RS485-SUB,03020009,1.0\n"));
}

TEST_P(Rs485Term, EventModeHoldsBackUntilRefreshAndLogsEveryByte) {
    if (daq()) GTEST_SKIP() << "the data-acquisition terminal has no Refresh";
    TfrmRs485Term& term = openTerminal();
    term.chkUseEvent->setChecked(true);
    EXPECT_TRUE(term.TimerRead->isActive());
    EXPECT_TRUE(term.btnRefresh->isEnabled());
    term.txtCommand->setText(QStringLiteral("STREAM 20"));
    term.btnSend->click();
    EXPECT_FALSE(term.TimerWait->isActive()) << "the timer receives in event mode";
    // 20 lines of up to 9 bytes at 9600 baud are well within a second.
    ASSERT_TRUE(advanceSerialTime(1000));
    term.TimerReadTimer();
    EXPECT_EQ(term.txtData->toPlainText(), QString());

    QByteArray expected;
    QStringList lines;
    // The log gets the raw bytes with CR LF, while the box shows each line with a plain line feed.
    for (int k = 1; k <= 20; ++k) {
        expected += "DATA," + QByteArray::number(k) + "\r\n";
        lines << QStringLiteral("DATA,%1").arg(k);
    }
    term.btnRefresh->click();
    EXPECT_EQ(term.txtData->toPlainText(), lines.join('\n') + "\n");
    EXPECT_EQ(logBytes(), expected);
    // Refresh hands over the held bytes once, so a second Refresh shows nothing.
    term.btnRefresh->click();
    EXPECT_EQ(term.txtData->toPlainText(), QString()) << "the held bytes went with the first";

    // Leaving event mode stops the read timer and disables Refresh.
    term.chkUseEvent->setChecked(false);
    EXPECT_FALSE(term.TimerRead->isActive());
    EXPECT_FALSE(term.btnRefresh->isEnabled());
}

TEST_P(Rs485Term, EventModeShowsWhatArrivesWithDisplayOn) {
    TfrmRs485Term& term = openTerminal();
    term.chkDisplayData->setChecked(true);
    term.chkUseEvent->setChecked(true);
    term.txtCommand->setText(QStringLiteral("STREAM 3"));
    term.btnSend->click();
    ASSERT_TRUE(advanceSerialTime(1000));
    term.TimerReadTimer();
    EXPECT_EQ(term.txtData->toPlainText(), QStringLiteral("DATA,1\nDATA,2\nDATA,3\n"));
    EXPECT_EQ(logBytes(), QByteArray("DATA,1\r\nDATA,2\r\nDATA,3\r\n"));
}

TEST_P(Rs485Term, FileSendRetriesRefusedBytesFromATimerAndGivesUp) {
    if (daq()) GTEST_SKIP() << "the data-acquisition terminal has no File Send";
    TfrmRs485Term& term = openTerminal();
    // CLR resets the device's count before the file is sent.
    ASSERT_EQ(send(term, QStringLiteral("CLR")), QStringLiteral("OK\n"));
    // 30 lines of 100 bytes: each is answered "ERR", and every byte counts.
    QByteArray content;
    // 3000 bytes with a line feed every 100th: 30 lines of 99 letters.
    for (int i = 0; i < 3000; ++i)
        content += i % 100 == 99 ? '\n' : char('A' + i % 26);
    QFile file(QDir(folder.path()).filePath(QStringLiteral("send.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    // The file name is queued in the recorder before the click that starts File Send.
    recorder.fileNames.push_back(file.fileName());
    term.btnFileSend->click();
    EXPECT_EQ(term.btnFileSend->text(), QStringLiteral("Stop"));
    // More than the transmit buffer holds: the port refuses bytes until it has drained.
    for (int tick = 0; tick < 1000 && term.TimerFileSend->isActive(); ++tick) {
        ASSERT_TRUE(advanceSerialTime(20));
        term.TimerFileSendTimer();
    }
    EXPECT_FALSE(term.TimerFileSend->isActive());
    EXPECT_EQ(term.btnFileSend->text(), QStringLiteral("File Send"));
    // Two more seconds let the device finish the last lines before SUM? is asked.
    ASSERT_TRUE(advanceSerialTime(2000));
    // Thirty ERR replies, one per line, then the byte count and the sum of the whole file.
    EXPECT_EQ(send(term, QStringLiteral("SUM?")),
              QStringLiteral("ERR\n").repeated(30) +
                  QStringLiteral("3000,%1\n").arg(byteSum(content)));

    // A port that takes nothing: the sender stops after its timeout, not never.
    recorder.fileNames.push_back(file.fileName());
    // Serial time is not moved on here, so the port drains nothing and takes no byte.
    // kFileSendTimeoutTicks + 1 handler calls must then stop the timer and report the failure.
    term.btnFileSend->click();
    for (int tick = 0; tick <= TfrmRs485Term::kFileSendTimeoutTicks; ++tick)
        term.TimerFileSendTimer();
    EXPECT_FALSE(term.TimerFileSend->isActive());
    ASSERT_FALSE(recorder.errors.isEmpty());
    EXPECT_TRUE(recorder.errors.back().startsWith(QStringLiteral("File Send stopped")));
}

TEST_P(Rs485Term, UartEchoesAndOnlyTheChosenPortStaysOpen) {
    if (daq()) GTEST_SKIP() << "only the dynamic-signal terminal has the UART";
    TfrmRs485Term& term = openTerminal();
    ASSERT_EQ(term.cmbPortType->count(), 2);
    // Entry 1 is the UART; choosing it greys the sub-board route and closes the RS-485 port, so
    // reading it gives -1.
    choose(term.cmbPortType, 1);
    EXPECT_FALSE(term.chkSelSubBoard->isEnabled());
    EXPECT_EQ(send(term, QStringLiteral("hello")), QStringLiteral("hello\n"));
    uint8_t buffer[8];
    EXPECT_EQ(QlReadRS485(0, buffer, sizeof buffer), -1) << "the RS-485 port was closed";

    // A board without UART offers RS485 only; the board left has its port closed.
    choose(term.cmbCommList, 1);
    EXPECT_EQ(term.cmbPortType->count(), 1);
    EXPECT_EQ(term.cmbPortType->currentText(), QStringLiteral("RS485"));
    EXPECT_EQ(QlReadUart(0, buffer, sizeof buffer), -1);
    EXPECT_EQ(send(term, QStringLiteral("*IDN?")), QStringLiteral("QLSIM,RS485,03010008,1.0\n"));
    choose(term.cmbCommList, 0);
    EXPECT_EQ(term.cmbPortType->count(), 2);
    EXPECT_EQ(QlReadRS485(1, buffer, sizeof buffer), -1);

    // Closing the window closes whichever port is open.
    term.close();
    EXPECT_EQ(QlReadRS485(0, buffer, sizeof buffer), -1) << "closing closes the port";
}

// Enter in the command box sends the line once: a stream asked for once arrives once, also
// with the timer receiving.
TEST_P(Rs485Term, EnterInTheCommandBoxSendsOnce) {
    TfrmRs485Term& term = openTerminal();
    term.chkDisplayData->setChecked(true);
    term.chkUseEvent->setChecked(true);
    term.txtCommand->setText(QStringLiteral("STREAM 3"));
    QApplication::setActiveWindow(&term);
    term.txtCommand->setFocus();
    // The key click needs the window active and the box focused. Exactly three lines prove the
    // stream was asked for once, since a second send would stream three more.
    QTest::keyClick(term.txtCommand, Qt::Key_Return);
    ASSERT_TRUE(advanceSerialTime(1000));
    term.TimerReadTimer();
    EXPECT_EQ(term.txtData->toPlainText(), QStringLiteral("DATA,1\nDATA,2\nDATA,3\n"));
}

// Switching to a board whose port does not open says so and leaves no terminal in which
// every send fails.
TEST_P(Rs485Term, ABoardWhosePortDoesNotOpenDisablesTheTerminal) {
    TfrmRs485Term& term = openTerminal();
    ASSERT_TRUE(term.grpTerm->isEnabled());
    ASSERT_TRUE(recorder.errors.isEmpty());
    // Board 2's port does not open: the terminal group is greyed and exactly one error is
    // reported.
    choose(term.cmbCommList, 2);
    EXPECT_FALSE(term.grpTerm->isEnabled());
    EXPECT_EQ(recorder.errors.size(), 1);
}

QL_BOTH_PROGRAMS(Rs485Term);

namespace {

class Rs485TermOpenFails : public Rs485Term {
protected:
    // The injected fault makes QlOpenRS485 fail with code 0x102, so opening on board 0 already
    // fails and the test expects "Cannot open Board".
    Rs485TermOpenFails()
        : Rs485Term(std::string(kSerialBoards) + "[fault]\nentry = QlOpenRS485\ncode = 0x102\n") {}
};

} // namespace

TEST_P(Rs485TermOpenFails, TheTerminalIsDisabledAndTheFailureReported) {
    TfrmRs485Term& term = openTerminal();
    EXPECT_FALSE(term.grpTerm->isEnabled());
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_EQ(recorder.errors.front().toStdString(), "Cannot open Board");
}

QL_BOTH_PROGRAMS(Rs485TermOpenFails);
