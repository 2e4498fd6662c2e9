#pragma once

// "TarviCA FPGA Updater v1.0": loads an FPGA image into a device on a serial line and reads
// it back for verification. The device's line protocol: a rate command at 9600 baud, the
// image in 1024-byte blocks each acknowledged with 32 dots, "!FPGA_DONE", a refusal ("!POF")
// at 9600, then read-back in 256-byte blocks. The line is a serial port of the PC or the
// selected board's RS-485 port. Every step runs from the line's signals and timers; each
// wait has its own timeout.

#include <QByteArray>
#include <QDialog>
#include <QFile>

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class SerialDownloadLink;

class TfrmCaDownloader2 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCaDownloader2(QWidget* parent = nullptr);
    ~TfrmCaDownloader2() override;

    // Set by the opener.
    int32_t FCurrBoardNo = 0;
    bool FSupportRs485 = false;

    // How long each wait lasts, in ms.
    struct Timing {
        int reply = 10000;     // a protocol line after a command
        int block = 10000;     // the acknowledgement of an image block
        int refusal = 2000;    // "!POF" after the image was taken
        int settle = 1000;     // before the read-back starts
        int readBlock = 10000; // one read-back block
    } FTiming;

    void FormActivate();
    void btnSendClick();
    void btnStopClick();
    void rbtCommmMethodClick();
    // True while a run is going on.
    bool Busy() const { return FPhase != Phase::Idle; }

    QLineEdit* txtFpgaFile;
    QToolButton* btnBrowse;
    QLabel* lblMsg;
    QProgressBar* ProgressBar;
    QLabel* lblStatus;
    QPushButton* btnSend;
    QPushButton* btnStop;
    QCheckBox* chkOnlyVerify;
    QComboBox* cmbPortNo;
    QComboBox* cmbBaudRate;
    QRadioButton* rbtRs485;
    QRadioButton* rbtRs232;
    QPushButton* btnClose;

protected:
    void showEvent(QShowEvent* event) override;
    // Closing during a run asks first, then stops it.
    void reject() override;

private:
    enum class Phase {
        Idle,
        Ready,     // "!FPGA_RDY" after a read-back rate command
        RateLine,  // "<rate>bps" after a rate command
        Ack,       // the acknowledgement of the block just sent (or "!FPGA_DONE")
        Drain,     // the line's output queue, before the next block
        Refusal,   // "!POF" at 9600 after the image was taken
        Settle,    // the pause before read-back
        ReadBlock, // 256 bytes of read-back
        ReadDone,  // "!FPGA_RDONE" after the last block
    };

    void InitPortLists();
    void ChangeBaudRate(bool readBack);
    void RateChanged(bool ok);
    void StartSend();
    void SendNextBlock();
    void StartRefusalCheck();
    void StartVerify();
    void VerifyNextBlock();
    void OnReadyRead();
    void OnDrained();
    void OnTimeout();
    // Acts on what has arrived in the current phase.
    void Process();
    void ProcessAck();
    // Takes the first line ending in CR from what arrived; empty when none has yet.
    QByteArray TakeLine();
    // Asks a question while the run goes on; true for Yes.
    bool Ask(const QString& question);
    // The run is still before or in the transfer of the image.
    bool Sending() const;
    void Wait(Phase phase, int ms);
    // Ends the run: the port closed, the buttons back, then the message (when given).
    void Finish(const QString& message, bool information = false);
    // Shows the message the run ended with, once.
    void TellEnd();
    void ShowProgress(qint64 done);

    Phase FPhase = Phase::Idle;
    std::unique_ptr<SerialDownloadLink> Comm;
    bool FAsking = false;
    bool FUnacked = false; // a full image block went out without its acknowledgement
    struct RunEnd {
        QString message;
        bool information = false;
    } FEnd;
    QByteArray FReadStr;
    bool FReadBack = false;   // the current rate change is for read-back
    bool FOnlyVerify = false; // snapshot of the check box for this run
    int FRate = 0;
    QFile FFile;
    QByteArray FBlock; // the file's bytes the current read-back block is compared with
    QTimer* FTimer;
};
