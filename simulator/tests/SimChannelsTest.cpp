/*
 * Tests the simulated library's channel-group entries on two boards joined as master and slave:
 * group channel counts and lists, building and dissolving groups, and the analog, counter and
 * digital-input records with their calibration values. Each test body branches on daq() to call
 * either the data-acquisition entries or the dsa ones. Group channel numbers run over the master's
 * channels first and then the slave's. So analog group channel 16 is the slave's channel 0, and
 * counter group channel 4 is the slave's counter 0. Round trips compare whole records byte for
 * byte, except for capability bytes, which the board's configuration fills in.
 */
#include "simulator/tests/SimTestSupport.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Two boards in one group: 16 + 8 analog inputs, 4 + 2 counters, 1 + 1 DI channels.
const char* const kGroupOfTwo = R"(
[board]
model = 0x1120
seq_no = 0x21
mode = 0x10001
master = 1
ai = 16
ai_pair = 1
ctr = 4
sub_ctr = 2
sub_ctr_support = 1
di = 1
di32 = 1
dio_out = 1
ctr_clk_out = 1
[board]
model = 0x4210
seq_no = 0x22
mode = 0x10002
ai = 8
ai_amp = 1
ctr = 2
di = 1
di_filter = 0
)";

// Every test starts with board 0 as master and board 1 as its slave, so group entries called on
// board 0 span both boards.
class SimChannels : public SimLibraryTest {
protected:
    SimChannels() : SimLibraryTest(kGroupOfTwo) {}
    void SetUp() override {
        SimLibraryTest::SetUp();
        ASSERT_TRUE(QlSyncSetMaster(0));
        ASSERT_TRUE(QlSyncAddSlave(1));
    }

    // Lists the group's registered analog channels in the order the library reports them, by index
    // from 0 up to the channel count.
    std::vector<int32_t> registeredAI(uint32_t board) {
        std::vector<int32_t> out;
        for (int32_t k = 0; k < QlSyncGetChannelCount(board); ++k)
            out.push_back(QlSyncGetChannelNo(board, k));
        return out;
    }
};

} // namespace

TEST_P(SimChannels, GroupListsSpanItsBoardsInGroupOrder) {
    // The maxima add up both boards: 16 + 8 analog inputs, 4 + 2 counters and 1 + 1 DI channels.
    EXPECT_EQ(QlSyncGetMaxChannelCount(0), 24);
    EXPECT_EQ(QlSyncGetMaxChannelCountCTR(0), 6);
    EXPECT_EQ(QlSyncGetMaxChannelCountDI(0), 2);
    // On board 1 alone the non-group entry sees only its 8 inputs.
    EXPECT_EQ(QlGetMaxChannelCount(1), 8) << "a board on its own";
    uint32_t status = 0;
    ASSERT_TRUE(QlGetParam(1, QlParam::GroupStatus, &status));
    EXPECT_EQ(status, 2u);

    // 20 and 16 belong to the slave (its channels 4 and 0). The second 3 is a duplicate and must
    // not add a second entry.
    for (uint32_t ch : {20u, 3u, 16u, 3u})
        ASSERT_TRUE(QlSyncAddChannel(0, ch));
    // Board by board in group order, each board's channels in the order added, once each.
    EXPECT_EQ(registeredAI(0), (std::vector<int32_t>{3, 20, 16}));
    // Index 3 lies past the three registered channels, so the entry reports -1 rather than a
    // channel.
    EXPECT_EQ(QlSyncGetChannelNo(0, 3), -1);
    EXPECT_EQ(QlGetChannelCount(1), 2) << "the slave sees its own two";
    // Group channel 20 shows up as the slave's local channel 4, which is 20 - 16.
    EXPECT_EQ(QlGetChannelNo(1, 0), 4);

    // 24 is one past the last group channel (0..23).
    EXPECT_FALSE(QlSyncAddChannel(0, 24));
    EXPECT_EQ(lastError(), QlError::InvalidChannelNo);
    EXPECT_FALSE(QlSyncAddChannel(1, 0)) << "a slave leads no group";
    EXPECT_EQ(lastError(), QlError::MasterNotExists);

    ASSERT_TRUE(QlSyncClearChannels(0));
    EXPECT_EQ(QlSyncGetChannelCount(0), 0);

    ASSERT_TRUE(QlSyncClose(0));
    // After the close, board 0 leads no group, so the count entry fails with -1 instead of
    // returning 0.
    EXPECT_EQ(QlSyncGetChannelCount(0), -1);
    EXPECT_EQ(lastError(), QlError::MasterNotExists);
    EXPECT_FALSE(QlSyncClose(0));
}

TEST_P(SimChannels, GroupsAreBuiltAndDissolved) {
    // Board 1 already joined in SetUp, so a second join is refused.
    EXPECT_FALSE(QlSyncAddSlave(1)) << "already in the group";
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    ASSERT_TRUE(QlSyncClear());
    EXPECT_FALSE(QlSyncAddSlave(1)) << "no master to join";
    EXPECT_EQ(lastError(), QlError::MasterNotExists);
    // Board 1 now leads a group of its own: first 8 inputs, then 8 + 16 = 24 once board 0 joins as
    // slave.
    ASSERT_TRUE(QlSyncSetSlaveMaster(1));
    EXPECT_EQ(QlSyncGetMaxChannelCount(1), 8);
    ASSERT_TRUE(QlSyncAddSlave(0));
    EXPECT_EQ(QlSyncGetMaxChannelCount(1), 24);
    // Making a slave the master of its own group takes it out of the old one.
    ASSERT_TRUE(QlSyncSetMaster(0));
    EXPECT_EQ(QlSyncGetMaxChannelCount(1), 8);
    EXPECT_EQ(QlSyncGetMaxChannelCount(0), 16);
}

TEST_P(SimChannels, AnalogPropertiesRoundTrip) {
    if (daq()) {
        // Gain codes 0..3 are taken; code 4 is the first one refused.
        ASSERT_TRUE(QlSyncSetChannelPropDaq(0, 5, 3));
        uint8_t gain = 0;
        ASSERT_TRUE(QlSyncGetChannelPropDaq(0, 5, &gain));
        EXPECT_EQ(gain, 3);
        EXPECT_FALSE(QlSyncSetChannelPropDaq(0, 5, 4));
        EXPECT_EQ(lastError(), QlError::InvalidValue);

        TQlChannelPropEx ex{};
        ASSERT_TRUE(QlSyncGetChannelPropEx(0, 5, &ex));
        EXPECT_EQ(ex.HasPair, 1);
        EXPECT_EQ(ex.GainMode, 3);
        ASSERT_TRUE(QlSyncGetChannelPropEx(0, 9, &ex));
        // Channel 5 has a partner, while channel 9 reports none.
        EXPECT_EQ(ex.HasPair, 0) << "the partners themselves have none";

        // Each channel, gain and partner keeps its own DAC values.
        const daq::TQlChannelCalDac own{11, 22, 33}, partner{44, 55, 66};
        // Writes gain code 2's DAC values for the channel and, through the Pair entry, for its
        // partner. These are two separate stores.
        ASSERT_TRUE(QlSyncSetChannelCalDacDaq(0, 5, 2, &own));
        ASSERT_TRUE(QlSyncSetChannelCalDacPair(0, 5, 2, &partner));
        daq::TQlChannelCalDac back{};
        ASSERT_TRUE(QlSyncGetChannelCalDacDaq(0, 5, 2, &back));
        EXPECT_EQ((std::array{back.Reference, back.OffsetGnd, back.OffsetSen}),
                  (std::array<uint8_t, 3>{11, 22, 33}));
        // The partner's values come back through the partner's own channel number, 13.
        ASSERT_TRUE(QlSyncGetChannelCalDacDaq(0, 13, 2, &back)) << "the partner is channel 5 + 8";
        EXPECT_EQ(back.Reference, 44);
        ASSERT_TRUE(QlSyncGetChannelCalDacDaq(0, 5, 1, &back));
        EXPECT_NE(back.Reference, 11) << "another gain range";
        // Channel 9 has no partner, so the pair entry refuses its number.
        EXPECT_FALSE(QlSyncGetChannelCalDacPair(0, 9, 0, &back));
        EXPECT_EQ(lastError(), QlError::InvalidChannelNo);
    } else {
        // The slave has amplifiers: group channel 16 is its channel 0.
        dsa::TQlChannelProp prop{};
        ASSERT_TRUE(QlSyncGetChannelPropDsa(0, 16, &prop));
        EXPECT_EQ(prop.SupportAiAmp, 1);
        prop.GainMode = 4;
        prop.AcCoupling = 2;
        prop.AmpGain = 3;
        prop.CurrentOnOff = 0;
        prop.SingleEnded = 1;
        prop.Reserved = 0x5A;
        // Every field, including the Reserved byte, must come back unchanged, as the memcmp
        // checks.
        ASSERT_TRUE(QlSyncSetChannelPropDsa(0, 16, prop));
        dsa::TQlChannelProp back{};
        ASSERT_TRUE(QlSyncGetChannelPropDsa(0, 16, &back));
        EXPECT_EQ(std::memcmp(&back, &prop, sizeof prop), 0);

        dsa::TQlChannelPropICP icp{1, 0};
        ASSERT_TRUE(QlSyncSetAIChannelPropICP(0, 16, &icp));
        ASSERT_TRUE(QlSyncGetAIChannelPropICP(0, 16, &icp));
        EXPECT_EQ(icp.ICPControl, 1);
        EXPECT_EQ(icp.IcpStatus, 0) << "the front end is not loaded yet";
        // ICPControl only takes effect once the update loads the analog channel properties, so
        // IcpStatus turns 1 only after this call.
        ASSERT_TRUE(QlSyncUpdateParams(0, QlUpdate::AiChannelProps));
        ASSERT_TRUE(QlSyncGetAIChannelPropICP(0, 16, &icp));
        EXPECT_EQ(icp.IcpStatus, 1) << "current switched on";

        // The master has no amplifier: its settings are not taken, and it has no ICP.
        prop.GainMode = 1;
        // The set succeeds on the master, but the amplifier fields are dropped: AmpGain reads 0
        // while GainMode 1 is kept.
        ASSERT_TRUE(QlSyncSetChannelPropDsa(0, 2, prop));
        ASSERT_TRUE(QlSyncGetChannelPropDsa(0, 2, &back));
        EXPECT_EQ(back.SupportAiAmp, 0);
        EXPECT_EQ(back.GainMode, 1);
        EXPECT_EQ(back.AmpGain, 0);
        EXPECT_FALSE(QlSyncGetAIChannelPropICP(0, 2, &icp));
        EXPECT_EQ(lastError(), QlError::NotSupported);

        prop.GainMode = 5;
        // Gain mode 5 is refused, whereas 4 was accepted above.
        EXPECT_FALSE(QlSyncSetChannelPropDsa(0, 2, prop));
        EXPECT_EQ(lastError(), QlError::InvalidValue);

        // Millivolts per count, following gain and amplifier gain: 10 V over 2^15 counts,
        // /16, /100, and the calibration of the mode of the board's rate (1 kHz: the 2 kHz
        // mode 0).
        const float factor = QlSyncGetChannelFactor(0, 16);
        // Offset 7 and scale 1.25 for mode 1. The board at 1 kHz runs in mode 0, so this first
        // write leaves the factor unchanged.
        const dsa::TQlChannelCalDac cal{7, 1.25f};
        ASSERT_TRUE(QlSyncSetChannelCalDacDsa(0, 16, 1, cal));
        EXPECT_EQ(QlSyncGetChannelFactor(0, 16), factor) << "another mode's calibration";
        ASSERT_TRUE(QlSyncSetChannelCalDacDsa(0, 16, 0, cal));
        // Worked value: 10000 mV / 32768 = 0.30518, then / 16 = 0.019073, / 100 = 0.00019073, and
        // * 1.25 gives about 0.000238 mV per count.
        EXPECT_NEAR(QlSyncGetChannelFactor(0, 16), 1.25 * 10000.0 / 32768 / 16 / 100, 1e-9);
        EXPECT_NE(QlSyncGetChannelFactor(0, 16), factor);
        EXPECT_EQ(QlSyncGetChannelOffset(0, 16), 7);
    }
}

// The counter entries of each library, for one test body over both record layouts.
struct DaqCounters {
    using Ctr = daq::TQlChannelCTR;
    using Prop = daq::TQlChannelPropCTR;
    // The two adapters let one template body run over either library's counter records. The
    // data-acquisition entries take the property record by pointer.
    static bool add(uint32_t ch, const Ctr& r) { return QlSyncAddChannelCTRDaq(0, ch, &r); }
    static bool get(uint32_t ch, Ctr& r) { return QlSyncGetChannelCTRDaq(0, ch, &r); }
    static bool setProp(uint32_t ch, const Prop& p) {
        return QlSyncSetChannelPropCTRDaq(0, ch, &p);
    }
    static bool getProp(uint32_t ch, Prop& p) { return QlSyncGetChannelPropCTRDaq(0, ch, &p); }
    // Byte 10 of the reserved block is one the board does not fill in, so it shows whether written
    // bytes are kept.
    static uint8_t& passedThrough(Prop& p) { return p.Reserved[10]; }
};

struct DsaCounters {
    using Ctr = dsa::TQlChannelCTR;
    using Prop = dsa::TQlChannelPropCTR;
    // The dsa set entry takes the property record by value.
    static bool add(uint32_t ch, const Ctr& r) { return QlSyncAddChannelCTRDsa(0, ch, &r); }
    static bool get(uint32_t ch, Ctr& r) { return QlSyncGetChannelCTRDsa(0, ch, &r); }
    static bool setProp(uint32_t ch, const Prop& p) { return QlSyncSetChannelPropCTRDsa(0, ch, p); }
    static bool getProp(uint32_t ch, Prop& p) { return QlSyncGetChannelPropCTRDsa(0, ch, &p); }
    static uint8_t& passedThrough(Prop& p) { return p.Reserved1[10]; }
};

// Runs on counter 5 for the record and on counters 1 and 4 for properties. Counter 4 is the
// slave's counter 0, since the master has counters 0..3.
template <class Api> void checkCounterRecords() {
    typename Api::Ctr record{};
    record.Kind = 6;
    record.SourceSel = 3;
    record.SourceFilter = 5;
    record.TransferMode = 2;
    record.UseAutoReset = 1;
    ASSERT_TRUE(Api::add(5, record));
    EXPECT_EQ(QlSyncGetChannelCountCTR(0), 1);
    EXPECT_EQ(QlSyncGetChannelNoCTR(0, 0), 5);
    typename Api::Ctr back{};
    ASSERT_TRUE(Api::get(5, back));
    EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);

    // Transfer mode 4 is refused while 2 is taken. The refused add must leave the registered list
    // at one channel.
    record.TransferMode = 4;
    EXPECT_FALSE(Api::add(1, record));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_EQ(QlSyncGetChannelCountCTR(0), 1) << "a refused channel is not registered";

    // Capability bytes come from the board; the rest is kept as written.
    typename Api::Prop prop{};
    Api::passedThrough(prop) = 0x77;
    ASSERT_TRUE(Api::setProp(1, prop));
    typename Api::Prop propBack{};
    ASSERT_TRUE(Api::getProp(1, propBack));
    EXPECT_EQ(Api::passedThrough(propBack), 0x77);
    // FilterSupported and ExtraSignals come from the master's configuration, whatever the written
    // record held.
    EXPECT_EQ(propBack.FilterSupported, 1);
    EXPECT_EQ(propBack.ExtraSignals, 1);
    ASSERT_TRUE(Api::getProp(4, propBack));
    EXPECT_EQ(propBack.ExtraSignals, 0) << "the slave routes no internal signals";
}

TEST_P(SimChannels, CounterRecordsRoundTripWithTheBoardsCapabilities) {
    if (daq())
        checkCounterRecords<DaqCounters>();
    else
        checkCounterRecords<DsaCounters>();
}

TEST_P(SimChannels, SubCountersOnlyWhereTheBoardHasThem) {
    // The dsa library has no separate sub-counter entry.
    if (!daq()) GTEST_SKIP() << "sub-counters travel in the counter record there";
    daq::TQlChannelPropSuperCTR super{};
    ASSERT_TRUE(QlSyncGetChannelPropSuperCTR(0, 1, &super));
    EXPECT_EQ(super.SubCtrSupported, 1);
    super.SelectSubCTR = 1;
    super.SubCtrMode = 3;
    super.SubCtrSigType = 2;
    ASSERT_TRUE(QlSyncSetChannelPropSuperCTR(0, 1, &super));
    daq::TQlChannelPropSuperCTR back{};
    ASSERT_TRUE(QlSyncGetChannelPropSuperCTR(0, 1, &back));
    EXPECT_EQ(std::memcmp(&back, &super, sizeof super), 0);

    // With two sub-counters on the master, counter 2 is the first one without one, so setting it
    // is refused.
    ASSERT_TRUE(QlSyncGetChannelPropSuperCTR(0, 2, &back));
    EXPECT_EQ(back.SubCtrSupported, 0) << "two sub-counters on this board";
    EXPECT_FALSE(QlSyncSetChannelPropSuperCTR(0, 2, &super));
    EXPECT_EQ(lastError(), QlError::InvalidValue);

    uint8_t shortProp[3] = {9, 9, 9};
    // The three-byte form gets {1, 1, 0} for counter 1; setting byte 2 afterwards is accepted.
    ASSERT_TRUE(QlSyncGetChannelPropCTRUpTo10073(0, 1, shortProp));
    EXPECT_EQ((std::array{shortProp[0], shortProp[1], shortProp[2]}),
              (std::array<uint8_t, 3>{1, 1, 0}));
    shortProp[2] = 1;
    EXPECT_TRUE(QlSyncSetChannelPropCTRUpTo10073(0, 1, shortProp));
}

TEST_P(SimChannels, DigitalInputsCheckWidthAndFilters) {
    TQlChannelDI di{};
    di.Use32bit = 1;
    di.BitFilter[0] = 7;
    di.BitFilter[31] = 3;
    // 32-bit width and per-line filter values are kept exactly on the master, which has the 32-bit
    // expansion.
    ASSERT_TRUE(QlSyncAddChannelDI(0, 0, &di));
    TQlChannelDI back{};
    ASSERT_TRUE(QlSyncGetChannelDI(0, 0, &back));
    EXPECT_EQ(std::memcmp(&back, &di, sizeof di), 0);
    EXPECT_FALSE(QlSyncAddChannelDI(0, 1, &di)) << "the slave has no DI expansion";
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    di.Use32bit = 0;
    di.BitFilter[5] = 8;
    EXPECT_FALSE(QlSyncAddChannelDI(0, 1, &di));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_EQ(QlSyncGetChannelCountDI(0), 1);

    auto props = [&](uint32_t channel) {
        // 492 bytes is large enough for either library's DI property record. Only bytes 0 and 2
        // are returned, and both follow the board.
        std::array<uint8_t, 492> bytes{};
        EXPECT_TRUE(daq()
                        ? QlSyncGetChannelPropDIDaq(
                              0, channel, reinterpret_cast<daq::TQlChannelPropDI*>(bytes.data()))
                        : QlSyncGetChannelPropDIDsa(
                              0, channel, reinterpret_cast<dsa::TQlChannelPropDI*>(bytes.data())));
        return std::array{bytes[0], bytes[2]};
    };
    EXPECT_EQ(props(0), (std::array<uint8_t, 2>{1, 1}));
    EXPECT_EQ(props(1), (std::array<uint8_t, 2>{0, 0}));
}

// A DI property record written keeps its bytes (as far as the entry takes them), apart from
// those the board reports itself; 32-bit inputs or outputs on a board without them are
// refused.
TEST_P(SimChannels, DigitalInputPropertiesRoundTrip) {
    // The output-enable byte sits at index 3 in the data-acquisition layout and at 4 in the dsa
    // one, with the mask right after it.
    const size_t enable = daq() ? 3 : 4, mask = enable + 1;
    const auto get = [&](uint32_t channel) {
        std::array<uint8_t, 492> bytes{};
        EXPECT_TRUE(daq()
                        ? QlSyncGetChannelPropDIDaq(
                              0, channel, reinterpret_cast<daq::TQlChannelPropDI*>(bytes.data()))
                        : QlSyncGetChannelPropDIDsa(
                              0, channel, reinterpret_cast<dsa::TQlChannelPropDI*>(bytes.data())));
        return bytes;
    };
    const auto set = [&](uint32_t channel, const dsa::TQlChannelPropDIHead& head) {
        // The data-acquisition entry takes the raw bytes of the dsa head.
        return daq() ? QlSyncSetChannelPropDIDaq(0, channel, head.Bytes)
                     : QlSyncSetChannelPropDIDsa(0, channel, head);
    };
    for (uint32_t channel : {0u, 1u}) {
        SCOPED_TRACE(channel);
        const bool capable = channel == 0; // the master has the expansion and the outputs
        dsa::TQlChannelPropDIHead head{};
        head.Bytes[enable] = 1;
        head.Bytes[mask] = 0x81;
        head.Bytes[39] = 0x3C;
        // The master accepts enabled outputs. The slave refuses them and accepts the same head
        // only once enable is cleared.
        EXPECT_EQ(set(channel, head), capable);
        if (!capable) {
            EXPECT_EQ(lastError(), QlError::InvalidValue) << "outputs the board lacks";
            head.Bytes[enable] = 0;
            ASSERT_TRUE(set(channel, head)) << lastError();
        }
        const auto back = get(channel);
        EXPECT_EQ(back[enable], head.Bytes[enable]);
        EXPECT_EQ(back[mask], 0x81);
        // Byte 39 lies past the six bytes the data-acquisition entry copies, so there it reads 0.
        EXPECT_EQ(back[39], daq() ? 0 : 0x3C) << "the data-acquisition entry takes six bytes";
        EXPECT_EQ(back[0], capable) << "filters: the board's own";
        EXPECT_EQ(back[1], capable) << "outputs: the board's own";
        EXPECT_EQ(back[2], capable) << "32-bit inputs: the board's own";
        // Asking for 32-bit inputs succeeds only on the master.
        head.Bytes[2] = 1;
        EXPECT_EQ(set(channel, head), capable);
        if (!capable) {
            EXPECT_EQ(lastError(), QlError::InvalidValue) << "32-bit inputs the board lacks";
        }
    }
}

// The fixture's tests are TEST_P, so they run only for the parameters this line instantiates.
QL_BOTH_PROGRAMS(SimChannels);
