#pragma once

// "Register Read / Write": one 32-bit register of a board's BAR0..BAR2, entered and shown in
// hexadecimal as a byte, word or double word. In the data-acquisition program the window can
// also watch the register: TRegCheckThread reads it over and over and logs every value that
// differs from the one typed in the data field, with a diagnostic register beside it.

#include "board/Program.h"
#include "platform/HandOver.h"
#include "registers/RegisterFormat.h"

#include <QDialog>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>

class QCloseEvent;
class QFile;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

// What a watch reads and compares, taken from the window once when it starts.
struct TRegWatchSetup {
    Program program = Program::Daq;
    uint32_t board = 0;
    uint32_t bar = 0;
    uint32_t address = 0;
    QString addressText; // as typed, for the log's header
    TRegDataType type = TRegDataType::Dword;
    uint32_t expected = 0;
};

// How a watch ended by itself; the window shows the message and returns to idle.
struct TRegWatchEnd {
    QString message;
    void merge(TRegWatchEnd&& later) { message = std::move(later.message); }
    std::size_t backlog() const { return 0; }
};

// The log line of one differing reading: the value as hex and decimal, and the diagnostic
// column (the register the diagnostic pointer points at, or the pointer itself and " <<").
QString RegWatchLine(const TRegWatchSetup& setup, uint32_t value);

class TRegCheckThread : public QThread {
public:
    // Takes over the log, already created with its header line.
    TRegCheckThread(TRegWatchSetup setup, std::unique_ptr<QFile> log, HandOver<TRegWatchEnd>& ended,
                    QObject* parent);
    ~TRegCheckThread() override;

    // Readings made so far.
    uint64_t Passes() const { return FPasses; }

protected:
    void run() override;

private:
    std::atomic<uint64_t> FPasses{0};
    const TRegWatchSetup FSetup;
    std::unique_ptr<QFile> FLog;
    HandOver<TRegWatchEnd>& FEnded;
};

class TfrmReadWriteReg : public QDialog {
    Q_OBJECT
public:
    TfrmReadWriteReg(Program program, QWidget* parent = nullptr);
    ~TfrmReadWriteReg() override;

    // The watch's log: "d:\log_1616_reg.txt" as this platform places it.
    static QString LogFileName();

    int32_t FCurrBoardNo = 0;
    int32_t FBarNo = 0;

    void btnReadClick();
    void btnWriteClick();
    void btnStartReadClick();
    void btnStopReadClick();
    void lstBarListClick();

    TRegDataType DataType() const;
    const TRegCheckThread* Watch() const { return FRegCheckThread; }

    QGroupBox* grpReadWrite;
    QLineEdit* txtAddr;
    QLineEdit* txtData;
    QPushButton* btnRead;
    QPushButton* btnWrite;
    QListWidget* lstBarList;
    QGroupBox* grpDataType;
    QRadioButton* rbByte;
    QRadioButton* rbWord;
    QRadioButton* rbDword;
    QPushButton* btnClose;
    QPushButton* btnStartRead;
    QPushButton* btnStopRead;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape is refused while watching, as "Close" is.
    void reject() override;

private:
    void StopWatch();
    void IdleButtons();
    void ApplyWatchEnd();

    const Program FProgram;
    TRegCheckThread* FRegCheckThread = nullptr;
    HandOver<TRegWatchEnd> FWatchEnd;
    QTimer* FWatchTimer;
};
