/*
 * Reads and writes one register of a chosen BAR, shown in hex at the selected width, and lets a
 * background thread watch it. btnStartReadClick copies the window's choices into a TRegWatchSetup,
 * creates the log with its header, starts TRegCheckThread and starts a 15 ms timer. The thread
 * reads until it is interrupted, appending a RegWatchLine for each reading that differs from the
 * expected value. It posts a TRegWatchEnd into the shared HandOver if a read or a log write fails.
 * ApplyWatchEnd, run by the timer, takes that end, stops the thread, restores the buttons and
 * shows the message.
 */
#include "registers/fRegRW.h"

#include "board/BoardError.h"
#include "board/Registers.h"
#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"
#include "registers/RegisterForm.h"

#include <QCloseEvent>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Uses the board's recorded failure text for this board when there is one, else the given
// fallback.
[[noreturn]] void raiseFailure(Program program, uint32_t board, const char* fallback) {
    const auto failure = LastCallFailure(program, int32_t(board));
    throw BoardError(failure ? failure->text : fallback);
}

} // namespace

QString RegWatchLine(const TRegWatchSetup& s, uint32_t value) {
    const uint32_t shown = MaskToType(value, s.type);
    const uint32_t pointer =
        RegisterValue(s.program, s.board, DiagRegister::Bar, DiagRegister::Pointer);
    // A pointer inside DiagRegister::First..Last shows the register it points at; any other
    // pointer is shown itself, marked " <<".
    const QString diagnostic =
        pointer >= DiagRegister::First && pointer <= DiagRegister::Last
            ? IntToHex(RegisterValue(s.program, s.board, DiagRegister::Bar, pointer), 8)
            : IntToHex(pointer, 8) + QStringLiteral(" <<");
    // Tab-separated columns: the masked value formatted for the type, the same masked value in
    // decimal, then the diagnostic column.
    return QStringLiteral("%1\t%2\t%3\n")
        .arg(FormatRegister(shown, s.type))
        .arg(shown)
        .arg(diagnostic);
}

TRegCheckThread::TRegCheckThread(TRegWatchSetup setup, std::unique_ptr<QFile> log,
                                 HandOver<TRegWatchEnd>& ended, QObject* parent)
    : QThread(parent), FSetup(std::move(setup)), FLog(std::move(log)), FEnded(ended) {}

// Deleting the thread object blocks until run returns, and so until the log is closed.
TRegCheckThread::~TRegCheckThread() {
    requestInterruption();
    wait();
}

void TRegCheckThread::run() {
    // The expected value is masked once, so only the bits of the chosen width are compared.
    const uint32_t expected = MaskToType(FSetup.expected, FSetup.type);
    while (!isInterruptionRequested()) {
        const TRegisterRead read =
            ReadRegister(FSetup.program, FSetup.board, FSetup.bar, FSetup.address);
        if (read.error) {
            // An address the board refuses would otherwise log a line every pass.
            FEnded.post(TRegWatchEnd{QString::fromStdString(*read.error)});
            break;
        }
        // The && means only differing readings are written; a negative write result ends the watch
        // with a message.
        if (MaskToType(read.value, FSetup.type) != expected &&
            FLog->write(RegWatchLine(FSetup, read.value).toLatin1()) < 0) {
            FEnded.post(TRegWatchEnd{QStringLiteral("Log file write error")});
            break;
        }
        // Counts every successful reading, matching or not; atomic so Passes can be read from the
        // window's thread.
        ++FPasses;
        msleep(1);
    }
    // Reached after interruption and after either error, so the log is closed on every exit.
    FLog->close();
}

TfrmReadWriteReg::TfrmReadWriteReg(Program program, QWidget* parent)
    : QDialog(parent), FProgram(program) {
    setObjectName(QStringLiteral("frmReadWriteReg"));
    setWindowTitle(QStringLiteral("Register Read / Write"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // Closing destroys the window, and its destructor stops any running watch.
    setAttribute(Qt::WA_DeleteOnClose);

    const TReadWriteGroup rw = MakeReadWriteGroup();
    grpReadWrite = rw.box;
    txtAddr = rw.txtAddr;
    txtData = rw.txtData;
    btnRead = rw.btnRead;
    btnWrite = rw.btnWrite;
    btnRead->setDefault(true);
    lstBarList = named<QListWidget>("lstBarList");
    lstBarList->addItems({QStringLiteral("BAR0"), QStringLiteral("BAR1"), QStringLiteral("BAR2")});
    // Width fits the text "BAR0" plus 40 pixels; height shows exactly the three rows.
    lstBarList->setFixedWidth(lstBarList->fontMetrics().horizontalAdvance(QStringLiteral("BAR0")) +
                              40);
    lstBarList->setFixedHeight(lstBarList->sizeHintForRow(0) * 3 + 2 * lstBarList->frameWidth());
    auto* readWrite = new QHBoxLayout(grpReadWrite);
    readWrite->addLayout(rw.fields, 1);
    readWrite->addWidget(lstBarList, 0, Qt::AlignTop);

    const TDataTypeGroup types = MakeDataTypeGroup(TRegDataType::Dword);
    grpDataType = types.box;
    rbByte = types.rbByte;
    rbWord = types.rbWord;
    rbDword = types.rbDword;

    btnClose = named<QPushButton>("btnClose", QStringLiteral("Close"));
    btnStartRead = named<QPushButton>("btnStartRead", QStringLiteral("Run Auto Read "));
    btnStopRead = named<QPushButton>("btnStopRead", QStringLiteral("Stop Auto Read "));
    btnStopRead->setEnabled(false);
    // The dynamic-signal program offers no watch.
    btnStartRead->setVisible(!isDsa(program));
    btnStopRead->setVisible(!isDsa(program));

    auto* side = new QVBoxLayout;
    side->addWidget(grpDataType);
    side->addStretch(1);
    side->addWidget(btnClose);
    auto* top = new QHBoxLayout;
    top->addWidget(grpReadWrite, 1);
    top->addLayout(side);
    auto* watch = new QHBoxLayout;
    watch->addWidget(btnStartRead);
    watch->addWidget(btnStopRead);
    watch->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(watch);

    onSignal(this, btnRead, &QPushButton::clicked, [this] { btnReadClick(); });
    onSignal(this, btnWrite, &QPushButton::clicked, [this] { btnWriteClick(); });
    onSignal(this, btnStartRead, &QPushButton::clicked, [this] { btnStartReadClick(); });
    onSignal(this, btnStopRead, &QPushButton::clicked, [this] { btnStopReadClick(); });
    onSignal(this, btnClose, &QPushButton::clicked, [this] { close(); });
    onSignal(this, lstBarList, &QListWidget::currentRowChanged, [this] { lstBarListClick(); });

    // The timer carries the thread's posted end over to the window's thread, where widgets may be
    // touched.
    FWatchTimer = new QTimer(this);
    FWatchTimer->setInterval(15);
    onSignal(this, FWatchTimer, &QTimer::timeout, [this] { ApplyWatchEnd(); });

    // Creation.
    FBarNo = 0;
    // The signal is already connected, so this row change runs lstBarListClick and makes BAR1 the
    // starting BAR in FBarNo.
    lstBarList->setCurrentRow(1);
    setWindowKeys(this);
}

TfrmReadWriteReg::~TfrmReadWriteReg() {
    StopWatch();
}

QString TfrmReadWriteReg::LogFileName() {
    return localPath(QStringLiteral("d:\\log_1616_reg.txt"));
}

TRegDataType TfrmReadWriteReg::DataType() const {
    return TDataTypeGroup{grpDataType, rbByte, rbWord, rbDword}.selected();
}

void TfrmReadWriteReg::lstBarListClick() {
    FBarNo = lstBarList->currentRow();
}

void TfrmReadWriteReg::btnReadClick() {
    const uint32_t address = HexEntry(txtAddr);
    const uint32_t board = uint32_t(FCurrBoardNo);
    const TRegisterRead read = ReadRegister(FProgram, board, uint32_t(FBarNo), address);
    if (read.error) throw BoardError(*read.error);
    txtData->setText(FormatRegister(read.value, DataType()));
}

void TfrmReadWriteReg::btnWriteClick() {
    const uint32_t address = HexEntry(txtAddr);
    // The entered data is masked to the chosen width before it is written.
    const uint32_t value = MaskToType(HexEntry(txtData), DataType());
    const uint32_t board = uint32_t(FCurrBoardNo);
    if (!WriteRegister(FProgram, board, uint32_t(FBarNo), address, value))
        raiseFailure(FProgram, board, "The register was not written");
}

void TfrmReadWriteReg::btnStartReadClick() {
    // The buttons switch first; if parsing the fields throws, IdleButtons restores them before the
    // exception goes on.
    btnStartRead->setEnabled(false);
    btnClose->setEnabled(false);
    btnStopRead->setEnabled(true);
    // Any previous thread is ended before FWatchEnd is reused by the new one.
    StopWatch();
    TRegWatchSetup setup;
    try {
        setup = TRegWatchSetup{FProgram,          uint32_t(FCurrBoardNo), uint32_t(FBarNo),
                               HexEntry(txtAddr), txtAddr->text(),        DataType(),
                               HexEntry(txtData)};
    } catch (...) {
        IdleButtons();
        throw;
    }
    auto log = std::make_unique<QFile>(LogFileName());
    // Truncate starts each watch with a fresh log whose header names the address as typed;
    // Unbuffered sends each line to the file as it is written.
    if (!log->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        log->write(QStringLiteral("[HEX]\t[%1]\t\n").arg(setup.addressText).toLatin1()) < 0) {
        IdleButtons();
        dialogs().showMessage(this, QStringLiteral("Log file create error"));
        return;
    }
    // Drops any end left from an earlier watch, so the timer does not act on it.
    FWatchEnd.take();
    // The thread holds FWatchEnd by reference; StopWatch in the destructor ends the thread before
    // the window's members go.
    FRegCheckThread = new TRegCheckThread(std::move(setup), std::move(log), FWatchEnd, this);
    FRegCheckThread->start();
    FWatchTimer->start();
}

void TfrmReadWriteReg::btnStopReadClick() {
    StopWatch();
    IdleButtons();
}

void TfrmReadWriteReg::StopWatch() {
    FWatchTimer->stop();
    // Deleting nullptr does nothing, so this is harmless when no watch runs.
    delete std::exchange(FRegCheckThread, nullptr); // ends and waits for it
}

void TfrmReadWriteReg::IdleButtons() {
    btnStartRead->setEnabled(true);
    btnClose->setEnabled(true);
    btnStopRead->setEnabled(false);
}

void TfrmReadWriteReg::ApplyWatchEnd() {
    const auto ended = FWatchEnd.take();
    // Nothing posted yet, so the timer keeps polling.
    if (!ended) return;
    // The thread has left its loop; waiting for it here is short.
    StopWatch();
    IdleButtons();
    dialogs().showMessage(this, ended->message);
}

void TfrmReadWriteReg::closeEvent(QCloseEvent* event) {
    // Close is disabled exactly while a watch runs, so the window cannot close then.
    if (!btnClose->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmReadWriteReg::reject() {
    if (btnClose->isEnabled()) QDialog::reject();
}
