// Both CAN buses of a board fully loaded at 1 Mbit/s (about 9 000 frames a second each) by
// another board on the same cables, received by the CAN terminal's receive thread in real
// time: every frame of bus 0 logged in order, the window thread's longest stall, memory at
// the start and the end, and the receive thread's CPU time per frame.
//
//   CanTermBench [seconds, default 60]

#include "bench/WindowBench.h"
#include "terminals/fCanTerm.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

const char* const kBoards = R"(
[board]
model = 0x1120
seq_no = 0x81
mode = 0x10001
master = 1
ai = 4
can = 2
[board]
model = 0x1120
seq_no = 0x82
mode = 0x10002
ai = 4
can = 2
[cable]
buses = 0.0 1.0
[cable]
buses = 0.1 1.1
)";

constexpr uint32_t kRate = 1000000;

// Board 1 sends on both buses as fast as its transmit buffers take frames.
class Feeder {
public:
    Feeder() {
        QlOpenCAN(1);
        for (uint32_t bus = 0; bus < 2; ++bus) {
            TQlBoardCanProp p{};
            p.Enabled = 1;
            p.BaudRate = int32_t(kRate);
            QlSetPropCANDaq(1, bus, &p);
        }
        QlStartCAN(1);
        thread_ = std::thread([this] { run(); });
    }
    ~Feeder() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    uint64_t sent(uint32_t bus) const { return sent_[bus]; }

private:
    void run() {
        // Its CPU time is not the window's.
        pthread_setname_np(pthread_self(), "can-feeder");
        TQlBoardCanFrame f{};
        f.DataLength = 8;
        while (!stop_) {
            bool full = true;
            for (uint32_t bus = 0; bus < 2; ++bus) {
                f.CanNo = uint8_t(bus);
                f.ArbitrationId = uint32_t(sent_[bus] & 0x7FF);
                std::memcpy(f.Data, &sent_[bus], 8);
                if (QlWriteCAN(1, &f, 1) == 1) {
                    ++sent_[bus];
                    full = false;
                }
            }
            if (full) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sent_[2]{};
    std::thread thread_;
};

} // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    bench::Session session;
    QFile config(QDir(session.folder()).filePath("boards.ini"));
    config.open(QIODevice::WriteOnly);
    config.write(kBoards);
    config.close();
    ::setenv("QLSIM_CONFIG", config.fileName().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    TfrmMain window(Program::Daq);
    window.FormActivate();
    window.FLogFolder = session.folder();
    window.lstCardList->setCurrentRow(0);
    window.btnCanTermClick();
    auto* term = window.findChild<TfrmCanTerm*>();
    for (int bus = 0; bus < 2; ++bus) {
        term->lstChannelListCAN->setCurrentRow(bus);
        term->cmbBaudRateCAN->setEditText(QString::number(kRate));
        emit term->cmbBaudRateCAN->activated(0);
        term->chkSync_100K->click();
        term->lstChannelListCAN->item(bus)->setCheckState(Qt::Checked);
    }
    term->chkUseHex->setChecked(false);
    term->chkAutoClear->setChecked(false);

    bench::RunMeasure m;
    bench::StallMeter stall;
    const double startMiB = bench::memoryMiB("VmRSS");
    term->btnReadStart->click();
    Feeder feeder;
    m.before = bench::threadCpu();
    stall.start();
    QTimer::singleShot(seconds * 1000, [&] {
        m.after = bench::threadCpu();
        m.residentMiB = bench::memoryMiB("VmRSS");
        stall.stop();
        feeder.stop();
        // The last frames on the wire and the last poll.
        QThread::msleep(100);
        term->btnReadStop->click();
        QApplication::exit(0);
    });
    QApplication::exec();
    m.longestStallMs = stall.longestMs();

    QFile log(term->LogFileName());
    log.open(QIODevice::ReadOnly);
    uint64_t logged = 0, backwards = 0;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine();
        if (line.startsWith("CAN Read")) continue;
        ++logged;
        if (line.contains("<====")) ++backwards;
    }
    std::printf("CAN terminal, both buses at %u bit/s for %d s\n", kRate, seconds);
    std::printf("  messages: %s\n", session.messages.summary().c_str());
    std::printf("  frames sent: bus 0 %llu, bus 1 %llu (%.0f frames/s each)\n",
                (unsigned long long)feeder.sent(0), (unsigned long long)feeder.sent(1),
                double(feeder.sent(0)) / seconds);
    std::printf("  bus 0 frames logged: %llu, time stamps going back: %llu\n",
                (unsigned long long)logged, (unsigned long long)backwards);
    const double frames = double(feeder.sent(0) + feeder.sent(1));
    std::printf("  CPU s: window %.2f, receive thread %.2f; per frame received: %.2f us\n",
                m.cpu(bench::windowThreadName()), m.cpu("TReadThreadCAN"),
                m.cpu("TReadThreadCAN") * 1e6 / frames);
    std::printf("  window thread's longest stall: %.1f ms\n", m.longestStallMs);
    std::printf("  resident memory: %.0f MiB at the start, %.0f MiB at the end\n", startMiB,
                m.residentMiB);
    return 0;
}
