// Needs the main window: "&Config" reads its fields and shows the rates it gets.

#include "main/tests/MainWindowTestSupport.h"

#include "board/ParamIds.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <bit>

namespace {

const char* const kTwoBoards = R"(
[board]
model = 0x1120
seq_no = 0x41
mode = 0x10001
ai = 16
ctr = 4
min_rate = 0
timebase = 80000000
[board]
model = 0x4190
seq_no = 0x42
mode = 0x10002
ai = 8
min_rate = 0
timebase = 80000000
)";

class Configuration : public MainWindowTest {
protected:
    Configuration() : MainWindowTest(kTwoBoards) {}

    // Reads one library parameter for a board. A failed read records a test failure naming the id
    // and returns 0, so any comparison that follows also fails.
    uint32_t param(uint32_t board, uint32_t id) {
        uint32_t v = 0;
        EXPECT_TRUE(QlGetParam(board, id, &v)) << id;
        return v;
    }
    // Fills both fields and clicks Config. The scan size defaults to "1000" so that cases varying
    // only the rate still pass the scan-size check.
    void configure(const QString& rate, const QString& scan = "1000") {
        window->txtSamplingRate->setText(rate);
        window->txtScanSize->setText(scan);
        window->btnConfig->click();
    }
};

} // namespace

// The rate leaves as an integer numerator over a divisor: "123.25" travels as 12325 over 100,
// "10000" as 10000 over 1. The label must give back exactly the typed text.
TEST_P(Configuration, RateTravelsAsNumeratorAndDivisor) {
    if (!daq()) GTEST_SKIP() << "the other program sends the rate as a float";
    open();
    // A channel must be registered first, or the configuration is refused with the message checked
    // in TheBoardsOwnRefusalIsShown.
    ASSERT_TRUE(QlSyncAddChannel(0, 0));
    const struct {
        const char* rate;
        uint32_t numerator, divisor;
        const char* shown;
    } cases[] = {
        {"2.5", 25, 10, "2.5"},           {"0.5", 5, 10, "0.5"},
        {"10000", 10000, 1, "10000"},     {"0.1", 1, 10, "0.1"},
        {"123.25", 12325, 100, "123.25"},
    };
    for (const auto& c : cases) {
        configure(c.rate);
        EXPECT_TRUE(recorder.messages.isEmpty())
            << c.rate << ": " << recorder.messages.join(" | ").toStdString();
        EXPECT_EQ(param(0, QlParam::SampleRateDivisor), c.divisor) << c.rate;
        EXPECT_EQ(param(0, QlParam::SampleRateNumerator), c.numerator) << c.rate;
        // Board 1 gets the same divisor as board 0, so every board of the group receives the rate,
        // not only board 0.
        EXPECT_EQ(param(1, QlParam::SampleRateDivisor), c.divisor)
            << "the whole group takes the rate";
        EXPECT_EQ(window->lblSetSampleRate->text(), c.shown) << c.rate;
    }
}

// Each bad rate or scan size gives exactly one message and leaves ScanSize at the value read
// before the loop, so nothing reached the board.
TEST_P(Configuration, BadInputIsRefusedBeforeAnythingIsSent) {
    open();
    ASSERT_TRUE(QlSyncAddChannel(0, 0));
    const uint32_t scanBefore = param(0, QlParam::ScanSize);
    const struct {
        const char* rate;
        const char* scan;
        const char* message;
    } cases[] = {
        {"0", "1000", "Error Sampling rate"}, {"-5", "1000", "Error Sampling rate"},
        {"abc", "1000", "Convertion Error"},  {"100", "1k", "Convertion Error"},
        {"100", "0", "Error ScanSize"},       {"100", "-1", "Error ScanSize"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the equality check sees only that case's single message.
        recorder.messages.clear();
        configure(c.rate, c.scan);
        EXPECT_EQ(recorder.messages, QStringList{c.message}) << c.rate << " / " << c.scan;
        EXPECT_EQ(param(0, QlParam::ScanSize), scanBefore);
    }
    recorder.messages.clear();
    // The rate and scan size here are valid, so the only error left is that SyncBoardNo is below
    // 0.
    window->SyncBoardNo = -1; // no group built yet
    configure("100");
    EXPECT_EQ(recorder.messages, QStringList{"Error Master board not Defined"});
}

TEST_P(Configuration, TheBoardsOwnRefusalIsShown) {
    open();
    window->SyncBoardNo = 0;
    if (!daq()) window->chkUseMasterSlave->click();
    // With every channel cleared, the library itself refuses; its text is shown unchanged, and
    // Start stays enabled after the refusal.
    ASSERT_TRUE(QlSyncClearChannels(0));
    recorder.messages.clear();
    configure("100");
    EXPECT_EQ(recorder.messages, QStringList{"Must added channel 1 or more"});
    EXPECT_TRUE(window->btnStart->isEnabled());

    ASSERT_TRUE(QlSyncAddChannel(0, 1));
    recorder.messages.clear();
    // A block count of 1 is refused with its own message.
    window->edDmaBlockCount->setText("1");
    configure("100");
    EXPECT_EQ(recorder.messages, QStringList{"Invalid Block Count"});
    window->edDmaBlockCount->setText("many"); // 32 when not a number
    recorder.messages.clear();
    configure("100");
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    // Text that is not a number falls back to 32, and that value is what the board receives.
    EXPECT_EQ(param(0, QlParam::DmaBlockCount), 32u);
}

TEST_P(Configuration, ScalingFollowsTheBoard) {
    open();
    if (!daq()) window->chkUseMasterSlave->click();
    ASSERT_TRUE(QlSyncClearChannels(0));
    // Two channels give two gain entries and an analog channel count of 2.
    for (uint32_t ch : {1u, 17u})
        ASSERT_TRUE(QlSyncAddChannel(0, ch));
    configure("10000");
    ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    ASSERT_EQ(window->FAcq.FCorrGain.size(), 2u);
    EXPECT_EQ(window->FAcq.FChannelCountAI, 2);
    if (daq()) {
        // The selected board decides: 10 V boards, then the 5 MHz board's 5 V range.
        EXPECT_EQ(std::bit_cast<uint32_t>(window->FAcq.FCorrGain[1]), 0x39A00140u);
        // Selecting board 1 and configuring again gives both channels the same gain, so the gain
        // follows the selected board rather than the channel.
        window->lstCardList->setCurrentRow(1);
        configure("10000");
        EXPECT_EQ(std::bit_cast<uint32_t>(window->FAcq.FCorrGain[0]), 0x39200140u);
        EXPECT_EQ(std::bit_cast<uint32_t>(window->FAcq.FCorrGain[1]), 0x39200140u);
    } else {
        // In the other program, gain and offset come straight from the library's per-channel
        // factor and offset, and neither channel is packed.
        EXPECT_EQ(window->FAcq.FCorrGain[1], QlSyncGetChannelFactor(0, 17));
        EXPECT_EQ(window->FAcq.FCorrOffset[0], QlSyncGetChannelOffset(0, 1));
        EXPECT_EQ(window->FAcq.FCorrPacked, (std::vector<bool>{false, false}));
        const QStringList memo = window->Memo1->toPlainText().split('\n');
        // The memo prints the gain with 18 decimals, then the offset as 32-bit hex followed by its
        // signed value, so -3 appears as FFFFFFFD(-3).
        const QString expected =
            QString::asprintf("Gain[%.18f]", double(window->FAcq.FCorrGain[0])) +
            QStringLiteral("Offset[FFFFFFFD(-3)]");
        EXPECT_TRUE(memo.contains(expected)) << memo.join(" | ").toStdString();
        // 80 MHz / 8000 exactly; the group's master answers the rate it makes.
        EXPECT_EQ(window->lblSetSampleRate->text(), "10000");
        EXPECT_EQ(window->lblPossibleSr->text(), "10000");
        EXPECT_EQ(window->edWantedSr->text(), "10000");
    }
}

TEST_P(Configuration, RateChecksAnswerWhatTheClockCanMake) {
    open();
    ASSERT_TRUE(QlSyncAddChannel(0, 0));
    if (daq()) {
        window->txtSamplingRate->setText("30000000");
        // The signal is emitted directly, so the check runs on Enter alone, without Config.
        window->txtSamplingRate->returnPressed();
        EXPECT_EQ(window->lblSetSampleRate->text(), "26666666") << "80 MHz / 3, as a single";
    } else {
        window->edWantedSr->setText("30000000");
        window->btCheckPossibleSr->click();
        // A request above the board's limit is clamped rather than refused. Text that is not a
        // number then gives the conversion message.
        EXPECT_EQ(window->lblPossibleSr->text(), "100000") << "the board's maximum";
        window->edWantedSr->setText("x");
        recorder.messages.clear();
        window->btCheckPossibleSr->click();
        EXPECT_EQ(recorder.messages, QStringList{"Convertion Error"});
    }
}

QL_BOTH_PROGRAMS(Configuration);

// Each time counter (kind 2) is paired with the event counter just before it (kinds 0, 1, 9 and 11
// here), so EventColumn is always TickColumn minus 1. The tick counter's mode sets the period:
// mode 0 gives 1/80 MHz = 0.0000125 ms, and each higher mode doubles it up to mode 3. Mode 4
// returns false with an empty list.
TEST(FrequencyMeters, PairsOfTimeAndEventCounters) {
    struct Channel {
        int32_t kind, mode;
    };
    const struct {
        std::vector<Channel> channels;
        std::vector<std::pair<int32_t, double>> expected; // tick column, period
        bool ok;
    } cases[] = {
        {{{0, 0}, {2, 0}}, {{1, 0.0000125}}, true},
        {{{1, 0}, {2, 1}, {9, 0}, {2, 2}}, {{1, 0.000025}, {3, 0.00005}}, true},
        {{{11, 0}, {2, 3}}, {{1, 0.0001}}, true},
        {{{3, 0}, {2, 0}}, {}, true},                  // not counting events
        {{{0, 0}, {5, 0}}, {}, true},                  // not counting time
        {{{0, 0}, {2, 0}, {0, 0}, {2, 4}}, {}, false}, // unknown timebase empties the list
        {{{0, 0}}, {}, true},
    };
    for (const Program program : {Program::Daq, Program::Dsa}) {
        for (const auto& c : cases) {
            TChannelTables tables;
            // Sizes the current program's counter table before the loop indexes into it.
            tables.reserveCounters(program, c.channels.size());
            for (size_t ch = 0; ch < c.channels.size(); ++ch) {
                if (program == Program::Daq) {
                    tables.CTRDaq[ch].ChannelCTR.Kind = c.channels[ch].kind;
                    tables.CTRDaq[ch].ChannelCTR.TransferMode = c.channels[ch].mode;
                } else {
                    tables.CTRDsa[ch].ChannelCTR.Kind = c.channels[ch].kind;
                    tables.CTRDsa[ch].ChannelCTR.TransferMode = c.channels[ch].mode;
                }
            }
            // Starts with three entries, so the size check proves the function replaces the list
            // instead of appending to it.
            std::vector<TFreqMeasure> measures(3);
            const bool ok = BuildFreqMeasures(
                program, tables, int32_t(c.channels.size()), [](int32_t d) { return d; }, measures);
            EXPECT_EQ(ok, c.ok);
            ASSERT_EQ(measures.size(), c.expected.size());
            for (size_t i = 0; i < measures.size(); ++i) {
                EXPECT_EQ(measures[i].TickColumn, c.expected[i].first);
                EXPECT_EQ(measures[i].EventColumn, c.expected[i].first - 1);
                EXPECT_DOUBLE_EQ(measures[i].TickPeriodMs, c.expected[i].second);
                EXPECT_EQ(measures[i].CurTicks, 0);
            }
        }
    }
}
