// The CAN controllers and buses of simulator/CanController.md, on a clock the test drives.

#include "simulator/core/SimHooks.h"
#include "simulator/tests/SimTestSupport.h"

#include <vector>

namespace {

const char* const kCanBoards = R"(
[clock]
pacing = manual
[board]
model = 0x1120
seq_no = 0x51
can = 2
[board]
model = 0x1120
seq_no = 0x52
can = 2
[board]
model = 0x4190
seq_no = 0x53
)";

constexpr uint32_t kNoCanBoard = 2;

// The controller registers the tests look at.
constexpr uint32_t kCanStat = 0x0E, kCanCtrl = 0x0F, kTec = 0x1C, kCnf1 = 0x2A, kCanIntF = 0x2C,
                   kEflg = 0x2D, kTxB0Ctrl = 0x30, kRxB0SidH = 0x61;
constexpr uint32_t kTxEp = 0x10, kTxWar = 0x04, kEwarn = 0x01, kTxBo = 0x20;
constexpr uint32_t kModeNormal = 0, kModeListenOnly = 3, kModeConfig = 4;

// Frame lengths: 47 bits standard, 67 extended, 8 per data byte.
constexpr uint32_t frameMicros(uint32_t rate, uint32_t bytes, bool extended = false) {
    return ((extended ? 67 : 47) + 8 * bytes) * 1000000 / rate;
}

class SimCan : public SimLibraryTest {
protected:
    SimCan(const std::string& config = kCanBoards) : SimLibraryTest(config) {}

    void SetUp() override {
        SimLibraryTest::SetUp();
        for (uint32_t b = 0; b < 3; ++b)
            ASSERT_TRUE(QlOpen(b));
    }

    void advance(uint32_t us) {
        // Looked up once: some tests move the clock tens of thousands of times.
        if (!advanceHook_)
            advanceHook_ = sim::findSimHook<decltype(&QlSimAdvanceTime)>(
                reinterpret_cast<const void*>(QlOpenCAN.function), "QlSimAdvanceTime");
        ASSERT_TRUE(advanceHook_ && advanceHook_(us));
    }
    decltype(&QlSimAdvanceTime) advanceHook_ = nullptr;

    // A reloaded library has its hook elsewhere.
    void restart() {
        advanceHook_ = nullptr;
        SimLibraryTest::restart();
    }

    bool setProp(uint32_t board, uint32_t bus, TQlBoardCanProp p) {
        return daq() ? QlSetPropCANDaq(board, bus, &p) : QlSetPropCANDsa(board, bus, p);
    }

    // Opens the board's CAN and sets both buses, enabled, at the given rates.
    void openBuses(uint32_t board, int32_t rate0, int32_t rate1, bool listenOnly0 = false,
                   bool enable1 = true) {
        ASSERT_TRUE(QlOpenCAN(board));
        TQlBoardCanProp p{};
        p.Enabled = 1;
        p.InternalClock = 1;
        p.BaudRate = rate0;
        p.ListenOnly = listenOnly0;
        ASSERT_TRUE(setProp(board, 0, p));
        p.ListenOnly = 0;
        p.Enabled = enable1;
        p.BaudRate = rate1;
        ASSERT_TRUE(setProp(board, 1, p));
    }

    static TQlBoardCanFrame frame(uint32_t bus, uint32_t id, std::vector<uint8_t> data,
                                  bool extended = false) {
        TQlBoardCanFrame f{};
        f.CanNo = uint8_t(bus);
        f.ArbitrationId = id;
        f.IsExtended = extended;
        f.DataLength = uint8_t(data.size());
        std::copy(data.begin(), data.end(), f.Data);
        return f;
    }

    static std::vector<TQlCanRawFrame> readAll(uint32_t board) {
        const TQlCanRawFrame* frames = nullptr;
        const int32_t n = QlReadCANRawFrame(board, &frames);
        EXPECT_GE(n, 0) << lastError();
        return n > 0 ? std::vector<TQlCanRawFrame>(frames, frames + n)
                     : std::vector<TQlCanRawFrame>{};
    }

    static uint32_t param(uint32_t board, uint32_t id) {
        uint32_t v = 0;
        EXPECT_TRUE(QlGetParam(board, id, &v));
        return v;
    }

    // A controller register through the bridge, as the register window reaches it.
    uint32_t bridgeRead(uint32_t board, uint32_t controller, uint32_t reg, uint32_t bytes = 1) {
        const uint32_t command = controller << 15 | reg << 8 | (bytes - 1) << 4 | 1;
        EXPECT_TRUE(writeDword(board, 0x6000, command));
        advance(10);
        EXPECT_EQ(readDword(board, 0x6000) & 1, 0u);
        return readDword(board, 0x6004);
    }
    void bridgeWrite(uint32_t board, uint32_t controller, uint32_t reg, uint32_t value,
                     uint32_t bytes = 1) {
        EXPECT_TRUE(writeDword(board, 0x6004, value));
        EXPECT_TRUE(writeDword(board, 0x6000, controller << 15 | reg << 8 | (bytes - 1) << 4 | 3));
        advance(10);
    }
    uint32_t readDword(uint32_t board, uint32_t offset) {
        return daq() ? QlReadDword(board, 1, offset) : QlReadDwordEx(board, 1, offset);
    }
    bool writeDword(uint32_t board, uint32_t offset, uint32_t value) {
        return daq() ? QlWriteDword(board, 1, offset, value)
                     : QlWriteDwordEx(board, 1, offset, value);
    }
};

} // namespace

TEST_P(SimCan, LoopbackCableCarriesFramesToTheOtherBusOnly) {
    openBuses(0, 500000, 500000);
    ASSERT_TRUE(QlStartCAN(0));
    const TQlBoardCanFrame sent[] = {frame(1, 291, {1, 2, 3}), frame(1, 0x1ABCDE, {}, true),
                                     frame(1, 0x7FF, {1, 2, 3, 4, 5, 6, 7, 8})};
    for (const auto& f : sent)
        ASSERT_EQ(QlWriteCAN(0, &f, 1), 1);
    // Polling time 10 ms: nothing reaches the host before the first poll.
    advance(9000);
    EXPECT_TRUE(readAll(0).empty());
    advance(1000);
    const auto got = readAll(0);
    ASSERT_EQ(got.size(), 3u);
    // Bus 0 received them in the order written, each at the end of its own frame time.
    uint32_t end = 0;
    const uint32_t lengths[] = {3, 0, 8};
    for (size_t i = 0; i < 3; ++i) {
        const bool ext = sent[i].IsExtended;
        const uint32_t id = ext ? sent[i].ArbitrationId : sent[i].ArbitrationId << 18;
        EXPECT_EQ(got[i].IdWord, (ext ? 1u << 30 : 0u) | id) << i;
        EXPECT_EQ(got[i].InfoWord >> 24 & 0xF, lengths[i]);
        end += frameMicros(500000, lengths[i], ext);
        EXPECT_EQ(got[i].InfoWord & 0xFFFFFF, end / 10) << "100 kHz ticks at the frame's end";
        EXPECT_TRUE(std::equal(sent[i].Data, sent[i].Data + 8, got[i].Data));
    }
    // Sent by bus 1: TX0IF..TX2IF there, RX0IF on bus 0; nobody counted errors.
    EXPECT_EQ(param(0, QlParam::Can0Status), 0x01u);
    EXPECT_EQ(param(0, QlParam::Can1Status), 0x1Cu);
    EXPECT_EQ(param(0, QlParam::Can0ErrorCount), 0u);
    EXPECT_EQ(param(0, QlParam::Can1ErrorCount), 0u);
}

// Nobody acknowledges: the sender counts 8 per try up to error-passive, its frames stay held.
TEST_P(SimCan, UnacknowledgedFramesStayPendingAtErrorPassive) {
    struct Case {
        const char* what;
        int32_t rate1;
        bool enable1;
        bool listenOnly1;
        uint32_t receiverCount; // bus 1's error count afterwards
    };
    const Case cases[] = {
        {"other bus disabled", 500000, false, false, 0},
        {"rate mismatch", 250000, true, false, 128},
        {"other bus listen-only", 500000, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        ASSERT_TRUE(QlOpen(0));
        ASSERT_TRUE(QlOpenCAN(0));
        TQlBoardCanProp p{};
        p.Enabled = 1;
        p.BaudRate = 500000;
        ASSERT_TRUE(setProp(0, 0, p));
        p.Enabled = c.enable1;
        p.ListenOnly = c.listenOnly1;
        p.BaudRate = c.rate1;
        ASSERT_TRUE(setProp(0, 1, p));
        ASSERT_TRUE(QlStartCAN(0));
        const auto f = frame(0, 0x123, {1, 2, 3});
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(QlWriteCAN(0, &f, 1), 1);
        // One try and its error frame last 71 + 14 bits, 22 more once error-passive.
        advance(100000);
        EXPECT_EQ(QlWriteCAN(0, &f, 1), -1);
        EXPECT_EQ(lastError(), QlError::FifoFull);
        EXPECT_EQ(param(0, QlParam::Can0ErrorCount), 128u);
        EXPECT_EQ(param(0, QlParam::Can0Status) >> 8, kTxEp | kTxWar | kEwarn);
        EXPECT_EQ(param(0, QlParam::Can1ErrorCount), c.receiverCount);
        EXPECT_TRUE(readAll(0).empty());
    }
}

TEST_P(SimCan, BusFaultDrivesTheSenderBusOff) {
    const std::string config = std::string(kCanBoards) + "[can fault]\nboard = 0\nbus = 0\n";
    sim_.writeConfig(config);
    restart();
    ASSERT_TRUE(QlOpen(0));
    openBuses(0, 1000000, 1000000);
    ASSERT_TRUE(QlStartCAN(0));
    const auto f = frame(0, 5, {9});
    ASSERT_EQ(QlWriteCAN(0, &f, 1), 1);
    advance(50000);
    EXPECT_EQ(param(0, QlParam::Can0Status) >> 8 & kTxBo, kTxBo);
    EXPECT_EQ(param(0, QlParam::Can0ErrorCount), 255u);
    // 32 tries to pass 255; the receiver counted each destroyed frame.
    EXPECT_EQ(param(0, QlParam::Can1ErrorCount), 32u);
    EXPECT_TRUE(readAll(0).empty());
}

TEST_P(SimCan, BusLoadLimitsWhatASenderGetsThrough) {
    openBuses(0, 1000000, 1000000);
    ASSERT_TRUE(QlStartCAN(0));
    const auto f = frame(1, 0x100, {1, 2, 3, 4, 5, 6, 7, 8});
    const uint32_t frame8 = frameMicros(1000000, 8); // 111 µs
    uint32_t accepted = 0, refused = 0;
    // A writer offering a frame every 50 µs for 100 ms.
    for (uint32_t t = 0; t < 100000; t += 50) {
        (QlWriteCAN(0, &f, 1) == 1 ? accepted : refused) += 1;
        advance(50);
    }
    EXPECT_GT(refused, 0u);
    size_t received = 0;
    for (auto batch = readAll(0); !batch.empty(); batch = readAll(0))
        received += batch.size();
    // The bus carries one frame per 111 µs, the buffers hold the rest.
    EXPECT_EQ(received, 100000 / frame8);
    EXPECT_EQ(accepted, received + 3);
}

TEST_P(SimCan, BitRatesAndModesFollowTheController) {
    ASSERT_TRUE(QlOpenCAN(0));
    struct Case {
        int32_t asked;
        bool accepted;
        int32_t made;
    };
    const Case cases[] = {{33330, true, 33333},     {83333, true, 83333}, {500000, true, 500000},
                          {1000000, true, 1000000}, {10000, true, 10000}, {9999, false, 0},
                          {1000001, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        TQlBoardCanProp p{};
        p.BaudRate = c.asked;
        EXPECT_EQ(setProp(0, 0, p), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(lastError(), QlError::InvalidValue);
            continue;
        }
        TQlBoardCanProp back{};
        ASSERT_TRUE(QlGetPropCAN(0, 0, &back));
        EXPECT_EQ(back.BaudRate, c.made);
    }
    // The mode register: configuration until started, then normal or listen-only.
    EXPECT_EQ(bridgeRead(0, 0, kCanStat) >> 5, kModeConfig);
    openBuses(1, 125000, 125000, true);
    ASSERT_TRUE(QlStartCAN(1));
    EXPECT_EQ(bridgeRead(1, 0, kCanStat) >> 5, kModeListenOnly);
    EXPECT_EQ(bridgeRead(1, 1, 0x7E) >> 5, kModeNormal) << "CANSTAT at every row's end";
    ASSERT_TRUE(QlStopCAN(1));
    EXPECT_EQ(bridgeRead(1, 1, kCanStat) >> 5, kModeConfig);
}

TEST_P(SimCan, EntriesFollowTheOpenStartStopRules) {
    TQlBoardCanProp p{};
    const auto f = frame(0, 1, {});
    const TQlCanRawFrame* frames = nullptr;
    EXPECT_FALSE(QlOpenCAN(kNoCanBoard));
    EXPECT_EQ(lastError(), QlError::NotSupported);
    EXPECT_FALSE(QlStartCAN(0));
    EXPECT_EQ(lastError(), QlError::CannotStart);
    EXPECT_FALSE(QlGetPropCAN(0, 0, &p));
    EXPECT_EQ(lastError(), QlError::NotStarted);
    EXPECT_EQ(QlReadCANRawFrame(0, &frames), -1);
    ASSERT_TRUE(QlOpenCAN(0));
    EXPECT_FALSE(QlGetPropCAN(0, 2, &p));
    EXPECT_EQ(lastError(), QlError::InvalidChannelNo);
    p.Enabled = 1;
    ASSERT_TRUE(setProp(0, 0, p));
    EXPECT_FALSE(QlStartCAN(0)) << "an enabled bus without a rate";
    EXPECT_EQ(lastError(), QlError::CannotStart);
    EXPECT_EQ(QlWriteCAN(0, &f, 1), -1) << "not started: configuration mode";
    EXPECT_EQ(lastError(), QlError::NotStarted);
    p.BaudRate = 125000;
    ASSERT_TRUE(setProp(0, 0, p));
    ASSERT_TRUE(QlStartCAN(0));
    EXPECT_FALSE(QlStartCAN(0));
    EXPECT_EQ(lastError(), QlError::AlreadyStarted);
    const TQlBoardCanFrame bad[] = {frame(0, 0x800, {}), frame(0, 0x20000000, {}, true)};
    for (const auto& b : bad) {
        EXPECT_EQ(QlWriteCAN(0, &b, 1), -1);
        EXPECT_EQ(lastError(), QlError::InvalidValue);
    }
    auto nine = frame(0, 1, {});
    nine.DataLength = 9;
    EXPECT_EQ(QlWriteCAN(0, &nine, 1), -1);
    ASSERT_TRUE(QlStopCAN(0));
    EXPECT_FALSE(QlStopCAN(0));
    EXPECT_EQ(lastError(), QlError::NotStarted);
}

// What the FIFO holds at a stop still reaches the host, also after the stop.
TEST_P(SimCan, StopDeliversWhatWasReceived) {
    ASSERT_TRUE(QlSetParam(0, QlParam::CanPollingTime, 1000));
    openBuses(0, 1000000, 1000000);
    ASSERT_TRUE(QlStartCAN(0));
    const auto f = frame(1, 7, {7});
    ASSERT_EQ(QlWriteCAN(0, &f, 1), 1);
    advance(1000);
    EXPECT_TRUE(readAll(0).empty()) << "the poll is a second away";
    ASSERT_TRUE(QlStopCAN(0));
    EXPECT_EQ(readAll(0).size(), 1u);
    EXPECT_TRUE(readAll(0).empty());
}

TEST_P(SimCan, OverflowsAreReportedOnceAndLoseOnlyWhatDidNotFit) {
    struct Case {
        const char* what;
        uint32_t pollMs;
        uint32_t readAfterMs;
        int32_t code;
    };
    // At 1 Mbit/s one 8-byte frame takes 111 µs: 9 009 frames a second.
    const Case cases[] = {
        {"FIFO between polls", 1000, 1000, QlError::FifoFull},
        {"host queue between reads", 10, 5000, QlError::BufferOverwrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        ASSERT_TRUE(QlOpen(0));
        ASSERT_TRUE(QlSetParam(0, QlParam::CanPollingTime, c.pollMs));
        openBuses(0, 1000000, 1000000);
        ASSERT_TRUE(QlStartCAN(0));
        const auto f = frame(1, 0x10, {1, 2, 3, 4, 5, 6, 7, 8});
        const TQlCanRawFrame* frames = nullptr;
        int32_t failed = 0;
        // A frame offered every 100 µs keeps the bus full.
        for (uint32_t us = 0; us < c.readAfterMs * 1000; us += 100) {
            QlWriteCAN(0, &f, 1);
            advance(100);
        }
        if (QlReadCANRawFrame(0, &frames) < 0) failed = lastError();
        EXPECT_EQ(failed, c.code);
        EXPECT_GT(QlReadCANRawFrame(0, &frames), 0) << "the frames kept are still there";
    }
}

TEST_P(SimCan, InjectedInterruptErrorFailsTheRead) {
    sim_.writeConfig(std::string(kCanBoards) +
                     "[fault]\nentry = QlReadCANRawFrame\ncode = 2307\ncount = 1\n");
    restart();
    ASSERT_TRUE(QlOpen(0));
    openBuses(0, 1000000, 1000000, false, false);
    ASSERT_TRUE(QlStartCAN(0));
    const TQlCanRawFrame* frames = nullptr;
    EXPECT_EQ(QlReadCANRawFrame(0, &frames), -1);
    EXPECT_EQ(lastError(), QlError::InterruptNotCleared);
    EXPECT_EQ(QlReadCANRawFrame(0, &frames), 0);
    // What the program dumps then: CANSTAT, CANINTE, EFLG, CANINTF of each controller; bus 1
    // is not enabled and stays in configuration mode.
    EXPECT_EQ(readDword(0, 0x600C), kModeNormal << 29);
    EXPECT_EQ(readDword(0, 0x6010), kModeConfig << 29);
}

TEST_P(SimCan, CablesJoinBusesOfDifferentBoards) {
    sim_.writeConfig(std::string(kCanBoards) + "[cable]\nbuses = 0.0 1.1\n");
    restart();
    for (uint32_t b = 0; b < 2; ++b) {
        ASSERT_TRUE(QlOpen(b));
        openBuses(b, 250000, 250000);
        ASSERT_TRUE(QlStartCAN(b));
    }
    const auto toBoard1 = frame(0, 0x55, {0x55});
    const auto alone = frame(1, 0x66, {0x66}); // board 0's bus 1 is now on a cable of its own
    ASSERT_EQ(QlWriteCAN(0, &toBoard1, 1), 1);
    ASSERT_EQ(QlWriteCAN(0, &alone, 1), 1);
    advance(20000);
    const auto got = readAll(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].IdWord, 1u << 31 | 0x55u << 18) << "received on board 1's bus 1";
    EXPECT_TRUE(readAll(0).empty());
    EXPECT_EQ(param(0, QlParam::Can1ErrorCount), 128u);
}

// The bridge reaches every register of either controller, in every mode.
TEST_P(SimCan, BridgeReadsAndWritesControllerRegisters) {
    openBuses(0, 500000, 500000);
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "started" : "configuration mode");
        if (started) {
            ASSERT_TRUE(QlStartCAN(0));
        }
        for (uint32_t controller = 0; controller < 2; ++controller) {
            // A transmit buffer's identifier: plain registers, up to four at a time.
            bridgeWrite(0, controller, kTxB0Ctrl + 1, 0x44332211, 4);
            EXPECT_EQ(bridgeRead(0, controller, kTxB0Ctrl + 1, 4), 0x44332211u);
            EXPECT_EQ(bridgeRead(0, controller, kTxB0Ctrl + 2, 2), 0x3322u);
            // Bit timing changes only in configuration mode.
            const uint32_t cnf1 = bridgeRead(0, controller, kCnf1);
            bridgeWrite(0, controller, kCnf1, cnf1 ^ 1);
            EXPECT_EQ(bridgeRead(0, controller, kCnf1), started ? cnf1 : cnf1 ^ 1);
            bridgeWrite(0, controller, kCnf1, cnf1);
            // Error counters are the controller's.
            bridgeWrite(0, controller, kTec, 0x77);
            EXPECT_EQ(bridgeRead(0, controller, kTec), 0u);
        }
    }
    // A frame requested through the bridge goes out as one from QlWriteCAN does.
    bridgeWrite(0, 1, kTxB0Ctrl + 1, 0x24 | 0x60 << 8, 2); // SIDH, SIDL: id 0x123
    bridgeWrite(0, 1, kTxB0Ctrl + 5, 0x01);                // DLC 1
    bridgeWrite(0, 1, kTxB0Ctrl, 0x08);                    // TXREQ
    advance(10000);
    const auto got = readAll(0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].IdWord, 0x123u << 18);
    EXPECT_EQ(bridgeRead(0, 0, kRxB0SidH, 2), 0x6024u);
    EXPECT_EQ(bridgeRead(0, 0, kCanIntF) & 1, 1u);
    bridgeWrite(0, 0, kCanIntF, 0);
    EXPECT_EQ(bridgeRead(0, 0, kCanIntF), 0u);
    // Reset all: both controllers back to configuration mode with no bit rate.
    ASSERT_TRUE(writeDword(0, 0x6000, 0x10009));
    advance(10);
    EXPECT_EQ(bridgeRead(0, 1, kCanCtrl), 0x87u);
    EXPECT_EQ(bridgeRead(0, 0, kEflg), 0u);
    // Commands the bridge does not know.
    EXPECT_FALSE(writeDword(0, 0x6000, 0x20000));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
}

TEST_P(SimCan, SilentControllerStaysBusy) {
    sim_.writeConfig(std::string(kCanBoards) + "[can fault]\nboard = 0\nbus = 1\nkind = silent\n");
    restart();
    ASSERT_TRUE(QlOpen(0));
    ASSERT_TRUE(QlOpenCAN(0));
    ASSERT_TRUE(writeDword(0, 0x6000, 1u << 15 | kCanStat << 8 | 1));
    advance(1000000);
    EXPECT_EQ(readDword(0, 0x6000) & 1, 1u);
    EXPECT_FALSE(writeDword(0, 0x6000, kCanStat << 8 | 1)) << "refused while busy";
}

QL_BOTH_PROGRAMS(SimCan);
