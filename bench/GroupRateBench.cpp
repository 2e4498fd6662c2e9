// Runs a master/slave group of N boards of a program's fastest model through the main window,
// as a bench engineer does: "Use Multi-Board", every analog input of every board, the
// maximum rate, blocks of a hundredth of a second, "Graph" on and "Raw Data" as asked, in
// real time. Reports whether the group overflowed, the CPU time of the window, the reading
// loop and the board clock, the reading loop's time per sample, the window thread's longest
// stall and the resident memory.
//
//   GroupRateBench daq|dsa N [seconds, default 60] [raw]

#include "acquisition/BoardInfo.h"
#include "bench/WindowBench.h"
#include "board/ParamIds.h"

#include <QFile>
#include <QListWidget>

#include <cstring>
#include <string>

namespace {

// The fastest model of each program's default board set: its configuration keys but serial,
// slot and chain position.
const char* const kFastestDaq = "model = 0x4190\nai = 8\nmax_rate = 5000000\ntimebase = 80000000\n"
                                "input_range = 5\nfpga_main = 0x210\n";
const char* const kFastestDsa = "model = 0x1210\nboard_type = 0x0201\nai = 16\nctr = 4\ndi = 1\n"
                                "max_rate = 204800\nresolution = 24\ntimebase = 26214400\n";

// N boards in one chain: the first its master, the last terminating it.
std::string boardSet(const char* model, int boards) {
    std::string text;
    for (int i = 0; i < boards; ++i) {
        const int32_t mode = i == 0            ? QlBoardMode::Master
                             : i == boards - 1 ? QlBoardMode::SlaveTerm
                                               : QlBoardMode::Slave;
        text += "[board]\n" + std::string(model) + "seq_no = " + std::to_string(i + 1) +
                "\nslot = " + std::to_string(i + 3) + "\nmode = " + std::to_string(mode) +
                "\nmaster = " + (i == 0 ? "1" : "0") +
                "\nterm = " + (i == boards - 1 && i > 0 ? "1" : "0") + "\n";
    }
    return text;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool dsa = argc > 1 && std::strcmp(argv[1], "dsa") == 0;
    const bool daq = argc > 1 && std::strcmp(argv[1], "daq") == 0;
    const int boards = argc > 2 ? std::atoi(argv[2]) : 0;
    if (!(daq || dsa) || boards < 1) {
        std::fprintf(stderr, "usage: GroupRateBench daq|dsa N [seconds] [raw]\n");
        return 2;
    }
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 60;
    const bool rawData = argc > 4 && std::strcmp(argv[4], "raw") == 0;
    const Program program = dsa ? Program::Dsa : Program::Daq;

    bench::Session session;
    const QString config = session.folder() + "/boards.ini";
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        file.write(boardSet(dsa ? kFastestDsa : kFastestDaq, boards).c_str());
    }
    ::setenv("QLSIM_CONFIG", config.toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);

    {
        TfrmMain window(program);
        window.FormActivate();
        window.lstCardList->setCurrentRow(0);
        window.chkUseMasterSlave->setChecked(false);
        window.chkUseMasterSlave->click();
        const TBoardInfo& info = *window.SelectedBoardInfo();
        const uint32_t rate = info.SpecInfo.MaxSampleRate;
        const auto channels = uint32_t(window.GroupMaxChannelCountAI);
        bench::addAnalogChannels(uint32_t(window.SyncBoardNo), channels);
        bench::configure(window, rate, true, rawData);

        const bench::RunMeasure m = bench::runFor(window, seconds);
        std::printf("%s, %d boards: %u Hz x %u channels for %d s\n",
                    dsa ? "QLdsaTest" : "QLdaqTest", boards, rate, channels, seconds);
        bench::printReport(m, session.messages, double(rate) * channels * seconds, true, rawData);
    }
    UnloadBoardLibrary();
    return 0;
}
