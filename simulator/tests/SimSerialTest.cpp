/*
 * Checks the simulated RS-485 and UART ports through the library's serial entries: a responder
 * that answers whole lines, transmit buffering at the line rate, rate and sub-board settings,
 * closed and missing ports, a line with no device, and a port forwarded to a pseudo-terminal. The
 * clock is paced manually, so serial time moves only when a test calls advanceSerialTime. ask()
 * bundles a write, that advance and a drain of everything received. Each fixture hands its board
 * text to SimLibraryTest, and the no-device variant rewrites that text in its constructor.
 */
#include "simulator/tests/SimTestSupport.h"
#include "tests/SerialTime.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>

#include <numeric>
#include <string>
#include <vector>

namespace {

// Board 0 can route its RS-485 port to the sub-board (model bit 0x2000); board 1 cannot and
// has a UART; board 2 has neither port.
const char* const kSerialBoards = R"(
[clock]
pacing = manual
[board]
model = 0x3120
board_type = 0x0301
seq_no = 0x0007
sub_board_type = 0x0302
sub_seq_no = 0x0009
rs485 = 1
[board]
model = 0x1120
board_type = 0x0301
seq_no = 0x0008
rs485 = 1
uart = 1
[board]
model = 0x1120
seq_no = 0x0009
)";

class SimSerial : public SimLibraryTest {
protected:
    SimSerial() : SimLibraryTest(kSerialBoards) {}

    static bool write(uint32_t board, const std::string& text) {
        return QlWriteRS485(board, reinterpret_cast<const uint8_t*>(text.data()),
                            uint32_t(text.size()));
    }
    // Reads in chunks of up to 300 bytes until a read returns 0 or a negative error, so a closed
    // port gives an empty string instead of failing here.
    static std::string readAll(uint32_t board, bool uart = false) {
        std::string text;
        uint8_t buffer[300];
        for (;;) {
            const int32_t n = uart ? QlReadUart(board, buffer, sizeof buffer)
                                   : QlReadRS485(board, buffer, sizeof buffer);
            if (n <= 0) return text;
            text.append(reinterpret_cast<const char*>(buffer), size_t(n));
        }
    }
    // Sends a line and gives what came back within `ms`.
    static std::string ask(uint32_t board, const std::string& line, uint32_t ms = 300) {
        // These are EXPECT and not ASSERT because a fatal gtest assertion cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(write(board, line));
        EXPECT_TRUE(advanceSerialTime(ms));
        return readAll(board);
    }
    bool setRs485(uint32_t board, int32_t rate, bool sub) {
        // The data-acquisition property holds only the sub-board flag, so `rate` is ignored there.
        // The dynamic-signal one takes rate, route and a zeroed rest.
        return daq() ? QlSetPropRS485Daq(board, daq::TQlBoardRs485Prop{sub})
                     : QlSetPropRS485Dsa(board, dsa::TQlBoardRs485Prop{rate, sub, {}});
    }
};

// Casting each char to uint8_t counts a byte such as 0xFF as 255, not as a negative value.
uint32_t byteSum(const std::string& s) {
    return std::accumulate(s.begin(), s.end(), 0u,
                           [](uint32_t sum, char c) { return sum + uint8_t(c); });
}

} // namespace

TEST_P(SimSerial, ResponderAnswersWholeLinesAndCountsWhatItReceives) {
    ASSERT_TRUE(QlOpenRS485(0));
    const std::string data = "abc\r\n";
    struct Step {
        std::string sent, answer;
    };
    // The responder answers only at a line end, so *IDN? alone gets nothing until the lone \r
    // arrives, and its reply carries board_type and seq_no as 03010007. CLR resets the count, and
    // the unknown line abc\r\n still adds its 5 bytes. The first SUM? does not change the count,
    // so both queries report 5 and the byte sum. A bare \n also ends a line.
    const Step dialogue[] = {
        {"*IDN?", ""}, // no line end yet
        {"\r", "QLSIM,RS485,03010007,1.0\r\n"},
        {"ECHO twenty characters\r", "twenty characters\r\n"},
        {"CLR\r\n", "OK\r\n"},
        {data, "ERR\r\n"},
        {"SUM?\r\n", "5," + std::to_string(byteSum(data)) + "\r\n"},
        {"SUM?\n", "5," + std::to_string(byteSum(data)) + "\r\n"},
        {"STREAM 3\r", "DATA,1\r\nDATA,2\r\nDATA,3\r\n"},
        {"STREAM x\r", "ERR\r\n"},
        {"\r", ""},
    };
    for (const Step& step : dialogue)
        EXPECT_EQ(ask(0, step.sent), step.answer) << step.sent;
}

TEST_P(SimSerial, TransmitBufferDrainsAtTheRateAndRefusesWhatDoesNotFit) {
    ASSERT_TRUE(QlOpenRS485(1));
    ASSERT_EQ(ask(1, "CLR\r"), "OK\r\n");
    const std::string block(1024, 'x');
    // 1024 bytes fill board 1's transmit buffer, so one more byte is refused with FifoFull.
    ASSERT_TRUE(write(1, block));
    EXPECT_FALSE(write(1, "y"));
    EXPECT_EQ(lastError(), QlError::FifoFull);
    // 100 ms at 9600 baud take 95 bytes of 1042 us each off the line.
    ASSERT_TRUE(advanceSerialTime(100));
    // After 100 ms only 95 bytes have room, since 100000 / 1042 is 95.97. The 96-byte write is
    // refused whole, and the 95-byte one fits and fills the buffer again.
    EXPECT_FALSE(write(1, std::string(96, 'z'))) << "nothing of a refused write goes out";
    EXPECT_TRUE(write(1, std::string(95, 'z')));
    EXPECT_FALSE(write(1, "y"));
    // The 1119 queued bytes take about 1166 ms at 1042 us each, so 2000 ms drain them all.
    ASSERT_TRUE(advanceSerialTime(2000));
    // The \r sent here ends one line of 1024 x and 95 z, which the responder does not know.
    EXPECT_EQ(ask(1, "\r"), "ERR\r\n");
    // SUM? counts 1024 + 95 + 1 = 1120 bytes since CLR, and the refused writes add nothing.
    EXPECT_EQ(ask(1, "SUM?\r"),
              "1120," + std::to_string(byteSum(block) + 95 * 'z' + '\r') + "\r\n");
}

TEST_P(SimSerial, RateMismatchGarblesBothWays) {
    if (daq()) GTEST_SKIP() << "the data-acquisition port runs at 9600 only";
    ASSERT_TRUE(QlOpenRS485(0));
    // Rates 4 and 1 differ from the responder's, so the reply is garbled and holds no QLSIM. Rate
    // 0 matches it again.
    for (int32_t rate : {4, 1}) {
        ASSERT_TRUE(setRs485(0, rate, false));
        const std::string answer = ask(0, "*IDN?\r");
        EXPECT_EQ(answer.find("QLSIM"), std::string::npos) << rate;
    }
    ASSERT_TRUE(setRs485(0, 0, false));
    EXPECT_EQ(ask(0, "*IDN?\r"), "QLSIM,RS485,03010007,1.0\r\n");

    // Rate 5 is refused, and the stored rate stays at the 0 set before.
    EXPECT_FALSE(setRs485(0, 5, false));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    dsa::TQlBoardRs485Prop prop{};
    ASSERT_TRUE(QlGetPropRS485Dsa(0, &prop));
    EXPECT_EQ(prop.BaudRate, 0);
}

TEST_P(SimSerial, SubBoardRouteOnlyOnModelsWithIt) {
    ASSERT_TRUE(QlOpenRS485(0));
    // Board 0's model 0x3120 has bit 0x2000, so the route is taken and the sub-board answers with
    // its sub_board_type and sub_seq_no, 03020009.
    ASSERT_TRUE(setRs485(0, 0, true));
    EXPECT_EQ(ask(0, "*IDN?\r"), "QLSIM,RS485-SUB,03020009,1.0\r\n");
    ASSERT_TRUE(setRs485(0, 0, false));
    EXPECT_EQ(ask(0, "*IDN?\r"), "QLSIM,RS485,03010007,1.0\r\n");

    // Board 1's model 0x1120 lacks bit 0x2000, so the sub-board route is refused.
    EXPECT_FALSE(setRs485(1, 0, true));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
}

TEST_P(SimSerial, ClosedAndMissingPortsRefuse) {
    uint8_t buffer[16];
    // Before QlOpenRS485 a write fails with NotStarted and a read returns -1.
    EXPECT_FALSE(write(0, "*IDN?\r"));
    EXPECT_EQ(lastError(), QlError::NotStarted);
    EXPECT_EQ(QlReadRS485(0, buffer, sizeof buffer), -1);

    // Closing drops what arrived and what waited to go out.
    ASSERT_TRUE(QlOpenRS485(0));
    ASSERT_TRUE(write(0, "*IDN?\r"));
    ASSERT_TRUE(advanceSerialTime(300));
    ASSERT_TRUE(QlCloseRS485(0));
    ASSERT_TRUE(QlOpenRS485(0));
    // The answer to *IDN? had arrived before the close, yet the reopened port reads 0 bytes.
    EXPECT_EQ(QlReadRS485(0, buffer, sizeof buffer), 0);

    // Board 2 has neither port in the configuration, so opening it fails.
    EXPECT_FALSE(QlOpenRS485(2));
    EXPECT_EQ(lastError(), QlError::NotSupported);
}

TEST_P(SimSerial, UartIsALoopback) {
    if (daq()) GTEST_SKIP() << "only the dynamic-signal library has a UART";
    ASSERT_TRUE(QlOpenUart(1));
    // With the property set to 4, the loopback hands back every written byte, 0x01 and 0xFF
    // included, within 5 ms of serial time.
    ASSERT_TRUE(QlSetPropUart(1, dsa::TQlBoardUartProp{4}));
    const std::string text = "any bytes \x01\xFF";
    ASSERT_TRUE(
        QlWriteUart(1, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())));
    ASSERT_TRUE(advanceSerialTime(5));
    EXPECT_EQ(readAll(1, true), text);

    // Board 0 has an RS-485 port but no uart entry, so opening its UART is refused.
    EXPECT_FALSE(QlOpenUart(0));
    EXPECT_EQ(lastError(), QlError::NotSupported);
}

QL_BOTH_PROGRAMS(SimSerial);

namespace {

// Nothing on board 0's RS-485 line; its sub-board still answers.
class SimSerialNoDevice : public SimSerial {
protected:
    SimSerialNoDevice() {
        std::string boards = kSerialBoards;
        // find returns the first "rs485 = 1", which is board 0's, and the 9 characters replaced
        // are exactly that text. Board 1 keeps its device.
        boards.replace(boards.find("rs485 = 1"), 9, "rs485 = 1\nrs485_device = none");
        sim_.writeConfig(boards);
    }
};

} // namespace

TEST_P(SimSerialNoDevice, AnUnpluggedLineTakesBytesAndNeverAnswers) {
    ASSERT_TRUE(QlOpenRS485(0));
    EXPECT_EQ(ask(0, "*IDN?\r"), "");
    // Even 2000 ms bring no echo, while the sub-board route of the same board still answers.
    EXPECT_EQ(ask(0, "ECHO x\r", 2000), "");
    ASSERT_TRUE(setRs485(0, 0, true));
    EXPECT_EQ(ask(0, "*IDN?\r"), "QLSIM,RS485-SUB,03020009,1.0\r\n");
}

QL_BOTH_PROGRAMS(SimSerialNoDevice);

namespace {

class SimSerialPty : public SimLibraryTest {
protected:
    SimSerialPty()
        : SimLibraryTest("[clock]\npacing = manual\n[board]\nmodel = 0x1120\nboard_type = "
                         "0x0301\nseq_no = 0x0021\nrs485 = 1\nrs485_device = pty\n") {}
};

} // namespace

TEST_P(SimSerialPty, TheForwardedPortIsAWireToAPseudoTerminal) {
    // The file is named after board_type and seq_no, 03010021, and its first line is the
    // pseudo-terminal's path.
    std::ifstream pathFile(sim_.stateFolder() / "RS485-03010021.pty");
    std::string path;
    ASSERT_TRUE(std::getline(pathFile, path));
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal. O_NONBLOCK
    // keeps reads in the poll loop from blocking.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(QlOpenRS485(0));

    const std::string out = "to the terminal";
    ASSERT_TRUE(
        QlWriteRS485(0, reinterpret_cast<const uint8_t*>(out.data()), uint32_t(out.size())));
    ASSERT_TRUE(advanceSerialTime(100));
    uint8_t buffer[16];
    EXPECT_EQ(QlReadRS485(0, buffer, sizeof buffer), 0); // lets the port play up to now
    // The terminal's side gets what the kernel passes on; poll waits for it.
    std::string got;
    // Each poll waits up to 5000 ms. The loop ends once all of `out` has arrived, or when a poll
    // times out or fails.
    for (pollfd p{fd, POLLIN, 0}; got.size() < out.size() && ::poll(&p, 1, 5000) > 0;) {
        char chunk[64];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) got.append(chunk, size_t(n));
    }
    EXPECT_EQ(got, out);

    const std::string in = "typed";
    ASSERT_EQ(::write(fd, in.data(), in.size()), ssize_t(in.size()));
    std::string received;
    // Takes up to 1000 steps of 10 ms serial time, and each step reads whatever the port has taken
    // in.
    for (int step = 0; step < 1000 && received.size() < in.size(); ++step) {
        ASSERT_TRUE(advanceSerialTime(10));
        const int32_t n = QlReadRS485(0, buffer, sizeof buffer);
        if (n > 0) received.append(reinterpret_cast<char*>(buffer), size_t(n));
        if (received.empty()) ::usleep(1000); // the kernel's turn to pass the bytes on
    }
    EXPECT_EQ(received, in);
    ::close(fd);
}

QL_BOTH_PROGRAMS(SimSerialPty);
