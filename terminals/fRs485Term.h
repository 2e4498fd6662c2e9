#pragma once

// "RS485 Terminal": sends command lines to a board's RS-485 port (in the dynamic-signal
// program also its UART), shows and logs what comes back, either once after a wait or by
// polling, and streams a file to the port. One port is open at a time: the selected one of
// the selected board.

#include "board/LibraryHandles.h"
#include "board/Program.h"
#include "board/Records.h"

#include <QByteArray>
#include <QDialog>
#include <QFile>

#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class ToolHost;
struct TSpecInfo;

class TfrmRs485Term : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRs485Term(ToolHost& host, QWidget* parent = nullptr);
    ~TfrmRs485Term() override;

    // Fills the board choice with "0" .. count-1.
    void FillBoardList(int count);
    // Selects a board. Before the first activation this only records it; afterwards the
    // port moves to that board as a choice in the list does.
    void SetCurrBoardNo(int32_t value);

    void FormActivate();
    void cmbCommListChange();
    void cmbPortTypeChange();
    void cmbBaudRateChange();
    void chkSelSubBoardClick();
    void btnSendClick();
    void TimerWaitTimer();
    void chkUseEventClick();
    void chkDisplayDataClick();
    void TimerReadTimer();
    void btnRefreshClick();
    void btnFileSendClick();
    void TimerFileSendTimer();

    // The longest wait after a send, and the line the send buffer holds.
    static constexpr int kMaxWaitMs = 10000;
    static constexpr int kSendBuffer = 256;
    // What the window keeps for display: lines in the receive box, bytes held back while
    // "Display Data" is off. The log keeps everything.
    static constexpr int kMaxLinesDaq = 200;
    static constexpr int kMaxLinesDsa = 5000;
    static constexpr qsizetype kMaxHeldBytes = 1 << 20;
    // A tick reads at most this many 1024-byte blocks; the rest waits for the next one.
    static constexpr int kReadsPerTick = 16;
    // File send: bytes offered per tick, and ticks without an accepted byte before it gives up.
    static constexpr int kFileBytesPerTick = 1024;
    static constexpr int kFileSendTimeoutTicks = 500;

    QGroupBox* grpTerm;
    QComboBox* cmbCommList;
    QComboBox* cmbPortType = nullptr;
    QComboBox* cmbBaudRate = nullptr;
    QPushButton* btnFileSend = nullptr;
    QLineEdit* txtCommand;
    QCheckBox* chkCR;
    QCheckBox* chkLF;
    QLineEdit* edWaitTime = nullptr;
    QCheckBox* chkSelSubBoard;
    QPushButton* btnSend;
    QPlainTextEdit* txtData;
    QLabel* lblDropped;
    QCheckBox* chkUseEvent;
    QPushButton* btnRefresh = nullptr;
    QCheckBox* chkDisplayData;
    QPushButton* btnClose;
    QTimer* TimerRead;
    QTimer* TimerWait;
    QTimer* TimerFileSend;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Port { Rs485, Uart };
    bool isDsa() const { return ::isDsa(FProgram); }
    Port SelectedPort() const;
    const TSpecInfo* Spec() const;
    bool SubBoardAllowed() const;

    // Closes the open port unless it is `port` of the current board, then opens that one.
    // On failure the terminal is disabled first, then the failure reported.
    bool OpenPort(Port port);
    void ClosePort();
    // The RS-485 record with the rate of the list and the route of the check box.
    void WriteRs485Props(bool withRate);
    // Opens the chosen port of the board in use. A board's RS-485 port is tried even where
    // the board claims none when `trySupport` (a board change): the failed open is then
    // reported and the terminal disabled, instead of leaving a terminal every Send fails in.
    void SetUpSelectedPort(bool trySupport);

    bool Write(const QByteArray& bytes);
    int32_t Read(char* buffer, int size);
    void Received(const QByteArray& bytes, bool show);
    void AppendText(const QByteArray& bytes);
    void StopFileSend(const QString& why);
    QString LogName() const;

    ToolHost& FHost;
    const Program FProgram;
    bool FFirst = true;
    int32_t FCurrBoardNo = 0;
    bool FReading = false;
    bool FSupportRs485 = false;
    bool FSupportUartPort = false;
    QFile FFile;
    QByteArray FMem;
    qsizetype FMemDropped = 0;
    qsizetype FLinesDropped = 0;
    // The open port: RS-485 or UART, of board FCurrBoardNo when it was opened.
    Rs485PortHandle FRs485;
    UartPortHandle FUart;
    // The file being sent: the file, the byte refused last, and ticks since a byte went out.
    QFile FSendFile;
    std::optional<char> FRefused;
    int FIdleTicks = 0;
};
