/*
 * Programs a board's configuration flash on a worker thread. run erases, resets and checks that
 * the flash is ready, streams the image through WriteImage, then asks for the board's checksum and
 * reads it. Every wait polls the control register through WaitReady, which answers Yes, Timeout or
 * Stopped. A timeout or stop goes through finish, which resets the controller before posting the
 * end. Reports reach the window as TDownloadReport values through the HandOver mailbox, and
 * FProgressPercent holds the last posted percentage so a value is only posted when it changes.
 */
#include "download/DownloadThread.h"

#include "board/BoardLibrary.h"
#include "board/RegisterAccess.h"

#include <numeric>

namespace {

// A pause of 0 is none: even a zero sleep costs the timer slack.
void pause(std::chrono::milliseconds ms) {
    if (ms.count() > 0) QThread::msleep(ulong(ms.count()));
}

const QString kStillBusy = QStringLiteral("FW download error : Still Busy at the beginning!");

TDownloadEnd stopped() {
    TDownloadEnd end;
    end.stopped = true;
    return end;
}

TDownloadEnd failed(const QString& error) {
    TDownloadEnd end;
    end.error = error;
    return end;
}

TDownloadReport message(const QString& text) {
    TDownloadReport report;
    report.messages << text;
    return report;
}

TDownloadReport ended(TDownloadEnd end) {
    TDownloadReport report;
    report.end = std::move(end);
    return report;
}

TDownloadReport progress(int percent, const QStringList& lines = {}) {
    TDownloadReport report;
    report.progress << percent;
    report.lines = lines;
    return report;
}

} // namespace

TReadyWait DefaultReadyWait(Program program) {
    using std::chrono::milliseconds;
    // For DSA boards: 10000 reads, each after 10 ms and with no settle, so up to about 100 s of
    // polling. For other boards: 20000 reads after 1 ms each, so about 20 s, plus a 1 ms settle
    // after each command.
    return isDsa(program) ? TReadyWait{10000, milliseconds(10), milliseconds(0)}
                          : TReadyWait{20000, milliseconds(1), milliseconds(1)};
}

uint32_t ImageCheckSum(const QByteArray& image) {
    // Each char is widened through uint8_t, so bytes of 0x80 and above add 128..255 rather than a
    // negative value; for bytes 0xFF, 0x01 the sum is 256. Unsigned addition wraps modulo 2^32.
    return std::accumulate(image.begin(), image.end(), uint32_t(0),
                           [](uint32_t sum, char c) { return sum + uint8_t(c); });
}

// The later report's entries go after the earlier ones. Its end replaces the earlier end only when
// it has one, so a report without an end never erases an end that is already waiting.
void TDownloadReport::merge(TDownloadReport&& later) {
    progress += later.progress;
    lines += later.lines;
    messages += later.messages;
    if (later.end) end = std::move(later.end);
}

TDownloadThread::TDownloadThread(Program program, uint32_t board, QByteArray image, TReadyWait wait,
                                 HandOver<TDownloadReport>& report, QObject* parent)
    : QThread(parent), FProgram(program), FBoard(board), FImage(std::move(image)), FWait(wait),
      FRegs(FlashRegisters(program)), FReport(report) {}

// Both stop flags are set before wait(), so run leaves at its next Stopping check, which comes
// before each byte and each poll, and then posts a stopped end.
TDownloadThread::~TDownloadThread() {
    FStopDownload = true;
    requestInterruption();
    wait();
}

uint32_t TDownloadThread::ReadControl() const {
    return RegisterValue(FProgram, FBoard, kFlashBar, FRegs.control);
}

void TDownloadThread::WriteControl(uint32_t value) const {
    WriteRegister(FProgram, FBoard, kFlashBar, FRegs.control, value);
}

void TDownloadThread::Command(uint32_t bit) const {
    // A read-modify-write keeps every other bit of the control register as it was; this only ever
    // adds the command bit.
    WriteControl(ReadControl() | bit);
}

TDownloadThread::Ready TDownloadThread::WaitReady() const {
    // Stopping is checked before each sleep, so a stop takes effect within one sleep and one read.
    // With tries of 0 the loop never runs and the answer is Timeout.
    for (int i = 0; i < FWait.tries; ++i) {
        if (Stopping()) return Ready::Stopped;
        pause(FWait.sleep);
        if (!(ReadControl() & FlashControl::Busy)) return Ready::Yes;
    }
    return Ready::Timeout;
}

void TDownloadThread::Reset() const {
    Command(FlashControl::Reset);
    // A fixed 1 ms sleep that does not depend on FWait and cannot be interrupted.
    QThread::msleep(1);
}

TDownloadThread::Ready TDownloadThread::CommandAndWait(uint32_t bit) const {
    Command(bit);
    pause(FWait.settle);
    return WaitReady();
}

void TDownloadThread::run() {
    const auto finish = [this](TDownloadEnd end) {
        // The controller starts afresh whatever happened.
        Reset();
        Report(ended(std::move(end)));
    };
    // Only the DSA program gets a reset before the erase.
    if (isDsa(FProgram)) Reset();
    switch (CommandAndWait(FlashControl::Erase)) {
    case Ready::Yes:
        break;
    case Ready::Timeout:
        // The status message is posted before the failed end, so the window sees them in that
        // order.
        Report(message(kStillBusy));
        return finish(failed(QStringLiteral("FW download error : Erase Error!")));
    case Ready::Stopped:
        return finish(stopped());
    }
    // After a successful erase the controller is reset and must report ready again before any byte
    // is written.
    Reset();
    switch (WaitReady()) {
    case Ready::Yes:
        break;
    case Ready::Timeout:
        return finish(failed(QStringLiteral("FW download error : Ready Check Error!")));
    case Ready::Stopped:
        return finish(stopped());
    }
    // Progress 0 with two status lines, the second of them empty.
    Report(progress(0, {QStringLiteral("Start download ..."), QString()}));

    // WriteImage returns an end only on a stop or a failure; finish then resets the controller.
    if (auto failed = WriteImage()) return finish(std::move(*failed));

    Reset();
    Command(FlashControl::Checksum);
    const Ready summed = WaitReady();
    if (summed == Ready::Stopped) return finish(stopped());
    // A timed-out checksum command only adds a status message: the checksum register is still read
    // and the download ends as complete. Only a stop throws the checksum away.
    if (summed == Ready::Timeout) Report(message(kStillBusy));
    TDownloadEnd complete;
    complete.fpgaSum = RegisterValue(FProgram, FBoard, kFlashBar, FRegs.checksum);
    Report(ended(complete));
}

std::optional<TDownloadEnd> TDownloadThread::WriteImage() {
    const qint64 n = FImage.size();
    const auto* bytes = reinterpret_cast<const uint8_t*>(FImage.constData());
    for (qint64 i = 0; i < n; ++i) {
        // Stop is checked before every byte, so a stop leaves the flash half written.
        if (Stopping()) return stopped();
        // The board takes the image without its first byte and with 0xFF at the end.
        QlWriteByte(FBoard, kFlashBar, FRegs.data, i < n - 1 ? bytes[i + 1] : 0xFF);
        // A full page, or the last bytes, which would otherwise never be programmed.
        if (i % kFlashPageBytes != kFlashPageBytes - 1 && i != n - 1) continue;
        // The Page command goes out after byte indices kFlashPageBytes-1, 2*kFlashPageBytes-1 and
        // so on, and after n-1. For n = 3 the board gets bytes[1], bytes[2] and 0xFF, and one Page
        // command at i = 2.
        switch (CommandAndWait(FlashControl::Page)) {
        case Ready::Yes:
            break;
        case Ready::Timeout:
            return failed(
                QStringLiteral("FW download error : Still Busy during write! [%1]").arg(i));
        case Ready::Stopped:
            return stopped();
        }
        // Integer percentage of bytes written: for n = 1000 and a page ending at i = 255 it is
        // 256*100/1000 = 25. exchange stores the new value and returns the old one, so a repeated
        // percentage is not posted. An empty image never enters the loop, so there is no division
        // by zero.
        const int percent = int((i + 1) * 100 / n);
        if (percent != FProgressPercent.exchange(percent)) Report(progress(percent));
    }
    return std::nullopt;
}
