/*
 * A dialog that sends an FPGA file to a device over a serial link and reads it back to verify it.
 * The dialog runs an event-driven state machine: each step writes to Comm and calls Wait, which
 * sets FPhase and restarts the single-shot FTimer. Replies gather in FReadStr through OnReadyRead,
 * and Process acts on them according to FPhase, while OnTimeout decides what silence means in each
 * phase. A send goes from the rate change, through 1024-byte blocks that are each acknowledged, to
 * the end line and a refusal window at 9600 baud, then into the same read-back that a verify-only
 * run starts with. Finish is the one exit: it drops the link, re-enables Send and records the
 * result in FEnd. TellEnd shows that result, but only once no question is open.
 */
#include "download/fCA_Downloader2.h"

#include "download/SerialDownloadLink.h"
#include "platform/Dialogs.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Text for each rate index, in the same order as SerialDownloadLink::baudRate.
constexpr std::array<const char*, 5> kRateText{"9600", "19200", "38400", "57600", "115200"};
// Bytes per block sent; each full block is acknowledged by kAck dots.
constexpr qint64 kImageBlock = 1024;
constexpr qsizetype kAck = 32;
// Bytes the device returns for each "." during verification.
constexpr qsizetype kReadBlock = 256;

QByteArray rateCommand(bool readBack, int rate) {
    return QByteArray(readBack ? "??" : "##") + "SMFPGA" + QByteArray::number(rate) + '\r';
}

// The line the device answers with: rateLine(4) gives "115200bps\r".
QByteArray rateLine(int rate) {
    return QByteArray(kRateText[size_t(rate)]) + "bps\r";
}

} // namespace

TfrmCaDownloader2::TfrmCaDownloader2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCaDownloader2"));
    setWindowTitle(QStringLiteral("TarviCA FPGA Updater v1.0"));

    auto* update = new QGroupBox(QStringLiteral("Update Setup"));
    txtFpgaFile = named<QLineEdit>("txtFpgaFile", QStringLiteral("txtFpgaFile"));
    btnBrowse = named<QToolButton>("btnBrowse");
    btnBrowse->setText(QStringLiteral("..."));
    lblMsg = named<QLabel>("lblMsg", QStringLiteral("Status: Ready."));
    ProgressBar = named<QProgressBar>("ProgressBar");
    // A 0..1 range until a file's size sets the real one.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    lblStatus = named<QLabel>("lblStatus", QStringLiteral("0/0 Bytes"));
    btnSend = named<QPushButton>("btnSend", QStringLiteral("Send Start"));
    btnStop = named<QPushButton>("btnStop", QStringLiteral("Stop"));
    btnStop->setEnabled(false);
    chkOnlyVerify = named<QCheckBox>("chkOnlyVerify", QStringLiteral("Only Verification"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(txtFpgaFile, 1);
    fileRow->addWidget(btnBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSend);
    buttons->addWidget(btnStop);
    buttons->addWidget(chkOnlyVerify);
    buttons->addStretch(1);
    auto* updateLayout = new QVBoxLayout(update);
    updateLayout->addWidget(new QLabel(QStringLiteral("New FPGA Filename:")));
    updateLayout->addLayout(fileRow);
    updateLayout->addWidget(lblMsg);
    updateLayout->addWidget(ProgressBar);
    updateLayout->addWidget(lblStatus, 0, Qt::AlignRight);
    updateLayout->addLayout(buttons);

    auto* portBox = new QGroupBox(QStringLiteral(" Set Port Property "));
    cmbPortNo = named<QComboBox>("cmbPortNo");
    // Pseudo-terminals and other devices the system does not list are typed in.
    cmbPortNo->setEditable(true);
    cmbBaudRate = named<QComboBox>("cmbBaudRate");
    auto* portForm = new QFormLayout(portBox);
    portForm->addRow(QStringLiteral("Comm Port No:"), cmbPortNo);
    portForm->addRow(QStringLiteral("Baud Rate(bps):"), cmbBaudRate);

    auto* lineBox = new QGroupBox(QStringLiteral(" Select Communication "));
    rbtRs485 = named<QRadioButton>("rbtRs485", QStringLiteral("RS485 in Tarvi DSA"));
    rbtRs232 = named<QRadioButton>("rbtRs232", QStringLiteral("RS232  in PC"));
    auto* lineLayout = new QVBoxLayout(lineBox);
    lineLayout->addWidget(rbtRs485);
    lineLayout->addWidget(rbtRs232);

    btnClose = named<QPushButton>("btnClose", QStringLiteral("&Close"));
    auto* lower = new QHBoxLayout;
    lower->addWidget(portBox, 1);
    lower->addWidget(lineBox);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(update);
    layout->addLayout(lower);
    layout->addLayout(closeRow);
    resize(520, 380);

    // Single-shot: every Wait replaces the previous deadline, so the timer only has to be stopped
    // when a phase ends without a new Wait.
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    onSignal(this, FTimer, &QTimer::timeout, [this] { OnTimeout(); });

    onSignal(this, btnSend, &QPushButton::clicked, [this] { btnSendClick(); });
    onSignal(this, btnStop, &QPushButton::clicked, [this] { btnStopClick(); });
    onSignal(this, btnClose, &QPushButton::clicked, [this] { reject(); });
    onSignal(this, rbtRs485, &QRadioButton::toggled, [this] { rbtCommmMethodClick(); });
    onSignal(this, btnBrowse, &QToolButton::clicked, [this] {
        const QString name = dialogs().openFileName(this, QStringLiteral("New FPGA Filename"),
                                                    QString(), QStringLiteral("All Files (*)"));
        if (!name.isEmpty()) txtFpgaFile->setText(name);
    });
    InitPortLists();
    setWindowKeys(this);
}

TfrmCaDownloader2::~TfrmCaDownloader2() {
    // A run still open when the dialog goes away has its line closed here.
    if (Comm) Comm->close();
}

void TfrmCaDownloader2::InitPortLists() {
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports << info.systemLocation();
    ports.sort();
    cmbPortNo->addItems(ports);
    if (!ports.isEmpty()) cmbPortNo->setCurrentIndex(0);
    for (const char* text : kRateText)
        cmbBaudRate->addItem(QString::fromLatin1(text));
    // The default is the last rate, 115200.
    cmbBaudRate->setCurrentIndex(cmbBaudRate->count() - 1);
}

void TfrmCaDownloader2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmCaDownloader2::FormActivate() {
    // Runs on every show. RS-485 can be chosen only when FSupportRs485 is set, and it is then the
    // default; the port combo follows the choice.
    rbtRs485->setEnabled(FSupportRs485);
    (FSupportRs485 ? rbtRs485 : rbtRs232)->setChecked(true);
    rbtCommmMethodClick();
}

void TfrmCaDownloader2::rbtCommmMethodClick() {
    // The port combo means nothing for the board's RS-485, so it is only enabled for RS-232.
    cmbPortNo->setEnabled(rbtRs232->isChecked());
}

void TfrmCaDownloader2::btnSendClick() {
    // Busy keeps a second run from starting over the first.
    if (Busy()) return;
    const QString file = txtFpgaFile->text().trimmed();
    if (!QFileInfo(file).isFile()) {
        dialogs().showError(this, QStringLiteral("%1 File not found").arg(file));
        return txtFpgaFile->setFocus();
    }
    const bool board = rbtRs485->isChecked();
    const QString port = board ? QStringLiteral("RS485 of board %1").arg(FCurrBoardNo)
                               : cmbPortNo->currentText().trimmed();
    if (port.isEmpty()) {
        dialogs().showError(this, QStringLiteral("CommPort No. is not selected"));
        return cmbPortNo->setFocus();
    }
    if (cmbBaudRate->currentIndex() < 0) {
        dialogs().showError(this, QStringLiteral("BaudRate is not selected"));
        return cmbBaudRate->setFocus();
    }
    // The links have no parent and Comm owns them until Finish hands them to deleteLater.
    if (board)
        Comm = std::make_unique<BoardRs485Link>(FCurrBoardNo, nullptr);
    else
        Comm = std::make_unique<PcSerialLink>(port, nullptr);
    // Every run opens at index 0, 9600 baud; the chosen rate is then agreed with the device by
    // ChangeBaudRate.
    if (!Comm->open(0)) {
        Comm.reset();
        return dialogs().showError(this, QStringLiteral("Cannot open CommPort %1").arg(port));
    }
    onSignal(this, Comm.get(), &SerialDownloadLink::readyRead, [this] { OnReadyRead(); });
    onSignal(this, Comm.get(), &SerialDownloadLink::drained, [this] { OnDrained(); });
    Comm->readAll(); // what the device said before this run
    btnSend->setEnabled(false);
    btnStop->setEnabled(true);
    FRate = cmbBaudRate->currentIndex();
    FOnlyVerify = chkOnlyVerify->isChecked();
    FFile.setFileName(file);
    ShowProgress(0);
    // A verify-only run skips sending and starts with the read-back rate command.
    ChangeBaudRate(FOnlyVerify);
}

void TfrmCaDownloader2::btnStopClick() {
    // FAsking stops a second question from opening on top of the first.
    if (!Busy() || FAsking) return;
    // Asked at once, whatever the device is doing, and the run goes on under the question:
    // a device that hears nothing for a while takes what it has as the whole image.
    if (Ask(Sending() ? QStringLiteral("Stop sending?") : QStringLiteral("Stop verifying?")) &&
        Busy()) {
        // Sending is read after the answer, because the run may have gone on from sending into the
        // refusal window or verification in the meantime.
        const bool sending = Sending();
        lblMsg->setText(sending ? QStringLiteral("Status: Transferring Canceled.")
                                : QStringLiteral("Status: Verification Canceled."));
        // A cancelled verify is shown as information and a cancelled send as an error.
        Finish(sending ? QStringLiteral("Tranferring Failed")
                       : QStringLiteral("Verification Failed"),
               !sending);
    }
    // Shows an end recorded while the question was open; when Finish above has already told it,
    // FEnd is empty and nothing is shown.
    TellEnd();
}

bool TfrmCaDownloader2::Ask(const QString& question) {
    // While set, Finish holds back its message, and btnStopClick and reject open no second
    // question.
    FAsking = true;
    const bool yes = dialogs().askYesNo(this, question);
    FAsking = false;
    return yes;
}

bool TfrmCaDownloader2::Sending() const {
    // For example, Drain with FReadBack false counts as sending, while Refusal and every read-back
    // phase do not.
    return !FReadBack && FPhase != Phase::Refusal;
}

void TfrmCaDownloader2::Wait(Phase phase, int ms) {
    FPhase = phase;
    FTimer->start(ms);
}

void TfrmCaDownloader2::ChangeBaudRate(bool readBack) {
    FReadBack = readBack;
    lblMsg->setText(
        QStringLiteral("Status: Changing Baudrate [%1]...").arg(kRateText[size_t(FRate)]));
    FReadStr.clear();
    Comm->write(rateCommand(readBack, FRate));
    // Only the read-back command gets a "!FPGA_RDY" line before the rate line, so the send path
    // waits straight for the rate line.
    Wait(readBack ? Phase::Ready : Phase::RateLine, FTiming.reply);
}

void TfrmCaDownloader2::RateChanged(bool ok) {
    // Process can call this before the deadline, so the timer must not fire afterwards.
    FTimer->stop();
    lblMsg->setText(QStringLiteral("Status: Ready."));
    if (!ok) return Finish(QStringLiteral("Cannot change BaudRate"));
    FReadBack ? StartVerify() : StartSend();
}

void TfrmCaDownloader2::StartSend() {
    if (!FFile.open(QIODevice::ReadOnly))
        return Finish(QStringLiteral("%1 File not found").arg(FFile.fileName()));
    lblMsg->setText(QStringLiteral("Status: Transferring..."));
    // At least 1, so an empty file does not give a 0..0 range.
    ProgressBar->setRange(0, int(std::max<qint64>(1, FFile.size())));
    ShowProgress(0);
    SendNextBlock();
}

void TfrmCaDownloader2::SendNextBlock() {
    // While the link still holds bytes, the next block waits for OnDrained, and the block timeout
    // bounds that wait.
    if (Comm->bytesToWrite() > 0) return Wait(Phase::Drain, FTiming.block);
    const QByteArray block = FFile.read(kImageBlock);
    // The device acknowledges every full block; a short last one it takes by its silence.
    FUnacked = block.size() == kImageBlock;
    // After the last block nothing more goes out: the device ends the image on its own.
    if (!block.isEmpty()) {
        Comm->write(block);
        ShowProgress(ProgressBar->value() + block.size());
    }
    Wait(Phase::Ack, FTiming.block);
    // FReadStr may already hold the acknowledgement or the end line.
    Process();
}

void TfrmCaDownloader2::OnDrained() {
    // drained outside the Drain phase changes nothing.
    if (FPhase == Phase::Drain) SendNextBlock();
}

void TfrmCaDownloader2::ProcessAck() {
    // The acknowledgement may come in pieces, and in the same piece as the end.
    const bool acked = FReadStr.startsWith(QByteArray(kAck, '.'));
    if (acked) {
        // Only the dots are removed, so an end line behind them stays for the check below.
        FReadStr.remove(0, kAck);
        FUnacked = false;
    }
    const qsizetype p = FReadStr.indexOf('\r');
    if (p < 0) {
        if (!acked) return; // not all of it yet
        FTimer->stop();
        return SendNextBlock();
    }
    // The line's last characters tell; a short line is read no further back than it goes.
    const QByteArray line = FReadStr.left(p + 1);
    // The device ends an image after a silence, so "done" proves nothing by itself: only
    // an image whose every byte went out and whose every full block was acknowledged is.
    const bool whole = !FUnacked && FFile.atEnd();
    // The file is closed whatever the line says, since every path from here leaves sending.
    FFile.close();
    if (line.endsWith("!FPGA_DONE\r") && whole) {
        lblMsg->setText(QStringLiteral("Status: Transferring Successfully Complete."));
        return StartRefusalCheck();
    }
    // A "!FPGA_DONE" line for an image that was not whole, a buffer-full line and any other line
    // each get their own status.
    lblMsg->setText(line.endsWith("!FPGA_DONE\r")
                        ? QStringLiteral("Status: Transferring Failed. (The device stored an "
                                         "incomplete image)")
                    : line.endsWith("!FPGA_ERR_BF\r")
                        ? QStringLiteral("Status: Transferring Failed. (Buffer Full Error)")
                        : QStringLiteral("Status: Not response from CommPort"));
    Finish(QStringLiteral("Tranferring Failed"));
}

void TfrmCaDownloader2::StartRefusalCheck() {
    // The device tells a refused image at 9600 baud.
    Comm->close();
    if (!Comm->open(0)) return Finish(QStringLiteral("Cannot change BaudRate"));
    FReadStr.clear();
    // Any "!POF" line before the timeout rejects the image; a window without one goes on to the
    // read-back in OnTimeout.
    Wait(Phase::Refusal, FTiming.refusal);
}

void TfrmCaDownloader2::StartVerify() {
    if (!FFile.open(QIODevice::ReadOnly))
        return Finish(QStringLiteral("%1 File not found").arg(FFile.fileName()), true);
    lblMsg->setText(QStringLiteral("Status: Verifying..."));
    ProgressBar->setRange(0, int(std::max<qint64>(1, FFile.size())));
    ShowProgress(0);
    // The device gets FTiming.settle before the first block is asked for.
    Wait(Phase::Settle, FTiming.settle);
}

void TfrmCaDownloader2::VerifyNextBlock() {
    FBlock = FFile.read(kReadBlock);
    // After the last block FReadStr is cleared so that the end line is read from a fresh buffer.
    if (FBlock.isEmpty()) FReadStr.clear();
    // Each "." asks the device for the next block, or for the end line once the file is used up.
    Comm->write(QByteArray("."));
    Wait(FBlock.isEmpty() ? Phase::ReadDone : Phase::ReadBlock,
         FBlock.isEmpty() ? FTiming.reply : FTiming.readBlock);
    Process();
}

QByteArray TfrmCaDownloader2::TakeLine() {
    // Returns one line with its '\r' and removes it from FReadStr; returns an empty array while no
    // line is complete.
    const qsizetype p = FReadStr.indexOf('\r');
    if (p < 0) return {};
    const QByteArray line = FReadStr.left(p + 1);
    FReadStr.remove(0, p + 1);
    return line;
}

void TfrmCaDownloader2::OnReadyRead() {
    // Comm is null once Finish has run.
    if (!Comm) return;
    FReadStr += Comm->readAll();
    Process();
}

void TfrmCaDownloader2::Process() {
    switch (FPhase) {
    case Phase::Ready: {
        const QByteArray line = TakeLine();
        if (line.isEmpty()) return;
        if (line != "!FPGA_RDY\r") return RateChanged(false);
        Wait(Phase::RateLine, FTiming.reply);
        // The rate line may already be in the buffer behind the ready line.
        return Process();
    }
    case Phase::RateLine: {
        const QByteArray line = TakeLine();
        if (line.isEmpty()) return;
        if (line != rateLine(FRate)) return RateChanged(false);
        // Both ends now talk at the new rate.
        Comm->close();
        // The run goes on only when the line reopens at the new rate.
        return RateChanged(Comm->open(FRate));
    }
    case Phase::Ack:
        return ProcessAck();
    case Phase::Refusal:
        // Other lines in the window do not refuse the image.
        for (QByteArray line = TakeLine(); !line.isEmpty(); line = TakeLine())
            if (line == "!POF\r") return Finish(QStringLiteral("Invalid FpgaFile"));
        return;
    case Phase::ReadBlock: {
        // Nothing is compared until a whole kReadBlock has arrived.
        if (FReadStr.size() < kReadBlock) return;
        FTimer->stop();
        const QByteArray got = FReadStr.left(kReadBlock);
        FReadStr.remove(0, kReadBlock);
        // The device fills the last block up; only the file's bytes are compared.
        if (!got.startsWith(FBlock)) {
            lblMsg->setText(QStringLiteral("Status: Verifying Failed."));
            return Finish(QStringLiteral("Verification Failed"), true);
        }
        // Progress counts the file's bytes, so the short last block adds only what the file holds.
        ShowProgress(ProgressBar->value() + FBlock.size());
        return VerifyNextBlock();
    }
    case Phase::ReadDone: {
        const QByteArray line = TakeLine();
        if (line.isEmpty()) return;
        FTimer->stop();
        if (line != "!FPGA_RDONE\r") {
            lblMsg->setText(QStringLiteral("Status: Verification ended."));
            return Finish(QStringLiteral("Verification Failed"), true);
        }
        lblMsg->setText(QStringLiteral("Status: Verification Successfully Complete."));
        return Finish(QStringLiteral("Verification Finished"), true);
    }
    case Phase::Idle:
    case Phase::Drain:
    case Phase::Settle:
        return;
    }
}

void TfrmCaDownloader2::OnTimeout() {
    switch (FPhase) {
    case Phase::Ready:
    case Phase::RateLine:
        return RateChanged(false);
    case Phase::Ack:
    case Phase::Drain:
        lblMsg->setText(QStringLiteral("Status: Not response from CommPort"));
        return Finish(QStringLiteral("Tranferring Failed"));
    case Phase::Refusal:
        // A refusal window that ends without "!POF" means the image was taken, and the read-back
        // begins.
        return ChangeBaudRate(true);
    case Phase::Settle:
        // The settle pause is over and the first block is asked for.
        return VerifyNextBlock();
    case Phase::ReadBlock:
        lblMsg->setText(QStringLiteral("Status: Verifying Failed."));
        return Finish(QStringLiteral("Verification Failed"), true);
    case Phase::ReadDone:
        lblMsg->setText(QStringLiteral("Status: Verification ended."));
        return Finish(QStringLiteral("Verification Failed"), true);
    case Phase::Idle:
        return;
    }
}

void TfrmCaDownloader2::ShowProgress(qint64 done) {
    ProgressBar->setValue(int(done));
    // For example "1024 / 2500 bytes".
    lblStatus->setText(QStringLiteral("%1 / %2 bytes").arg(done).arg(FFile.size()));
}

void TfrmCaDownloader2::Finish(const QString& message, bool information) {
    FTimer->stop();
    FPhase = Phase::Idle;
    FFile.close();
    if (Comm) {
        // This may run inside the line's own signal: it goes once that has returned.
        Comm->close();
        // Disconnected so that nothing the link still emits reaches this dialog.
        Comm->disconnect(this);
        // Ownership leaves Comm here, so Comm is null from now on and Busy-style checks that rely
        // on it see no run.
        Comm.release()->deleteLater();
    }
    btnSend->setEnabled(true);
    btnStop->setEnabled(false);
    FEnd = {message, information};
    // A run that ends under a question tells so once the question is answered.
    if (!FAsking) TellEnd();
}

void TfrmCaDownloader2::TellEnd() {
    // exchange empties FEnd, so each end is told once; an empty message, as reject records, shows
    // no box.
    const auto [message, information] = std::exchange(FEnd, RunEnd{});
    if (message.isEmpty()) return;
    information ? dialogs().showMessage(this, message) : dialogs().showError(this, message);
}

void TfrmCaDownloader2::reject() {
    // The window manager's close, "&Close" and Escape all come here. A run goes on while
    // the user decides.
    if (Busy()) {
        if (FAsking) return;
        const bool stop = Ask(QStringLiteral("An update is running. Stop it and close?"));
        // The run may have ended while the question was open; an empty message closes it without a
        // box.
        if (stop && Busy()) Finish(QString());
        // An end that came during the question is shown even when the user chose to keep the
        // dialog open.
        TellEnd();
        if (!stop) return;
    }
    QDialog::reject();
}
