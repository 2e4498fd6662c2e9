#pragma once

// TDownloadThread writes an FPGA configuration image into a board's configuration flash
// through the board's flash-programming registers: erase, ready check, the image byte by
// byte in 256-byte pages, and the board's checksum at the end. Every wait for the flash
// happens here, never on the window's thread; the window learns of progress, status lines
// and the end through a hand-over mailbox.

#include "board/Program.h"
#include "board/Registers.h"
#include "platform/HandOver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

// How long the flash may stay busy: `tries` reads of the control register, each after
// `sleep`; `settle` is the pause after giving a command. Tests shorten them.
struct TReadyWait {
    int tries;
    std::chrono::milliseconds sleep;
    std::chrono::milliseconds settle;
};
TReadyWait DefaultReadyWait(Program program);

// The byte sum of an image, modulo 2^32.
uint32_t ImageCheckSum(const QByteArray& image);

// How a download ended. Any end but a complete one leaves the flash erased or half written.
struct TDownloadEnd {
    bool stopped = false; // the user stopped it
    QString error;        // why it failed; empty when it did not
    uint32_t fpgaSum = 0; // the board's checksum, read after a complete download
};

// What the thread hands to the window: progress, status lines and boxes in order, and the
// end. Progress is reported only when the percentage changes, so at most 101 values wait.
struct TDownloadReport {
    QList<int> progress;
    QStringList lines;
    QStringList messages;
    std::optional<TDownloadEnd> end;

    void merge(TDownloadReport&& later);
    std::size_t backlog() const {
        return std::size_t(progress.size() + lines.size() + messages.size());
    }
};

class TDownloadThread : public QThread {
public:
    // `image` is the file as read; its first byte is not sent and 0xFF ends the stream, as
    // the board side expects.
    TDownloadThread(Program program, uint32_t board, QByteArray image, TReadyWait wait,
                    HandOver<TDownloadReport>& report, QObject* parent);
    ~TDownloadThread() override;

    // Set by the window to stop the download before the next byte or wait.
    std::atomic<bool> FStopDownload{false};
    std::atomic<int> FProgressPercent{0};

protected:
    void run() override;

private:
    enum class Ready { Yes, Timeout, Stopped };

    bool Stopping() const { return FStopDownload || isInterruptionRequested(); }
    uint32_t ReadControl() const;
    void WriteControl(uint32_t value) const;
    // Reads the control register and writes it back with `bit` added.
    void Command(uint32_t bit) const;
    Ready WaitReady() const;
    void Reset() const;
    // Gives a command, lets it settle and waits for the flash to finish it.
    Ready CommandAndWait(uint32_t bit) const;
    void Report(TDownloadReport&& report) { FReport.post(std::move(report)); }
    // Streams the image; returns the end when it did not complete.
    std::optional<TDownloadEnd> WriteImage();

    const Program FProgram;
    const uint32_t FBoard;
    const QByteArray FImage;
    const TReadyWait FWait;
    const TFlashRegisters FRegs;
    HandOver<TDownloadReport>& FReport;
};
