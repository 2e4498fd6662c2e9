/*
 * Gives the downloader one interface over two lines. PcSerialLink forwards QSerialPort's signals
 * and emits drained when a write leaves nothing queued. BoardRs485Link has no signals from the
 * library, so it keeps its own output queue FPending and input buffer FReceived. Its timer calls
 * Poll every kPollMs, which moves bytes both ways and emits drained and readyRead itself. Both
 * open methods close the line first, so calling open again reopens it at another rate.
 */
#include "download/SerialDownloadLink.h"

#include "board/BoardLibrary.h"

#include <QTimer>

#include <algorithm>
#include <array>

namespace {
constexpr std::array<int32_t, 5> kBaudRates{9600, 19200, 38400, 57600, 115200};
// What the poll offers the board's transmit buffer in one write; a refused chunk waits.
constexpr qsizetype kChunk = 64;
constexpr uint32_t kReadBytes = 4096;
} // namespace

int32_t SerialDownloadLink::baudRate(int rate) {
    // Out-of-range indices are clamped: -1 gives 9600 and 7 gives 115200.
    return kBaudRates[size_t(std::clamp(rate, 0, int(kBaudRates.size()) - 1))];
}

PcSerialLink::PcSerialLink(const QString& portName, QObject* parent) : SerialDownloadLink(parent) {
    FPort.setPortName(portName);
    connect(&FPort, &QSerialPort::readyRead, this, &SerialDownloadLink::readyRead);
    // drained fires only when a write leaves the whole queue empty, not after each chunk that goes
    // out.
    connect(&FPort, &QSerialPort::bytesWritten, this, [this] {
        if (FPort.bytesToWrite() == 0) emit drained();
    });
}

bool PcSerialLink::open(int rate) {
    // Closing first lets the same call serve both to open the line and to change its rate.
    FPort.close();
    FPort.setBaudRate(baudRate(rate));
    FPort.setDataBits(QSerialPort::Data8);
    FPort.setParity(QSerialPort::NoParity);
    FPort.setStopBits(QSerialPort::OneStop);
    FPort.setFlowControl(QSerialPort::NoFlowControl);
    if (!FPort.open(QIODevice::ReadWrite)) return false;
    // Lines without modem signals (a pseudo-terminal) refuse these; the device needs neither.
    FPort.setDataTerminalReady(false);
    FPort.setRequestToSend(false);
    // Drops the error that a refused DTR or RTS change leaves on the port.
    FPort.clearError();
    return true;
}

void PcSerialLink::close() {
    FPort.close();
}

void PcSerialLink::write(const QByteArray& bytes) {
    FPort.write(bytes);
}

qint64 PcSerialLink::bytesToWrite() const {
    return FPort.bytesToWrite();
}

QByteArray PcSerialLink::readAll() {
    return FPort.readAll();
}

BoardRs485Link::BoardRs485Link(int32_t board, QObject* parent)
    : SerialDownloadLink(parent), FBoard(board), FPoll(new QTimer(this)) {
    FPoll->setInterval(kPollMs);
    connect(FPoll, &QTimer::timeout, this, &BoardRs485Link::Poll);
}

BoardRs485Link::~BoardRs485Link() {
    close();
}

bool BoardRs485Link::open(int rate) {
    close();
    const auto board = uint32_t(FBoard);
    if (!QlOpenRS485(board)) return false;
    // The handle moves into FPort only when every step below succeeds; on an early return it is
    // left to its own destructor.
    Rs485PortHandle port(board);
    // The rate changes; the port's route stays as the terminal left it.
    dsa::TQlBoardRs485Prop prop{};
    if (!QlGetPropRS485Dsa(board, &prop)) return false;
    prop.BaudRate = rate;
    if (!QlSetPropRS485Dsa(board, prop)) return false;
    FPort = std::move(port);
    // Polling runs only while the port is open; close stops it.
    FPoll->start();
    return true;
}

void BoardRs485Link::close() {
    FPoll->stop();
    // Queued output and unread input are discarded, so anything not yet sent or taken is lost.
    FPending.clear();
    FReceived.clear();
    FPort.reset();
}

void BoardRs485Link::write(const QByteArray& bytes) {
    // Only queues the bytes; nothing goes out before the next Poll.
    FPending += bytes;
}

QByteArray BoardRs485Link::readAll() {
    // Hands over everything received and leaves the buffer empty.
    return std::exchange(FReceived, QByteArray());
}

void BoardRs485Link::Poll() {
    const auto board = uint32_t(FBoard);
    // Taken before the loop so that drained fires only on a poll that started with bytes and
    // emptied them, never on idle polls.
    const bool had = !FPending.isEmpty();
    while (!FPending.isEmpty()) {
        // Sent in chunks of at most kChunk: 150 bytes go as 64, 64 and 22. A refused write leaves
        // its chunk at the front of the queue for the next poll.
        const qsizetype n = std::min(kChunk, FPending.size());
        if (!QlWriteRS485(board, reinterpret_cast<const uint8_t*>(FPending.constData()),
                          uint32_t(n)))
            break;
        FPending.remove(0, n);
    }
    if (had && FPending.isEmpty()) emit drained();
    QByteArray buffer(kReadBytes, '\0');
    // Up to kReadBytes per poll; a count of zero or less adds nothing and emits no signal.
    const int32_t count = QlReadRS485(board, reinterpret_cast<uint8_t*>(buffer.data()), kReadBytes);
    if (count > 0) {
        FReceived += buffer.left(count);
        emit readyRead();
    }
}
