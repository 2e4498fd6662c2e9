#pragma once

// What the acquisition tests share: a group of three boards on a clock the test drives, the
// read records of either library over plain arrays, and the channel set-up of each library.

#include "simulator/core/SimHooks.h"
#include "simulator/core/SimSignals.h"
#include "simulator/tests/SimTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

// Master 0 and slaves 1 and 2. Board 1 runs on another timebase (it samples on the master's
// clock all the same) and starts its counters near the 31-bit wrap; board 2 packs its samples
// into 16 bits (dynamic-signal library). Scan size 100, a ring of 4 blocks, 1000 Hz.
inline const char* const kThreeBoards = R"(
[clock]
pacing = manual
[board]
model = 0x1120
seq_no = 0x41
mode = 0x10001
master = 1
ai = 8
ctr = 4
sub_ctr = 2
sub_ctr_support = 1
di = 1
di32 = 1
dio_out = 1
resolution = 24
timebase = 80000000
max_rate = 200000
param.258 = 100
param.263 = 4
[board]
model = 0x1120
seq_no = 0x42
mode = 0x10002
ai = 4
ctr = 2
di = 1
resolution = 24
timebase = 26214400
ctr_preset = 0x7FFFFFF0
[board]
model = 0x4210
seq_no = 0x43
mode = 0x10003
ai = 4
packed = 1
resolution = 24
)";

inline constexpr uint32_t kScans = 100;
inline constexpr uint32_t kRing = 4;
inline constexpr uint64_t kTimebase = 80000000; // the master's; 1000 Hz is a divisor of 80000
inline constexpr uint64_t kDivisor = 80000;

// The library's test clock: the acquisition `board` leads writes `blocks` blocks now.
inline bool advanceBlocks(uint32_t board, uint32_t blocks) {
    const auto hook = sim::findSimHook<decltype(&QlSimAdvanceBlocks)>(
        reinterpret_cast<const void*>(QlSyncStart.function), "QlSimAdvanceBlocks");
    return hook && hook(board, blocks);
}

// Sample `index` at a 32-bit address of a read record, widened as the 64-bit programs do.
template <class T> T sampleAt(int32_t address, int64_t index) {
    return reinterpret_cast<const T*>(intptr_t(int32_t(address)))[index];
}

// The arrays behind one read record.
struct RecordArrays {
    explicit RecordArrays(size_t n = 0)
        : pos(n, -7), inc(n, -7), ready(n, -7), start(n, -7), end(n, -7) {}
    std::vector<int32_t> pos, inc, ready, start, end;

    template <class Record> Record record() {
        Record r{};
        r.BufferPosArr = pos.data();
        r.BufferIncArr = inc.data();
        r.ReadBlockArr = ready.data();
        if constexpr (requires { r.BufferAbsStartPosArr; }) {
            r.BufferAbsStartPosArr = start.data();
            r.BufferAbsEndPosArr = end.data();
        }
        return r;
    }
};

// A counter as the channel dialog sets it up.
struct CounterSetup {
    uint32_t channel;
    int32_t kind;
    int32_t transferMode = 0;
    uint16_t subMode = 0; // 0: no sub-counter
    bool down = false;
    int32_t sourceSel = 0; // what the source input takes; 0: nothing chosen
    bool invertSource = false;
};

class AcquisitionTest : public SimLibraryTest {
protected:
    explicit AcquisitionTest(const std::string& config = kThreeBoards) : SimLibraryTest(config) {}

    void SetUp() override {
        SimLibraryTest::SetUp();
        ASSERT_TRUE(QlSyncSetMaster(0));
        ASSERT_TRUE(QlSyncAddSlave(1));
        ASSERT_TRUE(QlSyncAddSlave(2));
    }
    void TearDown() override {
        QlSyncStop(0);
        SimLibraryTest::TearDown();
    }

    void addAi(uint32_t channel, uint8_t gain = 0) {
        ASSERT_TRUE(QlSyncAddChannel(0, channel));
        if (daq()) {
            ASSERT_TRUE(QlSyncSetChannelPropDaq(0, channel, gain));
        } else {
            dsa::TQlChannelProp p{};
            ASSERT_TRUE(QlSyncGetChannelPropDsa(0, channel, &p));
            p.GainMode = gain;
            ASSERT_TRUE(QlSyncSetChannelPropDsa(0, channel, p));
        }
    }

    void addCounter(const CounterSetup& c) {
        if (daq()) {
            daq::TQlChannelCTR r{};
            r.Kind = c.kind;
            r.TransferMode = c.transferMode;
            r.UseCountDown = c.down;
            r.SourceSel = c.sourceSel;
            r.InvertSource = c.invertSource;
            ASSERT_TRUE(QlSyncAddChannelCTRDaq(0, c.channel, &r)) << lastError();
            if (!c.subMode) return;
            daq::TQlChannelPropSuperCTR super{};
            super.SelectSubCTR = 1;
            super.SubCtrMode = c.subMode;
            ASSERT_TRUE(QlSyncSetChannelPropSuperCTR(0, c.channel, &super)) << lastError();
        } else {
            dsa::TQlChannelCTR r{};
            r.Kind = c.kind;
            r.TransferMode = c.transferMode;
            r.UseCountDown = c.down;
            r.SourceSel = c.sourceSel;
            r.InvertSource = c.invertSource;
            r.SelectMainCTR = 1;
            r.SelectSubCTR = c.subMode != 0;
            r.SubCtrMode = c.subMode;
            ASSERT_TRUE(QlSyncAddChannelCTRDsa(0, c.channel, &r)) << lastError();
        }
    }

    void addDi(uint32_t channel, bool use32bit) {
        TQlChannelDI r{};
        r.Use32bit = use32bit;
        ASSERT_TRUE(QlSyncAddChannelDI(0, channel, &r)) << lastError();
    }

    void configureAndStart() {
        ASSERT_TRUE(QlSyncConfigure(0)) << lastError();
        ASSERT_TRUE(QlSyncStart(0)) << lastError();
    }

    // The group read of the program's library into the arrays.
    bool readEx(RecordArrays& ai, RecordArrays& ctr, RecordArrays& di) {
        if (daq()) {
            auto a = ai.record<daq::TQlBoardReadData>(), c = ctr.record<daq::TQlBoardReadData>(),
                 d = di.record<daq::TQlBoardReadData>();
            return QlSyncGetDataExDaq(0, &a, &c, &d);
        }
        auto a = ai.record<dsa::TQlBoardReadData>(), c = ctr.record<dsa::TQlBoardReadData>(),
             d = di.record<dsa::TQlBoardReadData>();
        return QlSyncGetDataExDsa(0, &a, &c, &d);
    }

    // What the reading thread makes of a raw analog sample of the group's channel: volts by
    // the program's scaling (a fixed 10 V over 32767 counts on these models for QLdaqTest, the
    // library's factor and offset for QLdsaTest), and half a count of that as the tolerance.
    struct ProgramScale {
        double factor;
        int32_t offset;
    };
    ProgramScale programScale(uint32_t groupChannel) {
        if (daq()) return {10.0 / 32767, 0};
        return {double(QlSyncGetChannelFactor(0, groupChannel)),
                QlSyncGetChannelOffset(0, groupChannel)};
    }
};
