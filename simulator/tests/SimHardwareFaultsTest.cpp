// The hardware faults a board configuration can give a substitute board, with the values a
// run then shows as simulator/core/SimSignals.h and simulator/CounterAdjustment.md give them.

#include "simulator/tests/SimAcquisitionSupport.h"

#include <bit>
#include <cstring>

namespace {

using namespace sim::waveforms;

// One board on a test-driven clock at 1000 scans a second, 100 scans a block, with its
// counter source switch stuck on the 40 MHz test timebase, DI lines 0 and 8 stuck low and a
// calibration reference 2 % low.
std::string FaultyBoard(Program program) {
    return std::string("[clock]\npacing = manual\n[board]\nmodel = ") +
           (program == Program::Dsa ? "0x1210" : "0x1120") +
           "\nai = 1\nctr = 1\ndi = 1\ndio_out = 1\ntimebase = 80000000\nmax_rate = 200000\n"
           "param.258 = 100\nparam.263 = 4\n"
           "ctr_source_stuck = 10\ndi_stuck_low = 0x0101\ncal_ref_error_ppm = -20000\n";
}

class SimHardwareFaults : public SimLibraryTest {
protected:
    SimHardwareFaults() : SimLibraryTest(FaultyBoard(GetParam())) {}
};

TEST_P(SimHardwareFaults, ARunShowsTheFaults) {
    ASSERT_TRUE(QlOpen(0));
    if (daq()) {
        ASSERT_TRUE(QlSetParam(0, QlParam::SampleRateNumerator, 1000));
        ASSERT_TRUE(QlSetParam(0, QlParam::SampleRateDivisor, 1));
    } else {
        ASSERT_TRUE(QlSetParam(0, QlParam::SampleRateFloat, std::bit_cast<uint32_t>(1000.0f)));
        ASSERT_TRUE(QlSetCalMode(0, 0));
    }
    // Counter 0 counts what the 10 MHz test timebase would give it.
    daq::TQlChannelCTR daqCounter{};
    dsa::TQlChannelCTR dsaCounter{};
    daqCounter.SourceSel = dsaCounter.SourceSel = kSourceTestTimebase10M;
    dsaCounter.SelectMainCTR = 1;
    ASSERT_TRUE(daq() ? QlAddChannelCTRDaq(0, 0, &daqCounter)
                      : QlAddChannelCTRDsa(0, 0, &dsaCounter));
    // DI channel 0 drives all of DIO 8..15 high.
    const size_t enable = daq() ? 3 : 4;
    uint8_t prop[492]{};
    ASSERT_TRUE(daq()
                    ? QlGetChannelPropDIDaq(0, 0, reinterpret_cast<daq::TQlChannelPropDI*>(prop))
                    : QlGetChannelPropDIDsa(0, 0, reinterpret_cast<dsa::TQlChannelPropDI*>(prop)));
    prop[enable] = 1;
    prop[enable + 1] = 0xFF;
    ASSERT_TRUE(
        daq() ? QlSetChannelPropDIByRefDaq(0, 0, reinterpret_cast<daq::TQlChannelPropDI*>(prop))
              : QlSetChannelPropDIByRefDsa(0, 0, reinterpret_cast<dsa::TQlChannelPropDI*>(prop)));
    ASSERT_TRUE(QlSetParam(0, QlParam::DioOutput, 1));
    const TQlChannelDI di{};
    ASSERT_TRUE(QlAddChannelDI(0, 0, &di));
    ASSERT_TRUE(QlAddChannel(0, 0));

    ASSERT_TRUE(QlConfigure(0)) << lastError();
    ASSERT_TRUE(QlStart(0)) << lastError();
    ASSERT_TRUE(advanceBlocks(0, 1));
    std::vector<float> ai(kScans);
    std::vector<int32_t> ctr(kScans);
    std::vector<uint32_t> words(kScans);
    ASSERT_TRUE(QlReadBlock(0, 1, ai.data(), ctr.data(), words.data())) << lastError();
    EXPECT_TRUE(QlStop(0));
    for (uint32_t n = 0; n < kScans; ++n) {
        EXPECT_EQ(uint64_t(ctr[n]),
                  events(n, sourceHz(kSourceTestTimebase40M), kTimebase, kDivisor))
            << "scan " << n;
        EXPECT_EQ(words[n], ((diWord(0, 0, n, false) & ~0xFF00u) | 0xFF00u) & ~0x0101u)
            << "scan " << n;
        if (!daq()) {
            // Mode 0: 0.9 of the 10 V range across the input, 2 % low, in mV to a count.
            EXPECT_NEAR(ai[n], 0.9 * 10 * 0.98 * 1000, QlGetChannelFactor(0, 0)) << "scan " << n;
        }
    }
}

QL_BOTH_PROGRAMS(SimHardwareFaults);

} // namespace
