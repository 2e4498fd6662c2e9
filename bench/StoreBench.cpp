// Records each program's fastest default board at its maximum rate through the main window's
// "Start Store" / "Stop Store" in real time, then plays the file back at one block per
// display. Reports: messages (overflow, store errors), the file's blocks against the blocks
// the board wrote while it recorded, the store's throughput against the board's data rate
// and against a plain sequential write of as many bytes into the same folder, and for the
// playback the window thread's longest stall and the memory before and after.
//
//   StoreBench [seconds per program, default 60] [folder, default the program's folder]

#include "acquisition/BoardInfo.h"
#include "bench/WindowBench.h"

#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QThread>

#include <fcntl.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    Program program;
    int board; // the fastest board of the default set
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lets the window's event loop run until `done` holds.
template <class Condition> void runUntil(Condition done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Writes `bytes` bytes in pieces of `piece` bytes into a new file; seconds taken, and seconds
// for the data to reach the disk after that.
std::pair<double, double> plainWrite(const QString& path, uint64_t bytes, size_t piece) {
    const std::vector<char> data(piece, 'x');
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const Clock::time_point start = Clock::now();
    for (uint64_t done = 0; done < bytes && fd >= 0; done += piece)
        if (::write(fd, data.data(), piece) != ssize_t(piece)) break;
    const double written = secondsSince(start);
    const Clock::time_point sync = Clock::now();
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    const double synced = secondsSince(sync);
    QFile::remove(path);
    return {written, synced};
}

void runProgram(const Run& run, int seconds, const QString& folder,
                bench::CollectMessages& messages) {
    TfrmMain window(run.program);
    window.FormActivate();
    window.FStorePath = QDir(folder).filePath(QStringLiteral("StoreTest.dat"));
    window.chkUseMasterSlave->setChecked(false);
    window.chkUseMasterSlaveClick();
    window.lstCardList->setCurrentRow(run.board);
    const TBoardInfo& info = *window.SelectedBoardInfo();
    const uint32_t rate = info.SpecInfo.MaxSampleRate;
    const uint32_t channels = info.SpecInfo.MaxChannelCountAI;
    bench::addAnalogChannels(uint32_t(window.SyncBoardNo), channels);
    bench::configure(window, rate, true, false);
    const auto group = uint32_t(window.SyncBoardNo);
    const int64_t scanSize = window.txtScanSize->text().toLongLong();

    window.btnStart->click();
    runUntil([&] { return window.ReadLoopStarted(); });
    const int64_t beforeStart = QlGetCurrentPos(group);
    window.btStartStore->click();
    const int64_t afterStart = QlGetCurrentPos(group);
    const Clock::time_point recording = Clock::now();
    runUntil([&] { return secondsSince(recording) >= seconds; });
    const int64_t beforeStop = QlGetCurrentPos(group);
    window.btStopStore->click();
    const int64_t afterStop = QlGetCurrentPos(group);
    const double recorded = secondsSince(recording);
    window.btnStop->click();
    QCoreApplication::processEvents();

    std::printf("%s board %d: %u Hz x %u channels, recorded for %.1f s into %s\n",
                run.program == Program::Daq ? "QLdaqTest" : "QLdsaTest", run.board, rate, channels,
                recorded, qPrintable(window.FStorePath));
    std::printf("  overflow or error while recording: %s\n", messages.summary().c_str());
    messages.messages.clear();

    window.btOpenFile->click();
    const int64_t fileBlocks = window.FFileInfo.nTotalBlockCount;
    std::printf("  file blocks %lld; the board wrote %lld..%lld blocks while it recorded\n",
                (long long)fileBlocks, (long long)((beforeStop - afterStart) / scanSize),
                (long long)((afterStop - beforeStart + scanSize - 1) / scanSize));
    const auto fileBytes = uint64_t(QFileInfo(window.FStorePath).size());
    const int32_t blockBytes = window.isDsa() ? window.FBoardInfoArrDsa[0].nBlockSize
                                              : window.FBoardInfoArrDaq[0].nBlockSize;
    const double boardRate = double(rate) * channels * (double(blockBytes) / scanSize / channels);
    std::printf(
        "  store: %.1f MB/s for a board making %.1f MB/s of samples (%.1f MB/s as floats)\n",
        double(fileBytes) / recorded / 1e6, boardRate / 1e6, double(rate) * channels * 4 / 1e6);
    const auto [written, synced] =
        plainWrite(QDir(folder).filePath(QStringLiteral("plain-write.bench")), fileBytes,
                   size_t(std::max(blockBytes, 1)));
    std::printf("  plain sequential write of %.0f MB: %.1f MB/s, then %.1f s to reach the disk\n",
                double(fileBytes) / 1e6, double(fileBytes) / written / 1e6, synced);

    // Playback at one block per display, through the window as a user plays it.
    window.edBlockIndex->setText(QStringLiteral("0"));
    (window.edBlockCount ? window.edBlockCount : window.edReadBlockCount)
        ->setText(QStringLiteral("1"));
    const double residentBefore = bench::memoryMiB("VmRSS");
    bench::StallMeter stall;
    stall.start();
    const Clock::time_point playing = Clock::now();
    window.btPlayFile->click();
    double residentMid = 0;
    runUntil([&] {
        if (residentMid == 0 && secondsSince(playing) > 1) residentMid = bench::memoryMiB("VmRSS");
        return !window.Playing();
    });
    stall.stop();
    std::printf("  playback of %lld blocks: %.1f s, window thread's longest stall %.1f ms, "
                "resident memory %.0f MiB before, %.0f MiB after 1 s, %.0f MiB at the end; "
                "messages: %s\n",
                (long long)fileBlocks, secondsSince(playing), stall.longestMs(), residentBefore,
                residentMid, bench::memoryMiB("VmRSS"), messages.summary().c_str());
    window.btCloseFile->click();
    QFile::remove(window.FStorePath);
}

} // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    bench::Session session;
    ::unsetenv("QLSIM_CONFIG");
    QApplication app(argc, argv);
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : writableProgramFolder();
    for (const Run& run : {Run{Program::Daq, 1}, Run{Program::Dsa, 0}}) {
        session.messages.messages.clear();
        runProgram(run, seconds, folder, session.messages);
        UnloadBoardLibrary();
    }
    return 0;
}
