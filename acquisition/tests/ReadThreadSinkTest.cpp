// The reading loops on the substitute boards with no window: a recording sink stands where
// the window would, so what a run hands over, and when, is seen directly.

#include "acquisition/ReadThread.h"
#include "acquisition/ReadThreadLV.h"
#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "board/ParamIds.h"
#include "simulator/core/SimHooks.h"
#include "simulator/core/SimSignals.h"
#include "tests/ManualBoard.h"
#include "tests/SimulatorFixture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <mutex>
#include <vector>

namespace {

namespace waveforms = sim::waveforms;

constexpr int kScanSize = 100;

class RecordingSink final : public AcquisitionSink {
public:
    explicit RecordingSink(TRunOptions options) : FOptions(std::move(options)) {}

    TRunOptions options() const override { return FOptions; }
    std::size_t postPass(TPassUpdate&& pass) override {
        const std::lock_guard lock(FMutex);
        passes.push_back(std::move(pass));
        return 0;
    }
    std::size_t pendingMemoLines() const override { return 0; }
    void postPosition(const QString&, bool) override {}
    void blink(bool overflow) override {
        const std::lock_guard lock(FMutex);
        overflows += overflow ? 1 : 0;
    }
    void callFailed(const std::optional<CallFailure>& failure) override {
        const std::lock_guard lock(FMutex);
        failures.push_back(failure);
    }
    void runStarted() override {
        const std::lock_guard lock(FMutex);
        ++started;
    }
    void runEnded(const QString& error, bool) override {
        const std::lock_guard lock(FMutex);
        ended.push_back(error);
    }

    // The first pass that showed the given page, once there is one.
    std::optional<TPassUpdate> pageShown(int page) const {
        const std::lock_guard lock(FMutex);
        for (const TPassUpdate& p : passes)
            if (p.page == page) return p;
        return std::nullopt;
    }
    template <class Read> void read(Read f) const {
        const std::lock_guard lock(FMutex);
        f(*this);
    }
    bool hasEnded() const {
        const std::lock_guard lock(FMutex);
        return !ended.empty();
    }

    std::vector<TPassUpdate> passes;
    std::vector<std::optional<CallFailure>> failures;
    std::vector<QString> ended;
    int started = 0;
    int overflows = 0;

private:
    const TRunOptions FOptions;
    mutable std::mutex FMutex;
};

template <class Condition> bool waitUntil(Condition done) {
    for (int i = 0; i < 10000; ++i) {
        if (done()) return true;
        QThread::msleep(1);
    }
    return false;
}

enum class Loop { InPlace, Copying };

struct Case {
    Program program;
    Loop loop;
};

class ReadThreadSink : public ::testing::TestWithParam<Case> {
protected:
    explicit ReadThreadSink(const std::string& config = kManualBoard) : sim(config) {
        EXPECT_TRUE(LoadBoardLibrary(program()));
        EXPECT_TRUE(QlInitialBoards());
    }
    ~ReadThreadSink() override {
        thread.reset();
        UnloadBoardLibrary();
    }

    Program program() const { return GetParam().program; }
    bool dsa() const { return program() == Program::Dsa; }

    // Analog inputs 0 and 1, counter 0 counting events beside counter 1 counting time, one
    // 32-bit digital input; 100 scans per block at 1000 Hz.
    TAcqContext configure() {
        EXPECT_TRUE(QlOpen(0));
        QlSyncClear();
        EXPECT_TRUE(QlSyncSetMaster(0));
        EXPECT_TRUE(QlSyncClearChannels(0));
        for (uint32_t ch : {0u, 1u})
            EXPECT_TRUE(QlSyncAddChannel(0, ch));
        EXPECT_TRUE(addCounter(program(), 0, 0));
        EXPECT_TRUE(addCounter(program(), 1, 2));
        TQlChannelDI di{};
        di.Use32bit = 1;
        EXPECT_TRUE(QlSyncAddChannelDI(0, 0, &di));
        if (dsa()) {
            EXPECT_TRUE(
                QlSyncSetParam(0, QlParam::SampleRateFloat, std::bit_cast<uint32_t>(1000.0f)));
        } else {
            EXPECT_TRUE(QlSyncSetParam(0, QlParam::SampleRateNumerator, 1000));
            EXPECT_TRUE(QlSyncSetParam(0, QlParam::SampleRateDivisor, 1));
        }
        EXPECT_TRUE(QlSyncSetParam(0, QlParam::ScanSize, kScanSize));
        EXPECT_TRUE(QlSyncSetParam(0, QlParam::DmaBlockCount, 8));
        EXPECT_TRUE(QlSyncConfigure(0));

        TAcqContext c;
        c.program = program();
        c.SyncBoardNo = 0;
        c.BoardCount = 1;
        c.FChannelCountAI = 2;
        c.FChannelCountCTR = 2;
        c.FChannelCountDI = 1;
        c.FCNTDataVec = {0, 1};
        c.FActiveChannelsCNT = 2;
        // The dynamic-signal boards give their factors; the others are read at +/-10 V.
        for (uint32_t ch : {0u, 1u}) {
            c.FCorrGain.push_back(dsa() ? QlSyncGetChannelFactor(0, ch) : 10.0f / 32767);
            c.FCorrOffset.push_back(dsa() ? QlSyncGetChannelOffset(0, ch) : 0);
        }
        c.FCorrPacked.assign(2, false);
        return c;
    }

    static TRunOptions optionsFor(int page) {
        TRunOptions o;
        o.ActivePage = page;
        o.ScanSizeText = QString::number(kScanSize);
        o.SnapshotText = QStringLiteral("0");
        o.LoopDelayText = QStringLiteral("0");
        o.SamplingRateText = QStringLiteral("1000");
        return o;
    }

    // Starts a loop of the case's kind and waits until it has started the group.
    void start(const TAcqContext& context, int page) {
        sink = std::make_unique<RecordingSink>(optionsFor(page));
        auto shared = std::make_shared<const TAcqContext>(context);
        if (GetParam().loop == Loop::Copying)
            thread = std::make_unique<TReadThreadForLV>(shared, *sink);
        else
            thread = std::make_unique<TReadThread>(shared, *sink);
        thread->start();
        ASSERT_TRUE(waitUntil([&] { return thread->FStarted.load() || thread->isFinished(); }));
    }

    static bool advance(uint32_t blocks) { return advanceBlocks(blocks); }

    void stop() {
        thread->requestInterruption();
        thread->wait();
    }

    SimulatorEnvironment sim;
    std::unique_ptr<RecordingSink> sink;
    std::unique_ptr<TAcqThread> thread;
};

// The analog page carries each channel's block as the library delivers it, scaled by the
// context's factors (in place) or by the library (copying), in the same unit either way.
TEST_P(ReadThreadSink, AnalogPageShowsTheBlocksValues) {
    start(configure(), PageAnalog);
    ASSERT_TRUE(advance(1));
    ASSERT_TRUE(waitUntil([&] { return sink->pageShown(PageAnalog).has_value(); }));
    stop();
    const TPassUpdate pass = *sink->pageShown(PageAnalog);
    ASSERT_EQ(pass.series.size(), 2u);
    for (uint32_t ch : {0u, 1u}) {
        ASSERT_EQ(pass.series[ch].size(), size_t(kScanSize));
        for (uint64_t j = 0; j < uint64_t(kScanSize); ++j) {
            const double expected = waveforms::aiShown(dsa(), 0, ch, j);
            ASSERT_NEAR(pass.series[ch][j], expected, std::abs(expected) * 1e-3 + 5e-4)
                << "channel " << ch << " scan " << j;
        }
    }
    sink->read([](const RecordingSink& s) {
        EXPECT_EQ(s.started, 1);
        EXPECT_EQ(s.ended, std::vector<QString>{QString()});
    });
}

// The counter page's totals travel in the pass: the run, not the window, counts them.
TEST_P(ReadThreadSink, CounterTotalsTravelInThePass) {
    start(configure(), PageCounter);
    ASSERT_TRUE(advance(1));
    ASSERT_TRUE(waitUntil([&] { return sink->pageShown(PageCounter).has_value(); }));
    stop();
    const TPassUpdate pass = *sink->pageShown(PageCounter);
    ASSERT_TRUE(pass.hasTotals);
    ASSERT_EQ(pass.totals.FSumCTR.size(), 2u);
    // The grid shows the last row of the page: scan 99 of the first block.
    const uint64_t last = kScanSize - 1;
    const auto events =
        int64_t(waveforms::events(last, waveforms::counterInputHz(0, 0), kTimebase, kDivisor));
    const auto ticks = int64_t(waveforms::events(last, waveforms::tickHz(0), kTimebase, kDivisor));
    EXPECT_EQ(pass.totals.FSumCTR[0], events);
    EXPECT_EQ(pass.totals.FSumCTR[1], ticks);
    EXPECT_EQ(pass.cells.at({TGrid::Counter, 1, 1}), QString::number(events));
}

const Case kCases[] = {{Program::Daq, Loop::InPlace},
                       {Program::Daq, Loop::Copying},
                       {Program::Dsa, Loop::InPlace},
                       {Program::Dsa, Loop::Copying}};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.program == Program::Daq ? "Daq" : "Dsa") +
           (info.param.loop == Loop::InPlace ? "InPlace" : "Copying");
}

INSTANTIATE_TEST_SUITE_P(Loops, ReadThreadSink, ::testing::ValuesIn(kCases), caseName);

// A read the library refuses ends the run: the sink hears of the failure, then of the end
// with the library's text; nothing waits for a window.
class ReadThreadSinkFailure : public ReadThreadSink {
protected:
    ReadThreadSinkFailure()
        : ReadThreadSink(std::string(kManualBoard) +
                         "[fault]\nentry = QlSyncGetDataEx\ncode = 2305\n"
                         "[fault]\nentry = QlSyncGetDataEx4\ncode = 2305\n") {}
};

TEST_P(ReadThreadSinkFailure, AFailedReadEndsTheRunWithTheLibrarysText) {
    start(configure(), PageAnalog);
    ASSERT_TRUE(waitUntil([&] { return sink->hasEnded(); }));
    thread->wait();
    const QString text = QString::fromStdString(BoardErrorText(program(), 2305));
    sink->read([&](const RecordingSink& s) {
        EXPECT_EQ(s.ended, std::vector<QString>{text});
        ASSERT_FALSE(s.failures.empty());
        ASSERT_TRUE(s.failures.back().has_value());
        EXPECT_EQ(QString::fromStdString(s.failures.back()->text), text);
        EXPECT_GE(s.overflows, 1) << "the LED blinks red for the failed read";
    });
}

INSTANTIATE_TEST_SUITE_P(Loops, ReadThreadSinkFailure, ::testing::ValuesIn(kCases), caseName);

} // namespace
