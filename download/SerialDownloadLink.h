#pragma once

// The line the serial downloader talks over: a serial port of the PC, or a board's RS-485
// port through the board library. Both tell of arriving bytes and of a drained output queue
// by signals, so the downloader never waits in a loop.

#include "board/LibraryHandles.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <cstdint>

class QTimer;

class SerialDownloadLink : public QObject {
    Q_OBJECT
public:
    // The rates by index: 9600, 19200, 38400, 57600, 115200 baud.
    static int32_t baudRate(int rate);

    using QObject::QObject;
    // Opens the line at a rate index; false when it cannot be opened.
    virtual bool open(int rate) = 0;
    virtual void close() = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // Bytes still waiting to go out.
    virtual qint64 bytesToWrite() const = 0;
    virtual QByteArray readAll() = 0;

signals:
    void readyRead();
    void drained();
};

// A serial port of the PC: 8 data bits, no parity, one stop bit, no flow control, DTR and
// RTS held inactive.
class PcSerialLink final : public SerialDownloadLink {
    Q_OBJECT
public:
    PcSerialLink(const QString& portName, QObject* parent);
    bool open(int rate) override;
    void close() override;
    void write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override;
    QByteArray readAll() override;

private:
    QSerialPort FPort;
};

// A board's RS-485 port. The library has no signals: a timer polls the receive buffer and
// feeds the transmit buffer from the link's own queue as the port takes bytes.
class BoardRs485Link final : public SerialDownloadLink {
    Q_OBJECT
public:
    BoardRs485Link(int32_t board, QObject* parent);
    ~BoardRs485Link() override;
    bool open(int rate) override;
    void close() override;
    void write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override { return FPending.size(); }
    QByteArray readAll() override;

    static constexpr int kPollMs = 2;

private:
    void Poll();

    int32_t FBoard;
    Rs485PortHandle FPort;
    QByteArray FPending, FReceived;
    QTimer* FPoll;
};
