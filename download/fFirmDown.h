#pragma once

// The firmware download dialog: loads an FPGA configuration image (*.rpd), writes it into the
// selected board's configuration flash from TDownloadThread with a progress bar, and compares
// the file's byte sum with the one the board computes over its flash.

#include "acquisition/BoardInfo.h"
#include "download/DownloadThread.h"
#include "platform/HandOver.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class ToolHost;

class TfrmFwDownloadDlg : public QDialog {
    Q_OBJECT
public:
    TfrmFwDownloadDlg(ToolHost& host, QWidget* parent = nullptr);
    ~TfrmFwDownloadDlg() override;

    int32_t FCurrBoardNo = 0;
    TBoardInfo* FBoardInfo = nullptr; // the board's settings object; not used here
    bool FIsReadAlready = false;
    QString FFileName;
    qint64 FFileLength = 0;
    qint64 FBytesRead = 0;
    QByteArray FBuffer;
    uint32_t FCheckSumValFromFile = 0;
    uint32_t FCheckSumValFromFpga = 0;
    TDownloadThread* FDownloadThread = nullptr;
    bool FStartDownLoadFlag = false;
    // How long the download waits for a busy flash; tests shorten it.
    TReadyWait FReadyWait;

    void btOpenClick();
    void btDownloadClick();
    void btClearStatusClick();

    QLabel* lblFileNameTag;
    QLabel* lblFileFullName;
    QPlainTextEdit* memoStatus;
    QProgressBar* ProgressBar;
    QLabel* stxtProgress;
    QPushButton* btOpen;
    QPushButton* btDownload;
    QPushButton* btClearStatus;
    QPushButton* btClose;

protected:
    // Closing during a download asks first, then stops the download and waits for it.
    void reject() override;

private:
    // Reads the chosen file whole; false, with the reason in the status box, when it cannot be
    // an image.
    bool ReadImage(const QString& fileName);
    // Why the file cannot be an image for this board's flash; empty when it can.
    QString ImageRefusal(const QString& fileName) const;
    void StartDownload();
    void StopDownload();
    bool MayClose();
    void ApplyReport();
    void DownloadProgress(int percent);
    void DownloadFinish(const TDownloadEnd& end);
    void AddStatus(const QStringList& lines);

    const Program FProgram;
    HandOver<TDownloadReport> FReport;
    QTimer* FReportTimer;
};
