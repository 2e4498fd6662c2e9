// Downloads a 2 MiB image into a substitute board's configuration flash with every busy time
// at zero, and reports the bytes per second of the download dialog's thread beside a plain
// loop of the same register accesses, and the window thread's longest stall meanwhile.
//
//   FirmDownBench [program-timing]
// By default the download's own pauses (settle and ready-wait sleeps) are zero too, so both
// figures measure the library calls; "program-timing" keeps the programs' pauses.

#include "bench/WindowBench.h"
#include "board/RegisterAccess.h"
#include "download/fFirmDown.h"

#include <QEventLoop>
#include <QListWidget>
#include <QPlainTextEdit>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

constexpr qint64 kImageBytes = 2 << 20;

QByteArray makeImage() {
    QByteArray image(kImageBytes, '\0');
    for (qint64 i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 1);
    image[0] = char(0xFF);
    return image;
}

// The download's register accesses, in the same order, without thread or window.
double plainLoopBytesPerSecond(Program program, uint32_t board, const QByteArray& image) {
    const TFlashRegisters regs = FlashRegisters(program);
    const auto read = [&] { return RegisterValue(program, board, kFlashBar, regs.control); };
    const auto command = [&](uint32_t bit) {
        WriteRegister(program, board, kFlashBar, regs.control, read() | bit);
    };
    const auto waitReady = [&] {
        while (read() & FlashControl::Busy) {
        }
    };
    const auto started = std::chrono::steady_clock::now();
    command(FlashControl::Erase);
    waitReady();
    command(FlashControl::Reset);
    waitReady();
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.constData());
    const qint64 n = image.size();
    for (qint64 i = 0; i < n; ++i) {
        QlWriteByte(board, kFlashBar, regs.data, i < n - 1 ? bytes[i + 1] : 0xFF);
        if (i % kFlashPageBytes == kFlashPageBytes - 1 || i == n - 1) {
            command(FlashControl::Page);
            waitReady();
        }
    }
    command(FlashControl::Reset);
    command(FlashControl::Checksum);
    waitReady();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    return double(n) / took.count();
}

struct DialogRun {
    double bytesPerSecond = 0;
    double longestStallMs = 0;
    QString result;
};

// Through the dialog: Download clicked, the window's event loop running until the finish.
DialogRun dialogDownload(TfrmMain& window, const QByteArray& image, bool programTiming) {
    TfrmFwDownloadDlg dialog(window.Host(), &window);
    dialog.FCurrBoardNo = window.SelectedBoardNo;
    dialog.FBuffer = image;
    dialog.FBytesRead = image.size();
    dialog.FCheckSumValFromFile = ImageCheckSum(image);
    dialog.FIsReadAlready = true;
    if (!programTiming)
        dialog.FReadyWait =
            TReadyWait{1 << 30, std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
    dialog.show();
    // The first paint is not the download's.
    QCoreApplication::processEvents();

    bench::StallMeter stall;
    QEventLoop loop;
    QTimer done;
    done.setInterval(5);
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (!dialog.FStartDownLoadFlag) loop.quit();
    });
    stall.start();
    done.start();
    dialog.btDownload->click();
    loop.exec();
    const double seconds = stall.seconds();
    const QStringList status = dialog.memoStatus->toPlainText().split(u'\n');
    return {double(image.size()) / seconds, stall.longestMs(), status.last()};
}

} // namespace

int main(int argc, char* argv[]) {
    const bool programTiming = argc > 1 && std::string(argv[1]) == "program-timing";
    bench::Session session;
    const std::string config = (session.folder() + "/boards.conf").toStdString();
    std::ofstream(config) << "[board]\nmodel = 0x4190\n[flash]\nerase_us = 0\npage_us = 0\n"
                             "checksum_us = 0\n";
    ::setenv("QLSIM_CONFIG", config.c_str(), 1);
    QApplication app(argc, argv);
    const QByteArray image = makeImage();
    for (const Program program : {Program::Daq, Program::Dsa}) {
        TfrmMain window(program);
        window.FormActivate();
        window.lstCardList->setCurrentRow(0);
        const double plain = plainLoopBytesPerSecond(program, 0, image);
        const DialogRun run = dialogDownload(window, image, programTiming);
        std::printf("%s, %lld-byte image, busy times 0, %s:\n",
                    isDsa(program) ? "QLdsaTest" : "QLdaqTest", kImageBytes,
                    programTiming ? "the program's pauses" : "no pauses");
        std::printf("  plain register loop: %.2f MB/s\n", plain / 1e6);
        std::printf("  download dialog:     %.2f MB/s (%s)\n", run.bytesPerSecond / 1e6,
                    run.result.toLocal8Bit().constData());
        std::printf("  window thread's longest stall: %.1f ms\n", run.longestStallMs);
        std::printf("  messages: %s\n", session.messages.summary().c_str());
        session.messages.messages.clear();
    }
    return 0;
}
