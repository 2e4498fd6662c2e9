// Needs the main window: runs are configured, started and shown there (loops: acquisition/).

#include "main/tests/MainWindowTestSupport.h"

#include "acquisition/BitsToText.h"
#include "acquisition/RawData.h"
#include "acquisition/ReadThread.h"
#include "simulator/core/SimHooks.h"
#include "simulator/core/SimSignals.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

namespace waveforms = sim::waveforms;

const char* const kReadThreadBoard = R"(
[clock]
pacing = manual
[board]
model = 0x1120
seq_no = 0x61
ai = 4
ctr = 2
di = 1
di32 = 1
min_rate = 1
)";

using AdvanceFn = bool (*)(uint32_t, uint32_t);

class ReadThread : public MainWindowTest {
protected:
    explicit ReadThread(const std::string& config = kReadThreadBoard) : MainWindowTest(config) {}

    // A window with the given analog channels registered and configured for 1000 Hz.
    void prepare(std::initializer_list<uint32_t> analog, const QString& scanSize = "50") {
        open();
        if (!daq()) window->chkUseMasterSlave->click();
        ASSERT_TRUE(QlSyncClearChannels(0));
        for (uint32_t ch : analog)
            ASSERT_TRUE(QlSyncAddChannel(0, ch));
        window->txtSamplingRate->setText("1000");
        window->txtScanSize->setText(scanSize);
        window->btnConfig->click();
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        advance = sim::findSimHook<AdvanceFn>(reinterpret_cast<const void*>(QlSyncStart.function),
                                              "QlSimAdvanceBlocks");
        ASSERT_NE(advance, nullptr);
    }

    void start() {
        window->btnStart->click();
        // Running once the thread has started the board and the window shows it.
        ASSERT_TRUE(waitFor([&] {
            return window->FReadThread && window->FReadThread->FStarted.load() && running();
        }));
    }

    // Stop, and the thread's last hand-overs applied.
    void stop() {
        window->btnStop->click();
        QCoreApplication::processEvents();
    }

    // Blocks written now, as the board's clock would write them.
    void produce(uint32_t blocks) { ASSERT_TRUE(advance(0, blocks)); }

    // Lets queued hand-overs reach the window until the condition holds (or a generous limit).
    bool waitFor(const std::function<bool()>& condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return true;
    }

    bool running() const { return window->btnStop->isEnabled(); }
    bool finished() const { return window->FReadThread && window->FReadThread->isFinished(); }
    void settle() {
        ASSERT_TRUE(waitFor([&] { return finished(); }));
        QCoreApplication::processEvents();
    }

    // The value a channel of board 0 shows for a scan: the library's counts times the gain.
    double expectedVolts(uint32_t channel, uint64_t scan) const {
        const double v = waveforms::aiShown(!daq(), 0, channel, scan);
        if (daq()) return double(10.0f / 32767) * std::round(v * 32767 / 10);
        const double factor = QlSyncGetChannelFactor(0, channel);
        return factor * std::round(v / factor);
    }

    AdvanceFn advance = nullptr;
};

} // namespace

TEST_P(ReadThread, ChartShowsTheKnownSignalBlockAfterBlock) {
    prepare({0, 2});
    start();
    EXPECT_TRUE(running());
    EXPECT_FALSE(window->btnStart->isEnabled());
    EXPECT_FALSE(window->chkUseMasterSlave->isEnabled()) << "the group stays as it runs";
    for (uint64_t block = 0; block < 2; ++block) {
        produce(1);
        ASSERT_TRUE(waitFor([&] {
            const auto& ys = window->Chart1->seriesValues(1);
            return ys.size() == 50 && std::fabs(ys[49] - expectedVolts(2, block * 50 + 49)) < 1e-3;
        })) << "block "
            << block;
        for (const auto& [series, channel] : {std::pair{0, 0u}, std::pair{1, 2u}}) {
            const auto& ys = window->Chart1->seriesValues(series);
            for (uint64_t j = 0; j < 50; ++j)
                ASSERT_NEAR(ys[j], expectedVolts(channel, block * 50 + j), 1e-9)
                    << "channel " << channel << " scan " << block * 50 + j;
        }
    }
    stop();
    EXPECT_FALSE(running());
    EXPECT_TRUE(window->btnStart->isEnabled());
    EXPECT_TRUE(window->btnClose->isEnabled());
    EXPECT_TRUE(window->chkUseMasterSlave->isEnabled());
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

// The window applies hand-overs only while there are some: idle, its apply timer is off; a
// run's passes start it, and it is off again once the run has ended and all is shown.
TEST_P(ReadThread, TheWindowWakesOnlyForHandOvers) {
    prepare({0});
    const QTimer* timer = window->findChild<QTimer*>("tmrApply");
    ASSERT_NE(timer, nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(timer->isActive());
    start();
    produce(1);
    ASSERT_TRUE(waitFor([&] { return window->Chart1->seriesValues(0).size() == 50; }));
    stop();
    EXPECT_TRUE(waitFor([&] { return !timer->isActive(); }));
}

TEST_P(ReadThread, CounterFrequencyAndDigitalPages) {
    open();
    if (!daq()) window->chkUseMasterSlave->click();
    ASSERT_TRUE(QlSyncClearChannels(0));
    ASSERT_TRUE(QlSyncAddChannel(0, 0));
    // An event counter beside a time counter at 80 MHz: a frequency meter.
    const auto addCounter = [&](uint32_t ch, int32_t kind) {
        if (daq()) {
            daq::TQlChannelCTR r{};
            r.Kind = kind;
            ASSERT_TRUE(QlSyncAddChannelCTRDaq(0, ch, &r));
        } else {
            dsa::TQlChannelCTR r{};
            r.Kind = kind;
            ASSERT_TRUE(QlSyncAddChannelCTRDsa(0, ch, &r));
        }
    };
    addCounter(0, 0);
    addCounter(1, 2);
    TQlChannelDI di{};
    di.Use32bit = 1;
    ASSERT_TRUE(QlSyncAddChannelDI(0, 0, &di));
    window->txtSamplingRate->setText("1000");
    window->txtScanSize->setText("50");
    window->btnConfig->click();
    ASSERT_EQ(window->FAcq.FFreqMeasures.size(), 1u);
    advance = sim::findSimHook<AdvanceFn>(reinterpret_cast<const void*>(QlSyncStart.function),
                                          "QlSimAdvanceBlocks");

    window->PageControl->setCurrentIndex(PageCounter);
    start();
    produce(1);
    // 1000 events a second at 1000 scans a second: the count is the scan number.
    ASSERT_TRUE(waitFor([&] {
        auto* item = window->grdCounter->item(0, 1);
        return item && item->text() == "49";
    }));
    EXPECT_EQ(window->ChartCTR->seriesValues(0).size(), 50u);
    EXPECT_EQ(window->ChartCTR->seriesValues(0)[10], 10.0);
    EXPECT_EQ(window->grdCounter->item(1, 1)->text(), QString::number(49 * 80000))
        << "the time counter's ticks";

    window->PageControl->setCurrentIndex(PageFrequency);
    produce(1);
    ASSERT_TRUE(waitFor([&] {
        auto* item = window->grdFrequency->item(0, 1);
        return item && item->text() == "1000";
    })) << "the substitute's input frequency";
    EXPECT_NEAR(window->ChartFreq->seriesValues(0).back(), 1000.0, 1e-9);

    window->PageControl->setCurrentIndex(PageDI);
    produce(1);
    // The first word of the third block, scan 100, on board 0's first DI channel.
    const QString expected = BitsToText(waveforms::diWord(0, 0, 100, true), 32, 4);
    ASSERT_TRUE(waitFor([&] {
        auto* item = window->grdDI32->item(0, 1);
        return item && item->text() == expected;
    }));

    // The analog chart's span cut to under half a scan during the run: no rows are shown and
    // the counter grid reads 0, nothing from before the block.
    window->PageControl->setCurrentIndex(PageCounter);
    window->lblBottomAxisMaxMouseDown({});
    window->txtAxisValue->setText("0.3");
    window->txtAxisValueKeyDown(Qt::Key_Return);
    produce(1);
    ASSERT_TRUE(waitFor([&] { return window->grdCounter->item(0, 1)->text() == "0"; }))
        << window->grdCounter->item(0, 1)->text().toStdString();
    EXPECT_TRUE(window->ChartCTR->seriesValues(0).empty());
    stop();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

TEST_P(ReadThread, RawLinesAndTheCaptureFile) {
    prepare({1});
    window->chkRawData->setChecked(true);
    window->chkSaveFile->setChecked(true);
    window->chkRawBin->setChecked(true);
    start();
    produce(1);
    // With the file every scan is listed, not only the chart's span.
    ASSERT_TRUE(waitFor([&] { return window->Memo1->lineCount() >= 50; }));
    stop();
    QCoreApplication::processEvents();
    const QStringList lines = window->Memo1->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 50);
    const double v = waveforms::aiShown(!daq(), 0, 1, 7);
    QString line7;
    if (daq())
        line7 = QStringLiteral("%1\t")
                    .arg(uint16_t(std::lround(v * 32767 / 10)), 4, 16, QLatin1Char('0'))
                    .toUpper();
    else
        line7 = QStringLiteral("%1\t")
                    .arg(uint32_t(int32_t(std::lround(v / QlSyncGetChannelFactor(0, 1))) -
                                  QlSyncGetChannelOffset(0, 1)),
                         8, 16, QLatin1Char('0'))
                    .toUpper();
    EXPECT_EQ(lines[7], line7);

    QFile capture(QDir(folder.path()).filePath("adccap.dat"));
    ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
    const QByteArray bytes = capture.readAll();
    ASSERT_GE(bytes.size(), 20);
    int32_t header[5];
    std::memcpy(header, bytes.constData(), sizeof header);
    EXPECT_EQ((std::vector<int32_t>(header, header + 5)),
              (std::vector<int32_t>{1, 0, 0, 1000, 50}));
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(bytes.constData() + 20), (bytes.size() - 20) / 2);
    const QStringList fileLines = text.split("\r\n");
    ASSERT_EQ(fileLines.size(), 51) << "fifty lines, each ending in CR LF";
    EXPECT_EQ(fileLines[7], line7);
    EXPECT_TRUE(fileLines[50].isEmpty());
}

TEST_P(ReadThread, ScaledLinesShowValues) {
    prepare({0});
    window->chkRawData->setChecked(true);
    window->chkRawScaled->setChecked(true);
    start();
    produce(1);
    ASSERT_TRUE(waitFor([&] { return window->Memo1->lineCount() >= 50; }));
    stop();
    const QStringList lines = window->Memo1->toPlainText().split('\n');
    TRawLine expected;
    expected.appendScaled(expectedVolts(0, 3));
    EXPECT_EQ(lines.value(3), expected.toString() + "  ");
}

TEST_P(ReadThread, SnapshotCountsOnlyReadyBlocks) {
    prepare({0});
    window->chkSnapshot->setChecked(true);
    window->txtSnapshot->setText("2");
    window->chkRawData->setChecked(true);
    start();
    // Passes without a block do not count: the run goes on until two blocks were shown.
    QThread::msleep(20);
    EXPECT_TRUE(running());
    produce(3);
    settle();
    EXPECT_FALSE(running());
    EXPECT_EQ(window->Memo1->lineCount(), 100) << "two blocks of fifty scans";
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    // The run has stopped the acquisition: another stop finds none.
    EXPECT_FALSE(QlSyncStop(0));

    window->txtSnapshot->setText("0");
    window->Memo1->clear();
    start();
    produce(1);
    settle();
    EXPECT_EQ(window->Memo1->toPlainText(), "") << "count 0 ends at the first ready block, unshown";
}

// "Clear list" shows only the newest block's lines, also after the window showed the one
// before.
TEST_P(ReadThread, ClearListKeepsOnlyTheNewestBlock) {
    prepare({0});
    window->chkSnapshot->setChecked(true);
    window->txtSnapshot->setText("2");
    window->chkRawData->setChecked(true);
    window->chkClearList->setChecked(true);
    start();
    produce(1);
    ASSERT_TRUE(waitFor([&] { return window->Memo1->lineCount() >= 50; }));
    produce(2);
    settle();
    EXPECT_FALSE(running());
    EXPECT_EQ(window->Memo1->lineCount(), 50) << "one block of fifty scans";
    EXPECT_EQ(window->Memo1->linesLeftOut(), 0);
}

TEST_P(ReadThread, StopWhileWaitingForData) {
    prepare({0});
    start();
    stop();
    EXPECT_TRUE(window->FReadThread == nullptr);
    EXPECT_FALSE(running());
    EXPECT_TRUE(window->btnConfig->isEnabled());
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

TEST_P(ReadThread, ConfigAndStartConfiguresFirst) {
    prepare({0});
    window->lblSetSampleRate->clear();
    window->txtSamplingRate->setText("500");
    window->chkConfigStart->setChecked(true);
    start();
    EXPECT_EQ(window->lblSetSampleRate->text(), "500");
    stop();
}

// A read that fails ends the run with the library's message, whatever the fault: the LED
// shows red and Start and Close are offered again. An overflow's dump lists the registers
// the board left.
TEST_P(ReadThread, AFailedReadEndsTheRunWithTheLibrarysMessage) {
    const struct {
        const char* name;
        const char* fault;
        uint32_t blocks; // written before the fault shows; none: the first read fails
        const char* message;
        const char* dumped; // a line of the failure dump, when there is one
    } cases[] = {
        {"a refused read", "[fault]\nentry = QlSyncGetDataEx\ncode = 2305\n", 0, "DMA Error",
         nullptr},
        {"an overflow", "[overflow]\ncode = 2308\nafter = 1\n", 3, "Buffer Overwrite",
         "0x0400: 0x00000904"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        recorder.messages.clear();
        sim.writeConfig(std::string(kReadThreadBoard) + c.fault);
        prepare({0});
        if (c.blocks == 0) {
            window->btnStart->click();
        } else {
            start();
            produce(c.blocks);
        }
        settle();
        EXPECT_FALSE(running());
        EXPECT_TRUE(window->btnStart->isEnabled());
        EXPECT_TRUE(window->btnClose->isEnabled());
        EXPECT_EQ(recorder.messages, QStringList{c.message});
        EXPECT_GT(window->pnlLed->palette().color(QPalette::Window).red(), 0);
        EXPECT_EQ(window->pnlLed->palette().color(QPalette::Window).green(), 0)
            << "red for the failed read";
        if (c.dumped) {
            EXPECT_TRUE(window->Memo1->toPlainText().contains(c.dumped))
                << window->Memo1->toPlainText().toStdString();
        }
    }
}

QL_BOTH_PROGRAMS(ReadThread);

namespace {

// Three boards led by board 0, each with two analog inputs in the group.
const char* const kThreeBoards = R"(
[clock]
pacing = manual
[board]
model = 0x1120
seq_no = 0x81
mode = 0x10001
ai = 4
[board]
model = 0x1120
seq_no = 0x82
mode = 0x10002
ai = 4
[board]
model = 0x1120
seq_no = 0x83
mode = 0x10003
ai = 4
)";

class ReadThreadGroup : public ReadThread {
protected:
    ReadThreadGroup() : ReadThread(kThreeBoards) {}
};

} // namespace

TEST_P(ReadThreadGroup, EveryBoardOfTheGroupFeedsTheChart) {
    open();
    if (!daq()) window->chkUseMasterSlave->click();
    ASSERT_EQ(window->GroupMaxChannelCountAI, 12);
    ASSERT_TRUE(QlSyncClearChannels(0));
    for (uint32_t ch : {1u, 4u, 11u})
        ASSERT_TRUE(QlSyncAddChannel(0, ch)); // one channel per board
    window->txtSamplingRate->setText("1000");
    window->txtScanSize->setText("40");
    window->btnConfig->click();
    ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    advance = sim::findSimHook<AdvanceFn>(reinterpret_cast<const void*>(QlSyncStart.function),
                                          "QlSimAdvanceBlocks");
    start();
    produce(1);
    ASSERT_TRUE(waitFor([&] { return window->Chart1->seriesValues(2).size() == 40; }));
    stop();
    // Board b's channel c: the waveform of that board and channel, on the shared clock.
    const struct {
        int series;
        uint32_t board, channel;
    } expected[] = {{0, 0, 1}, {1, 1, 0}, {2, 2, 3}};
    for (const auto& e : expected) {
        const auto& ys = window->Chart1->seriesValues(e.series);
        for (uint64_t j = 0; j < 40; j += 13) {
            const double v = waveforms::aiShown(!daq(), e.board, e.channel, j);
            const double factor = daq() ? double(10.0f / 32767)
                                        : double(QlSyncGetChannelFactor(0, e.series == 0   ? 1
                                                                           : e.series == 1 ? 4
                                                                                           : 11));
            const double shown =
                daq() ? factor * std::round(v * 32767 / 10) : factor * std::round(v / factor);
            EXPECT_NEAR(ys[j], shown, 1e-9) << "board " << e.board << " scan " << j;
        }
    }
}

TEST_P(ReadThread, ResetAllRestartsTheCounters) {
    open();
    if (!daq()) window->chkUseMasterSlave->click();
    ASSERT_TRUE(QlSyncClearChannels(0));
    if (daq()) {
        daq::TQlChannelCTR r{};
        ASSERT_TRUE(QlSyncAddChannelCTRDaq(0, 0, &r));
    } else {
        dsa::TQlChannelCTR r{};
        ASSERT_TRUE(QlSyncAddChannelCTRDsa(0, 0, &r));
    }
    window->txtSamplingRate->setText("1000");
    window->txtScanSize->setText("50");
    window->btnConfig->click();
    advance = sim::findSimHook<AdvanceFn>(reinterpret_cast<const void*>(QlSyncStart.function),
                                          "QlSimAdvanceBlocks");
    window->PageControl->setCurrentIndex(PageCounter);
    start();
    produce(2);
    ASSERT_TRUE(waitFor([&] {
        auto* item = window->grdCounter->item(0, 1);
        return item && item->text() == "99";
    }));
    (daq() ? window->btnResetAllCTR : window->btnResetCTR)->click();
    produce(1);
    // Counting starts over with the next block: its last scan is the 49th since the reset.
    ASSERT_TRUE(waitFor([&] {
        auto* item = window->grdCounter->item(0, 1);
        return item && item->text() == "49";
    }));
    stop();
}

QL_BOTH_PROGRAMS(ReadThreadGroup);

namespace {

class AutoStart : public ReadThread {
protected:
    AutoStart() : ReadThread(std::string(kThreeBoards)) {}
};

} // namespace

TEST_P(AutoStart, TheSettingsFileStartsARunByItself) {
    writeSettings("[Auto "
                  "Start]\nIsAutoStart=1\nAutoStartSamples=2000\nAutoStartScanSize="
                  "100\nAutoStartSnapshot=3\n");
    open();
    if (daq()) {
        EXPECT_EQ(window->FReadThread, nullptr)
            << "only the dynamic-signal program starts by itself";
        return;
    }
    ASSERT_TRUE(waitFor([&] { return running(); }));
    EXPECT_TRUE(window->chkUseMasterSlave->isChecked());
    EXPECT_EQ(QlSyncGetChannelCount(0), 12) << "every analog input of the group";
    EXPECT_TRUE(window->chkConfigStart->isChecked());
    EXPECT_TRUE(window->chkSnapshot->isChecked());
    EXPECT_EQ(window->txtSnapshot->text(), "3");
    EXPECT_EQ(window->txtScanSize->text(), "100");
    EXPECT_EQ(window->lblSetSampleRate->text(), "2000") << "configured again by the run";
    stop();
}

QL_BOTH_PROGRAMS(AutoStart);

TEST_P(ReadThread, SpectrumPeakSitsAtTheSignalsFrequencyAndAmplitude) {
    if (!daq()) GTEST_SKIP() << "only the data-acquisition program has the spectrum page";
    // 960 scans hold whole periods of both sines (32 and 48 scans): each lies on a bin.
    prepare({0, 2}, "960");
    window->PageControl->setCurrentIndex(PageFFT);
    start();
    produce(1);
    ASSERT_TRUE(waitFor([&] { return window->Label10->text() == "31.25 Hz"; }))
        << window->Label10->text().toStdString();
    const double amplitude = window->Label11->text().chopped(2).toDouble();
    EXPECT_NEAR(amplitude, waveforms::aiAmplitude(0, 0), 5e-4);
    const auto& lines = window->Chart2->seriesValues(0);
    ASSERT_EQ(lines.size(), 480u) << "half the block, the Nyquist line left out";
    EXPECT_NEAR(lines[30], waveforms::aiAmplitude(0, 0), 5e-4);
    EXPECT_LT(lines[29], 1e-3);

    // The report follows the selected series from the next pass on.
    window->lstFFTSeries->setCurrentRow(1);
    produce(1);
    ASSERT_TRUE(waitFor([&] { return window->Label10->text() == "20.833333 Hz"; }))
        << window->Label10->text().toStdString();
    EXPECT_NEAR(window->Label11->text().chopped(2).toDouble(), waveforms::aiAmplitude(0, 2), 5e-4);
    stop();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();

    // The next run starts with an empty spectrum chart, whatever page it shows.
    window->PageControl->setCurrentIndex(PageAnalog);
    start();
    produce(1);
    ASSERT_TRUE(waitFor([&] { return !window->Chart1->seriesValues(0).empty(); }));
    EXPECT_TRUE(window->Chart2->seriesValues(0).empty());
    stop();
}

TEST_P(ReadThread, ALengthTheTransformRefusesEndsTheRunOnTheSpectrumPage) {
    if (!daq()) GTEST_SKIP() << "only the data-acquisition program has the spectrum page";
    prepare({0}, "2053"); // a prime above 1021
    window->PageControl->setCurrentIndex(PageFFT);
    start();
    produce(1);
    settle();
    EXPECT_EQ(recorder.messages,
              QStringList{"Prime factor for FFT length too large. Change value for "
                          "cMaxPrimeFactor in FFTs unit"});
    EXPECT_TRUE(window->btnStart->isEnabled());
}
