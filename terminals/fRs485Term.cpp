/*
 * A terminal window for a board's serial port: RS-485 in both programs, and also UART in the
 * dynamic-signal program, one port open at a time. Before the first show, FillBoardList and
 * SetCurrBoardNo fill the board choice and record the board. The first show (FormActivate) opens
 * the port and writes its properties; later choices of board, port type, rate or sub-board route
 * reopen the port or rewrite its records. Send writes a line, and the answer is read either once
 * when TimerWait fires or repeatedly by TimerRead while "Use Event" is on. Every received byte
 * goes to the log file, and then either into the receive box or into FMem until Refresh shows it.
 * File Send feeds a file to the port a byte at a time on TimerFileSend.
 */
#include "terminals/fRs485Term.h"

#include "acquisition/ToolHost.h"
#include "board/BoardLibrary.h"
#include "board/ModelBits.h"
#include "platform/Convert.h"
#include "platform/Paths.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// cmbPortTypeChange and FormActivate switch the title between this caption and the one below.
const QString kCaption = QStringLiteral("RS485 Terminal");
const QString kNoRs485Caption = QStringLiteral("RS485 Terminal : Cannot support RS485 port");
// Used when the wait box does not hold a number.
constexpr int kDefaultWaitMs = 300;
// The data-acquisition program has no wait box and always waits this long.
constexpr int kDaqWaitMs = 100;
// The size of one read per poll: a dynamic-signal tick may repeat it, while a data-acquisition
// tick reads 255 bytes once.
constexpr int kTickBytes = 1024;
constexpr int kTickBytesDaq = 255;

// Received text as the receive box shows it: each CR LF, CR or LF ends a line.
QString displayText(const QByteArray& bytes) {
    // Latin-1 maps each byte to exactly one character, so no received byte is lost or merged.
    QString text = QString::fromLatin1(bytes);
    // CR LF must become LF before lone CRs are replaced; otherwise it would end two lines.
    // Example: "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

TfrmRs485Term::TfrmRs485Term(ToolHost& host, QWidget* parent)
    : QDialog(parent), FHost(host), FProgram(host.program()) {
    setObjectName(QStringLiteral("frmRs485Term"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);

    grpTerm = named<QGroupBox>("grpTerm", QStringLiteral("Test Termial"));
    cmbCommList = named<QComboBox>("cmbCommList");
    cmbCommList->setMinimumContentsLength(3);
    txtCommand = named<QLineEdit>("txtCommand");
    chkCR = named<QCheckBox>("chkCR", QStringLiteral("CR"));
    chkCR->setChecked(true);
    chkLF = named<QCheckBox>("chkLF", QStringLiteral("LF"));
    chkSelSubBoard = named<QCheckBox>("chkSelSubBoard", QStringLiteral("Select SubBoard"));
    chkSelSubBoard->setEnabled(false);
    btnSend = named<QPushButton>("btnSend", QStringLiteral("Send"));
    btnSend->setDefault(true);
    txtData = named<QPlainTextEdit>("txtData");
    txtData->setReadOnly(true);
    // This caps the lines the box keeps; AppendText counts the lines the cap pushes out.
    txtData->setMaximumBlockCount(isDsa() ? kMaxLinesDsa : kMaxLinesDaq);
    txtData->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblDropped = named<QLabel>("lblDropped");
    lblDropped->hide();
    chkUseEvent = named<QCheckBox>("chkUseEvent", QStringLiteral("Use Event "));
    chkDisplayData = named<QCheckBox>("chkDisplayData", QStringLiteral("Display Data"));
    btnClose = named<QPushButton>("btnClose", QStringLiteral("&Close"));

    auto* grid = new QGridLayout(grpTerm);
    auto* top = new QHBoxLayout;
    grid->addWidget(new QLabel(QStringLiteral("Board Sel.")), 0, 0);
    top->addWidget(cmbCommList);
    // The port type, baud rate, file send, wait time and refresh controls exist only in the
    // dynamic-signal program. In the data-acquisition program their pointers stay null, and the
    // code tests them or isDsa() before any use.
    if (isDsa()) {
        cmbPortType = named<QComboBox>("cmbPortType");
        cmbPortType->addItems({QStringLiteral("RS485"), QStringLiteral("UART")});
        cmbBaudRate = named<QComboBox>("cmbBaudRate");
        cmbBaudRate->addItems({QStringLiteral("9600"), QStringLiteral("19200"),
                               QStringLiteral("38400"), QStringLiteral("57600"),
                               QStringLiteral("115200")});
        btnFileSend = named<QPushButton>("btnFileSend", QStringLiteral("File Send"));
        edWaitTime = named<QLineEdit>("edWaitTime", QString::number(kDefaultWaitMs));
        edWaitTime->setMaximumWidth(60);
        btnRefresh = named<QPushButton>("btnRefresh", QStringLiteral("Refresh"));
        btnRefresh->setEnabled(false);
        top->addSpacing(12);
        top->addWidget(new QLabel(QStringLiteral("Port Type Sel.")));
        top->addWidget(cmbPortType);
        top->addSpacing(12);
        top->addWidget(new QLabel(QStringLiteral("BaudRate:")));
        top->addWidget(cmbBaudRate);
        top->addStretch(1);
        grid->addWidget(btnFileSend, 0, 2);
    } else {
        top->addStretch(1);
    }
    grid->addLayout(top, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Command:")), 1, 0);
    grid->addWidget(txtCommand, 1, 1);
    grid->addWidget(btnSend, 1, 2);
    auto* options = new QHBoxLayout;
    options->addWidget(chkCR);
    options->addWidget(chkLF);
    if (edWaitTime) {
        options->addSpacing(12);
        options->addWidget(new QLabel(QStringLiteral("Wailt Time:  ")));
        options->addWidget(edWaitTime);
        options->addWidget(new QLabel(QStringLiteral("ms ")));
    }
    options->addSpacing(12);
    options->addWidget(chkSelSubBoard);
    options->addStretch(1);
    grid->addLayout(options, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Recive:")), 3, 0, Qt::AlignTop);
    grid->addWidget(txtData, 3, 1, 1, 2);
    grid->addWidget(lblDropped, 4, 1, 1, 2);
    auto* receiving = new QHBoxLayout;
    receiving->addWidget(chkUseEvent);
    if (btnRefresh) receiving->addWidget(btnRefresh);
    receiving->addWidget(chkDisplayData);
    receiving->addStretch(1);
    grid->addLayout(receiving, 5, 1, 1, 2);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpTerm, 1);
    layout->addLayout(closeRow);
    resize(isDsa() ? 720 : 560, 420);

    // TimerRead polls every 100 ms, TimerWait fires once after a send, and TimerFileSend ticks
    // every 10 ms.
    TimerRead = named<QTimer>("TimerRead", this);
    TimerRead->setInterval(100);
    TimerWait = named<QTimer>("TimerWait", this);
    TimerWait->setSingleShot(true);
    TimerFileSend = named<QTimer>("TimerFileSend", this);
    TimerFileSend->setInterval(10);

    onSignal(this, cmbCommList, &QComboBox::activated, [this] { cmbCommListChange(); });
    if (isDsa()) {
        onSignal(this, cmbPortType, &QComboBox::activated, [this] { cmbPortTypeChange(); });
        onSignal(this, cmbBaudRate, &QComboBox::activated, [this] { cmbBaudRateChange(); });
        onSignal(this, btnFileSend, &QPushButton::clicked, [this] { btnFileSendClick(); });
        onSignal(this, btnRefresh, &QPushButton::clicked, [this] { btnRefreshClick(); });
        onSignal(this, chkDisplayData, &QCheckBox::clicked, [this] { chkDisplayDataClick(); });
        onSignal(this, TimerFileSend, &QTimer::timeout, [this] { TimerFileSendTimer(); });
    }
    onSignal(this, chkSelSubBoard, &QCheckBox::clicked, [this] { chkSelSubBoardClick(); });
    onSignal(this, btnSend, &QPushButton::clicked, [this] { btnSendClick(); });
    // Enter in the command box sends as well.
    onSignal(this, txtCommand, &QLineEdit::returnPressed, [this] { btnSendClick(); });
    onSignal(this, chkUseEvent, &QCheckBox::toggled, [this] { chkUseEventClick(); });
    onSignal(this, TimerRead, &QTimer::timeout, [this] { TimerReadTimer(); });
    onSignal(this, TimerWait, &QTimer::timeout, [this] { TimerWaitTimer(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    // The receive log starts empty with every window; without it the terminal still works.
    FFile.setFileName(localPath(QStringLiteral("c:\\rs485.log")));
    // Truncate empties the log for each new window. A failed open is reported only at the first
    // show.
    FFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    setWindowKeys(this);
}

TfrmRs485Term::~TfrmRs485Term() {
    // Stops all three timers so that none fires into a window being destroyed.
    TimerRead->stop();
    TimerWait->stop();
    TimerFileSend->stop();
}

QString TfrmRs485Term::LogName() const {
    return FFile.fileName();
}

void TfrmRs485Term::FillBoardList(int count) {
    // Signals are blocked so that filling the list never runs the board-change handler.
    const QSignalBlocker block(cmbCommList);
    cmbCommList->clear();
    for (int i = 0; i < count; ++i)
        cmbCommList->addItem(QString::number(i));
}

void TfrmRs485Term::SetCurrBoardNo(int32_t value) {
    {
        const QSignalBlocker block(cmbCommList);
        cmbCommList->setCurrentIndex(value);
    }
    // Before the first activation only the number is kept. If the list did not take `value`, the
    // last entry is used. Example: with 3 boards and value 5 the board becomes 2; with an empty
    // list it becomes -1, for which Spec finds no board.
    if (FFirst) {
        FCurrBoardNo = cmbCommList->currentIndex() == value ? value : cmbCommList->count() - 1;
        return;
    }
    // cmbCommListChange returns at once when the board is unchanged or no entry is selected.
    cmbCommListChange();
}

const TSpecInfo* TfrmRs485Term::Spec() const {
    const std::vector<TBoardInfo*> boards = FHost.BoardObjects();
    // An out-of-range number or an empty slot gives null, and callers then skip the port setup.
    if (FCurrBoardNo < 0 || size_t(FCurrBoardNo) >= boards.size() || !boards[FCurrBoardNo])
        return nullptr;
    return &boards[size_t(FCurrBoardNo)]->SpecInfo;
}

bool TfrmRs485Term::SubBoardAllowed() const {
    const TSpecInfo* spec = Spec();
    return spec && (spec->ModelNo & ModelBit::SubBoard) != 0;
}

TfrmRs485Term::Port TfrmRs485Term::SelectedPort() const {
    // Entry 0 is RS485 and entry 1 is UART. Without the list, as in the data-acquisition program,
    // this is always RS-485.
    return cmbPortType && cmbPortType->currentIndex() > 0 ? Port::Uart : Port::Rs485;
}

void TfrmRs485Term::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    runGuarded(this, [this] { FormActivate(); });
}

void TfrmRs485Term::FormActivate() {
    // FFirst is cleared before anything else, so later shows skip this setup even when this one
    // returns early.
    if (!FFirst) return;
    FFirst = false;
    if (!FFile.isOpen())
        dialogs().showError(
            this, QStringLiteral("Cannot create %1: received bytes are not logged").arg(LogName()));
    const TSpecInfo* spec = Spec();
    if (!spec) return;
    if (!isDsa()) {
        // The data-acquisition program has only the RS-485 port, and its record carries no rate.
        if (OpenPort(Port::Rs485)) WriteRs485Props(false);
        return;
    }
    cmbPortType->setCurrentIndex(0);
    FSupportRs485 = spec->SupportRs485;
    FSupportUartPort = spec->SupportUart;
    // Removes the UART entry when the board has no UART port.
    if (!FSupportUartPort && cmbPortType->count() > 1) cmbPortType->removeItem(1);
    if (FSupportUartPort) {
        dsa::TQlBoardUartProp uart{};
        FHost.Check(QlGetPropUart(uint32_t(FCurrBoardNo), &uart));
    }
    // No port is opened here; the user can still choose UART through the port type list.
    if (!FSupportRs485) {
        setWindowTitle(kNoRs485Caption);
        return;
    }
    if (!OpenPort(Port::Rs485)) return;
    dsa::TQlBoardRs485Prop prop{};
    FHost.Check(QlGetPropRS485Dsa(uint32_t(FCurrBoardNo), &prop));
    // The record's BaudRate is used directly as the list index, so 0 is 9600 and 4 is 115200.
    cmbBaudRate->setCurrentIndex(prop.BaudRate);
    WriteRs485Props(true);
}

bool TfrmRs485Term::OpenPort(Port port) {
    const auto board = uint32_t(FCurrBoardNo);
    const bool uart = port == Port::Uart;
    // The port is already open when it is the same kind of port on the same board, so nothing is
    // reopened.
    if (uart ? FUart && FUart.get() == board : FRs485 && FRs485.get() == board) return true;
    ClosePort();
    // On failure the whole terminal group is disabled, and Check(false) then reports the failure.
    if (!(uart ? QlOpenUart(board) : QlOpenRS485(board))) {
        grpTerm->setEnabled(false);
        FHost.Check(false);
        return false;
    }
    // The handle is created only after the open has succeeded.
    if (uart)
        FUart = UartPortHandle(board);
    else
        FRs485 = Rs485PortHandle(board);
    return true;
}

void TfrmRs485Term::ClosePort() {
    FRs485.reset();
    FUart.reset();
}

void TfrmRs485Term::WriteRs485Props(bool withRate) {
    // The route box is usable only on boards whose ModelNo has the SubBoard bit. On any other
    // board it is unchecked, so the route is never written as on.
    chkSelSubBoard->setEnabled(SubBoardAllowed());
    if (!SubBoardAllowed()) chkSelSubBoard->setChecked(false);
    const auto board = uint32_t(FCurrBoardNo);
    const bool sub = chkSelSubBoard->isChecked();
    if (!isDsa()) {
        daq::TQlBoardRs485Prop prop{};
        FHost.Check(QlGetPropRS485Daq(board, &prop));
        prop.SelSubBoard = sub;
        FHost.Check(QlSetPropRS485Daq(board, prop));
        return;
    }
    // Read, change, write back: the rate and the route are one record.
    dsa::TQlBoardRs485Prop prop{};
    FHost.Check(QlGetPropRS485Dsa(board, &prop));
    // An empty selection (-1) is written as rate index 0.
    if (withRate) prop.BaudRate = std::max(0, cmbBaudRate->currentIndex());
    prop.SelSubBoard = sub;
    FHost.Check(QlSetPropRS485Dsa(board, prop));
}

void TfrmRs485Term::SetUpSelectedPort(bool trySupport) {
    // UART has no sub-board route. After the open, cmbBaudRateChange writes the list's rate to the
    // UART.
    if (SelectedPort() == Port::Uart) {
        chkSelSubBoard->setEnabled(false);
        chkSelSubBoard->setChecked(false);
        if (OpenPort(Port::Uart)) cmbBaudRateChange();
        return;
    }
    // For a port type change on a board without RS-485 the port is only closed, so no port stays
    // open.
    if (isDsa() && !FSupportRs485 && !trySupport) {
        ClosePort();
        return;
    }
    // Only the dynamic-signal record carries the rate.
    if (OpenPort(Port::Rs485)) WriteRs485Props(isDsa());
}

void TfrmRs485Term::cmbPortTypeChange() {
    const bool rs485 = SelectedPort() == Port::Rs485;
    setWindowTitle(rs485 && !FSupportRs485 ? kNoRs485Caption : kCaption);
    SetUpSelectedPort(false);
}

void TfrmRs485Term::cmbCommListChange() {
    const int selected = cmbCommList->currentIndex();
    // Choosing the board already in use does nothing, so its port is not reopened.
    if (selected < 0 || selected == FCurrBoardNo) return;
    // The port of the board left is closed before the new board's opens.
    ClosePort();
    FCurrBoardNo = selected;
    const TSpecInfo* spec = Spec();
    if (!spec) return;
    if (isDsa()) {
        FSupportRs485 = spec->SupportRs485;
        FSupportUartPort = spec->SupportUart;
        // Keeps the port type list at one or two entries, matching the new board.
        if (FSupportUartPort && cmbPortType->count() < 2)
            cmbPortType->addItem(QStringLiteral("UART"));
        else if (!FSupportUartPort && cmbPortType->count() > 1)
            cmbPortType->removeItem(1);
    }
    SetUpSelectedPort(true);
}

void TfrmRs485Term::cmbBaudRateChange() {
    if (SelectedPort() == Port::Uart) {
        // The UART record is built from the list index alone; -1 is written as 0.
        FHost.Check(QlSetPropUart(uint32_t(FCurrBoardNo),
                                  dsa::TQlBoardUartProp{std::max(0, cmbBaudRate->currentIndex())}));
        return;
    }
    WriteRs485Props(true);
}

void TfrmRs485Term::chkSelSubBoardClick() {
    WriteRs485Props(false);
}

bool TfrmRs485Term::Write(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const auto board = uint32_t(FCurrBoardNo);
    // The result is the library's report of whether the write succeeded.
    return SelectedPort() == Port::Uart ? QlWriteUart(board, data, uint32_t(bytes.size()))
                                        : QlWriteRS485(board, data, uint32_t(bytes.size()));
}

int32_t TfrmRs485Term::Read(char* buffer, int size) {
    auto* data = reinterpret_cast<uint8_t*>(buffer);
    const auto board = uint32_t(FCurrBoardNo);
    // The returned count is the number of bytes read; zero or less means nothing was read.
    return SelectedPort() == Port::Uart ? QlReadUart(board, data, uint32_t(size))
                                        : QlReadRS485(board, data, uint32_t(size));
}

void TfrmRs485Term::btnSendClick() {
    // Surrounding blanks are dropped, and a blank command sends nothing. In the Latin-1 conversion
    // each character outside Latin-1 becomes '?'.
    const QString command = txtCommand->text().trimmed();
    if (command.isEmpty()) return;
    QByteArray line = command.toLatin1();
    if (chkCR->isChecked()) line += '\r';
    if (chkLF->isChecked()) line += '\n';
    // The check counts the added CR and LF. Example: 254 characters plus CR LF make 256 bytes and
    // are sent; 255 characters plus CR LF make 257 and are refused.
    if (line.size() > kSendBuffer)
        return dialogs().showError(
            this, QStringLiteral("The command is too long: a line holds at most %1 bytes with "
                                 "its CR and LF")
                      .arg(kSendBuffer));
    FHost.Check(Write(line));
    // While polling is on, TimerRead collects the answer, so there is no wait.
    if (chkUseEvent->isChecked()) return;
    int waitMs = kDaqWaitMs;
    // Examples: "abc" waits 300 ms, "-5" waits 0 ms and "20000" waits 10000 ms.
    if (edWaitTime)
        waitMs = std::clamp(StrToIntDef(edWaitTime->text(), kDefaultWaitMs), 0, kMaxWaitMs);
    // The answer is read once when the wait is over; until then another send would mix the
    // two answers.
    btnSend->setEnabled(false);
    TimerWait->start(waitMs);
}

void TfrmRs485Term::TimerWaitTimer() {
    TimerWait->stop();
    btnSend->setEnabled(true);
    // A single read of up to kSendBuffer bytes. Anything beyond that stays at the port for a later
    // read.
    QByteArray buffer(kSendBuffer, '\0');
    const int32_t count = Read(buffer.data(), kSendBuffer);
    // An answer after a wait is always shown, whatever "Display Data" says.
    if (count > 0) Received(buffer.left(count), true);
}

void TfrmRs485Term::chkUseEventClick() {
    const bool on = chkUseEvent->isChecked();
    on ? TimerRead->start() : TimerRead->stop();
    if (!isDsa()) return;
    if (on) {
        // Turning polling on starts a fresh log and clears the held bytes and their drop count.
        FFile.resize(0);
        FMem.clear();
        FMemDropped = 0;
    }
    // Refresh is useful only while bytes are being held, which means polling is on and "Display
    // Data" is off.
    btnRefresh->setEnabled(on && !chkDisplayData->isChecked());
}

void TfrmRs485Term::chkDisplayDataClick() {
    btnRefresh->setEnabled(chkUseEvent->isChecked() && !chkDisplayData->isChecked());
}

void TfrmRs485Term::TimerReadTimer() {
    // A re-entry guard; the scope guard clears the flag on every way out of this method.
    if (FReading) return;
    FReading = true;
    const auto done = qScopeGuard([this] { FReading = false; });
    const int size = isDsa() ? kTickBytes : kTickBytesDaq;
    QByteArray buffer(size, '\0');
    // A bounded number of reads per tick keeps the window responsive under a flood.
    for (int i = 0; i < (isDsa() ? kReadsPerTick : 1); ++i) {
        const int32_t count = Read(buffer.data(), size);
        // The loop stops at the first read that returns nothing.
        if (count <= 0) break;
        Received(buffer.left(count), chkDisplayData->isChecked());
    }
}

void TfrmRs485Term::Received(const QByteArray& bytes, bool show) {
    if (FFile.isOpen()) {
        // Each chunk is logged and flushed before it is shown or held, so the log is complete up
        // to the last read.
        FFile.write(bytes);
        FFile.flush();
    }
    // Bytes not shown are held, but only the newest kMaxHeldBytes of them. Example: 1048000 held
    // bytes plus 1000 new make 1049000, so the oldest 424 are dropped and counted.
    if (show) return AppendText(bytes);
    FMem += bytes;
    if (FMem.size() > kMaxHeldBytes) {
        const qsizetype drop = FMem.size() - kMaxHeldBytes;
        FMem.remove(0, drop);
        FMemDropped += drop;
    }
}

void TfrmRs485Term::AppendText(const QByteArray& bytes) {
    const int before = txtData->blockCount();
    QTextCursor end(txtData->document());
    end.movePosition(QTextCursor::End);
    const QString text = displayText(bytes);
    end.insertText(text);
    // The box keeps its last lines; say how many went, and where they still are.
    const qsizetype added = text.count(QLatin1Char('\n'));
    const qsizetype dropped = before + added - txtData->blockCount();
    if (dropped > 0) {
        FLinesDropped += dropped;
        lblDropped->setText(QStringLiteral("%1 earlier lines are no longer shown; %2 keeps them.")
                                .arg(FLinesDropped)
                                .arg(LogName()));
        lblDropped->show();
    }
    // Scrolls to the newest text.
    txtData->verticalScrollBar()->setValue(txtData->verticalScrollBar()->maximum());
}

void TfrmRs485Term::btnRefreshClick() {
    QString text;
    // Bytes trimmed from the held buffer are still in the log, and the note says so.
    if (FMemDropped > 0)
        text =
            QStringLiteral("[%1 earlier bytes are only in %2]\n").arg(FMemDropped).arg(LogName());
    txtData->setPlainText(text + displayText(FMem));
    txtData->verticalScrollBar()->setValue(txtData->verticalScrollBar()->maximum());
    // Emptied after being shown, so the next Refresh shows only bytes received after this one.
    FMem.clear();
    FMemDropped = 0;
}

void TfrmRs485Term::btnFileSendClick() {
    // While a file is being sent the button reads "Stop" and ends the send.
    if (TimerFileSend->isActive()) return StopFileSend(QString());
    const QString name = dialogs().openFileName(
        this, QString(), QString(), QStringLiteral("Text Files (*.txt);;All Files (*)"));
    if (name.isEmpty()) return;
    FSendFile.setFileName(name);
    if (!FSendFile.open(QIODevice::ReadOnly))
        return dialogs().showError(this, QStringLiteral("Cannot open %1").arg(name));
    // A new file starts with no refused byte and no idle ticks.
    FRefused.reset();
    FIdleTicks = 0;
    btnFileSend->setText(QStringLiteral("Stop"));
    TimerFileSend->start();
}

void TfrmRs485Term::TimerFileSendTimer() {
    if (!FSendFile.isOpen()) return;
    // Byte by byte, as the port takes them; a refused byte is offered again next tick.
    for (int i = 0; i < kFileBytesPerTick; ++i) {
        char byte = 0;
        // A byte the port refused is offered again before any new byte is read from the file.
        if (FRefused) {
            byte = *FRefused;
        } else if (!FSendFile.getChar(&byte)) {
            // The end of the file stops the send without a message.
            return StopFileSend(QString());
        }
        if (!Write(QByteArray(1, byte))) {
            FRefused = byte;
            // At most one refusal is counted per tick, because the tick returns after it. 500
            // ticks × 10 ms gives the 5000 ms the message reports.
            if (++FIdleTicks >= kFileSendTimeoutTicks)
                StopFileSend(QStringLiteral("File Send stopped: the port took no byte for %1 ms")
                                 .arg(kFileSendTimeoutTicks * TimerFileSend->interval()));
            return;
        }
        // An accepted byte clears the refusal and restarts the idle count.
        FRefused.reset();
        FIdleTicks = 0;
    }
}

void TfrmRs485Term::StopFileSend(const QString& why) {
    TimerFileSend->stop();
    FSendFile.close();
    FRefused.reset();
    btnFileSend->setText(QStringLiteral("File Send"));
    // An empty `why` marks a normal end or a user stop, and no message is shown.
    if (!why.isEmpty()) dialogs().showError(this, why);
}

void TfrmRs485Term::closeEvent(QCloseEvent* event) {
    // A file send in progress ends with the window, and the port is closed at once: the
    // window itself goes only when the event loop gets to it.
    if (TimerFileSend->isActive()) StopFileSend(QString());
    TimerRead->stop();
    TimerWait->stop();
    ClosePort();
    QDialog::closeEvent(event);
}
