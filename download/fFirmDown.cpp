/*
 * A firmware download dialog for one board. Opening a file checks it against the flash size read
 * from the board, reads it whole into FBuffer and takes its checksum. Download hands FBuffer to a
 * TDownloadThread, which reports through the FReport hand-over. On the GUI thread, a 15 ms timer
 * takes each pending report and applies its progress, status lines, message boxes and finally its
 * end record. FStartDownLoadFlag makes the one Download button either start or stop a run, and
 * closing during a run asks before it stops.
 */
#include "download/fFirmDown.h"

#include "acquisition/ToolHost.h"
#include "board/BoardLibrary.h"
#include "board/RegisterAccess.h"
#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The Download button swaps between these two captions; DownloadFinish puts the first back.
const QString kDownloadCaption = QStringLiteral("&Download");
const QString kStopCaption = QStringLiteral("Stop &Download");

} // namespace

TfrmFwDownloadDlg::TfrmFwDownloadDlg(ToolHost& host, QWidget* parent)
    : QDialog(parent), FReadyWait(DefaultReadyWait(host.program())), FProgram(host.program()) {
    setObjectName(QStringLiteral("frmFwDownloadDlg"));
    setWindowTitle(isDsa(FProgram) ? QStringLiteral("KX42_RB7 Firmware Download")
                                   : QStringLiteral("Tarvi DAQ Firmware Download"));

    lblFileNameTag = named<QLabel>("lblFileNameTag", QStringLiteral("File Name : "));
    lblFileFullName = named<QLabel>("lblFileFullName");
    lblFileFullName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    memoStatus = named<QPlainTextEdit>("memoStatus");
    memoStatus->setReadOnly(true);
    memoStatus->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memoStatus->setMinimumSize(480, 240);
    ProgressBar = named<QProgressBar>("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    stxtProgress = named<QLabel>("stxtProgress");
    // Sized for the widest label, "100 %", plus a margin, so the bar does not shift as the
    // percentage grows.
    stxtProgress->setMinimumWidth(stxtProgress->fontMetrics().horizontalAdvance("100 %") + 8);
    btOpen = named<QPushButton>("btOpen", QStringLiteral("&Open FW"));
    btDownload = named<QPushButton>("btDownload", kDownloadCaption);
    btClearStatus = named<QPushButton>("btClearStatus", QStringLiteral("Clear &Status"));
    btClose = named<QPushButton>("btClose", QStringLiteral("&Close"));

    auto* file = new QHBoxLayout;
    file->addWidget(lblFileNameTag);
    file->addWidget(lblFileFullName, 1);
    auto* progress = new QHBoxLayout;
    progress->addWidget(ProgressBar, 1);
    progress->addWidget(stxtProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btOpen);
    buttons->addWidget(btDownload);
    buttons->addWidget(btClearStatus);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(file);
    outer->addWidget(memoStatus, 1);
    outer->addLayout(progress);
    outer->addLayout(buttons);

    onSignal(this, btOpen, &QPushButton::clicked, [this] { btOpenClick(); });
    onSignal(this, btDownload, &QPushButton::clicked, [this] { btDownloadClick(); });
    onSignal(this, btClearStatus, &QPushButton::clicked, [this] { btClearStatusClick(); });
    onSignal(this, btClose, &QPushButton::clicked, [this] { close(); });

    // The timer runs only during a download: StartDownload starts it, and DownloadFinish stops it.
    FReportTimer = new QTimer(this);
    FReportTimer->setInterval(15);
    onSignal(this, FReportTimer, &QTimer::timeout, [this] { ApplyReport(); });
    setWindowKeys(this);
}

TfrmFwDownloadDlg::~TfrmFwDownloadDlg() {
    delete std::exchange(FDownloadThread, nullptr); // stops it and waits for it
}

void TfrmFwDownloadDlg::btOpenClick() {
    const QString name = dialogs().openFileName(
        this, QStringLiteral("Open Tarvi PXI FW File"), QCoreApplication::applicationDirPath(),
        QStringLiteral("Tarvi PXI FW rpd files (*.rpd);;All files (*.*)"));
    if (name.isEmpty()) return;
    FFileName = name;
    lblFileFullName->setText(name);
    // Cleared before reading, so a refused or unreadable file leaves Download doing nothing until
    // a good file is opened.
    FIsReadAlready = false;
    if (!ReadImage(name)) return;
    // The file-side checksum, taken over the whole buffer; DownloadFinish compares it with the sum
    // the thread reports from the board.
    FCheckSumValFromFile = ImageCheckSum(FBuffer);
    // The dynamic-signal program's line ends in a blank.
    const QString sum = QStringLiteral("CheckSum : ") + IntToHex(FCheckSumValFromFile, 8) +
                        (isDsa(FProgram) ? QStringLiteral(" ") : QString());
    // The empty strings become blank lines in the status box.
    AddStatus({QStringLiteral("File size = %1 bytes").arg(FBytesRead), QString(), QString(), sum,
               QString()});
    FIsReadAlready = true;
}

bool TfrmFwDownloadDlg::ReadImage(const QString& fileName) {
    // Cleared first, so a refused file leaves no earlier image behind to be downloaded.
    FBuffer.clear();
    FBytesRead = 0;
    const QString why = ImageRefusal(fileName);
    if (!why.isEmpty()) {
        AddStatus({QStringLiteral("Image not loaded : ") + why});
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        AddStatus({QStringLiteral("Image not loaded : ") + file.errorString()});
        return false;
    }
    FFileLength = file.size();
    FBuffer = file.readAll();
    FBytesRead = FBuffer.size();
    // False also when readAll returns no bytes, even though the size check before it passed.
    return FBytesRead > 0;
}

QString TfrmFwDownloadDlg::ImageRefusal(const QString& fileName) const {
    const QFileInfo info(fileName);
    if (!info.exists()) return QStringLiteral("the file does not exist");
    if (info.isDir()) return QStringLiteral("the name is a folder");
    if (info.size() <= 0) return QStringLiteral("the file is empty");
    // Checked before reading: a file far larger than the flash is never held in memory.
    const uint32_t flashSize =
        RegisterValue(FProgram, uint32_t(FCurrBoardNo), kFlashBar, FlashRegisters(FProgram).size);
    if (info.size() > qint64(flashSize))
        return QStringLiteral("the image is larger than the flash [%1 > %2 bytes]")
            .arg(info.size())
            .arg(flashSize);
    return {};
}

void TfrmFwDownloadDlg::btDownloadClick() {
    if (FStartDownLoadFlag)
        StopDownload();
    else if (FIsReadAlready)
        StartDownload();
}

void TfrmFwDownloadDlg::StartDownload() {
    ProgressBar->setValue(0);
    stxtProgress->clear();
    // Any earlier thread is removed, and a leftover report is discarded, so a stale end record
    // cannot finish the new run.
    delete std::exchange(FDownloadThread, nullptr);
    FReport.take();
    FDownloadThread =
        new TDownloadThread(FProgram, uint32_t(FCurrBoardNo), FBuffer, FReadyWait, FReport, this);
    FDownloadThread->start();
    FReportTimer->start();
    FStartDownLoadFlag = true;
    btDownload->setText(kStopCaption);
    // Open stays disabled so FBuffer and the file checksum cannot change under a running download.
    btOpen->setEnabled(false);
}

void TfrmFwDownloadDlg::StopDownload() {
    // Does nothing when no download thread exists.
    if (!FDownloadThread) return;
    FDownloadThread->FStopDownload = true;
    delete std::exchange(FDownloadThread, nullptr); // ends and waits for it
    // The thread's last report, the end, is shown at once.
    ApplyReport();
}

void TfrmFwDownloadDlg::ApplyReport() {
    // take empties the hand-over, so each report is applied once. Progress values that piled up
    // between ticks are applied in order.
    auto report = FReport.take();
    if (!report) return;
    for (const int percent : std::as_const(report->progress))
        DownloadProgress(percent);
    AddStatus(report->lines);
    if (!report->messages.isEmpty()) {
        // The boxes are modal: nothing more is applied under them.
        FReportTimer->stop();
        for (const QString& message : std::as_const(report->messages))
            dialogs().showMessage(this, message);
        // Restarted only while a thread remains. When StopDownload applies the last report, the
        // thread is already gone and the timer stays off.
        if (FDownloadThread) FReportTimer->start();
    }
    // The end record is applied last, after the report's lines and boxes have been shown.
    if (report->end) DownloadFinish(*report->end);
}

void TfrmFwDownloadDlg::DownloadProgress(int percent) {
    ProgressBar->setValue(percent);
    stxtProgress->setText(QStringLiteral("%1 %").arg(percent));
}

void TfrmFwDownloadDlg::DownloadFinish(const TDownloadEnd& end) {
    // Stopped first, so no further tick applies a report after the run has ended.
    FReportTimer->stop();
    delete std::exchange(FDownloadThread, nullptr); // it has ended or is about to
    // A download that did not write every byte keeps the bar and its label where it ended.
    if (!end.stopped && end.error.isEmpty()) DownloadProgress(ProgressBar->maximum());
    const QString incomplete = QStringLiteral(
        "the board's flash is incomplete; download an image again before a power cycle");
    if (end.stopped) {
        AddStatus({QStringLiteral("User stop downloading"), incomplete});
    } else if (!end.error.isEmpty()) {
        AddStatus({end.error, incomplete});
        dialogs().showMessage(this, end.error);
    } else {
        // Kept in the member so the board's sum stays available after the run.
        FCheckSumValFromFpga = end.fpgaSum;
        AddStatus({QStringLiteral("CheckSum : File[0x%1], FPGA[0x%2]")
                       .arg(IntToHex(FCheckSumValFromFile, 8), IntToHex(FCheckSumValFromFpga, 8)),
                   QString(),
                   FCheckSumValFromFile == FCheckSumValFromFpga
                       ? QStringLiteral("Finish to download successfully!")
                       : QStringLiteral("Finish to download, but Check Sum Error!")});
    }
    // Returns the dialog to its idle state, ready for the next run.
    FStartDownLoadFlag = false;
    btDownload->setText(kDownloadCaption);
    btOpen->setEnabled(true);
}

void TfrmFwDownloadDlg::AddStatus(const QStringList& lines) {
    for (const QString& line : lines)
        memoStatus->appendPlainText(line);
    // Keeps the newest line in view.
    memoStatus->moveCursor(QTextCursor::End);
}

void TfrmFwDownloadDlg::btClearStatusClick() {
    memoStatus->clear();
}

bool TfrmFwDownloadDlg::MayClose() {
    // With no download running, closing goes ahead without a question.
    if (!FStartDownLoadFlag) return true;
    if (!dialogs().askYesNo(this, QStringLiteral("A download is running. Stop it and close?")))
        return false;
    // StopDownload waits for the thread and shows its last report, so the dialog closes only after
    // the download has ended.
    StopDownload();
    return true;
}

void TfrmFwDownloadDlg::reject() {
    // The window-manager's close, "&Close" and Escape all come here.
    if (MayClose()) QDialog::reject();
}
