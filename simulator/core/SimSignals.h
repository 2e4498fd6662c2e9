#pragma once

// What the substitute boards measure: the exact signals on their inputs, so that a test can
// compute every value an acquisition delivers. Header-only and free of the board model, for
// the tests of the programs as well as the library's own.
//
// Notation
//   b      board number, in the order the library enumerates the boards (0, 1, ...)
//   c      the channel's number on its own board (a group channel number minus the channels
//          of the boards before it in the group)
//   n      scan number since the acquisition started (QlSyncStart / QlStart); block k of
//          scan size N holds the scans k*N .. k*N+N-1. Every start begins again at 0.
//   T, D   the group master's timebase (Hz) and rate divisor: all boards of a group sample on
//          the master's clock, whose rate is T / D (D = round(T / requested rate), at least 1)
//
// Analog input c of board b carries a sine whose period is a whole number of scans:
//   v(n) = aiAmplitude(b, c) * sin(2 pi (n mod P) / P)  volts,  P = aiPeriod(b, c)
// The samples are the converter's counts of v, rounded to nearest, limited to the sample range:
//   data-acquisition boards (16-bit samples):
//     s = clamp(round(v * 2^g * 32767 / R), -32768, 32767)
//     g = the channel's gain code 0..3, R = the board's input_range in volts (10, or 5 for
//     the 5 MHz models). The read thread's 10/32767 (5/32767) per count thus shows v * 2^g,
//     as a board whose amplifier gains the input; the copying reads give v itself.
//   dynamic-signal boards (32-bit samples, 16-bit where the board packs them):
//     s = clamp(round(v / F) - O, -2^(r-1), 2^(r-1) - 1)
//     F = QlGetChannelFactor (which follows gain, amplifier gain and calibration),
//     O = QlGetChannelOffset, r = the board's resolution (16 when packed). F * (s + O) ~ v.
//   Gains, factors and offsets are taken when the acquisition starts.
//   In a calibration mode (QlSetCalMode) the inputs carry a DC reference instead; its level
//   is in simulator/CounterAdjustment.md.
//
// Counters keep 31 bits: a value past 0x7FFFFFFF continues at 0 (so a signed 32-bit reading
// never turns negative; 0x7FFFFFF0 is followed by small values). Counter c of board b sees a
// square wave of counterInputHz(b, c) on its source. With
//   events(n, f) = floor(n * f * D / T)     (f pulses per second, counted over n scans)
//   p = the board's ctr_preset (0 unless configured), TB = tickHz(TransferMode),
//   F = counterInputHz(b, c)
// the value a counter column holds at scan n is, by the Kind of its counter record:
//   2 (time counting)                    (p + events(n, TB)) mod 2^31
//   0, 1, 9, 12 (event counting, X1)     (p + events(n, S)) mod 2^31
//   10 (X2 encoder)                      (p + events(n, 2F)) mod 2^31
//   11 (X4 encoder)                      (p + events(n, 4F)) mod 2^31
//   13 (zero event counting)             events(n, S) - events(n - 1, S), 0 at n = 0
// S is what the record's SourceSel routes to the source: the test timebases 10, 11, 12
// ("TestMode 40/20/10MHz Timebase") count sourceHz(SourceSel) = 40, 20, 10 MHz; the codes of
// the board's own clocks (clock outputs, divided signals, 12.8 MHz, MCLK: the table "Clock
// signals a counter can count" of simulator/Parameters.md) count that clock's frequency
// num / den, events(n, num, T * den, D); every other code the input's F. With InvertSource set an
// event-counting column (0, 1, 9, 12, 13) counts the wave's other edges, half a period later:
//   eventsInverted(n, f) = floor((2 n f D + T) / (2 T))
// (events and eventsInverted agree at n = 0.)
// The source codes 7 and 8 ("Out0 Pin", "Out1 Pin") route the board's counter clock output
// k = 0, 1 to the source. An output is on when its enable parameter (1318 + k) is set and
// counts a clock down by H + L (parameters 529 + 16k and 530 + 16k, both at least 1): the
// 80 MHz timebase when its flags parameter (531 + 16k) has bit 0 set, else the conversion
// clock (T / D). An event counter on it then counts, with W = H + L,
//   80 MHz:      floor(n * 80 MHz * D / (T * W))       conversion clock:  floor(n / W)
// and an output that is off counts nothing.
//   3, 4 (single period)                 floor(TB / F)
//   5, 6 (pulse width, half a period)    floor(TB / (2F))
//   7, 8 (edge separation, quarter)      floor(TB / (4F))
//   any other Kind                       0
// A board configured with ctr_source_stuck = code (a faulty source switch) routes that code
// to the source of every counter, whatever SourceSel selects.
// A counting counter with UseCountDown set counts p - x instead of p + x (mod 2^31).
// A counter whose source pin has a comparator (simulator/CounterAdjustment.md) sees F = 0
// while the wave does not cross both of its trigger levels.
// A reset request (parameter 1362 with QlSyncUpdateParams(4), or the reset byte of the short
// counter property) restarts a counting counter at 0 (not p) from the first scan of the next
// block the board produces: x then counts from that scan on.
// A counter whose sub-counter is selected delivers a second column right after its own:
//   SubCtrMode 1 (single period)  floor(80 MHz / F);  2 (edge separation)  floor(80 MHz / (4F));
//   otherwise 0.
//
// Digital input c of board b: diWord(b, c, n), bit k for line k; the low 16 bits count the
// scans, the high 16 bits name the channel. A channel not set to 32 bits delivers only the
// low 16 bits.
// Lines behind a comparator (simulator/CounterAdjustment.md) read what it puts out.
// Digital outputs: a board with DIO outputs drives bits 8..15 of a DI channel from its
// property record when that record's output-enable byte is set and the board's DIO-output
// parameter (1301) is on: the word then reads (diWord & ~0xFF00) | mask << 8. The record's
// output-enable and mask bytes are 3 and 4 on data-acquisition boards, 4 and 5 on
// dynamic-signal boards; byte 1 reports whether the channel can drive outputs. The driven
// lines are the inputs' own pins, so a run reads back what the outputs drive: the bring-up's
// DO -> DI loopback. A board configured with di_stuck_low = mask (broken input lines) reads
// those bits as 0 whatever the lines carry or the outputs drive.

#include <cmath>
#include <cstdint>

namespace sim::waveforms {

inline constexpr double kTwoPi = 6.283185307179586476925;

// Scans per period of the sine on analog input c of board b.
constexpr uint32_t aiPeriod(uint32_t board, uint32_t channel) {
    return 32 + 8 * channel + 2 * board;
}

// Peak voltage of that sine.
constexpr double aiAmplitude(uint32_t board, uint32_t channel) {
    return 0.1 * double(1 + channel % 5) + 0.01 * double(board % 10);
}

// The input voltage at scan n.
inline double aiVolts(uint32_t board, uint32_t channel, uint64_t scan) {
    const uint32_t period = aiPeriod(board, channel);
    return aiAmplitude(board, channel) * std::sin(kTwoPi * double(scan % period) / double(period));
}

// Frequency of the square wave on the source of counter c of board b, in Hz.
// Dynamic-signal boards measure sensor-level signals: their inputs carry a hundredth of the
// waveform, and their channel factors are millivolts per count.
inline constexpr double kDsaInputScale = 0.01;
inline constexpr double kDsaUnitsPerVolt = 1000;

// The volts on an analog input.
inline double aiInput(bool dynamicSignal, uint32_t board, uint32_t channel, uint64_t scan) {
    return aiVolts(board, channel, scan) * (dynamicSignal ? kDsaInputScale : 1.0);
}

// What a program shows for an analog input, in the unit of the library's channel factor:
// volts on data-acquisition boards, millivolts on dynamic-signal boards.
inline double aiShown(bool dynamicSignal, uint32_t board, uint32_t channel, uint64_t scan) {
    return aiInput(dynamicSignal, board, channel, scan) * (dynamicSignal ? kDsaUnitsPerVolt : 1.0);
}

constexpr uint64_t counterInputHz(uint32_t board, uint32_t channel) {
    return 1000 * uint64_t(channel + 1) + 100 * uint64_t(board);
}

// Timebase a counter's value counts, by its TransferMode 0..3: 80, 40, 20, 10 MHz.
constexpr uint64_t tickHz(int32_t transferMode) {
    return 80000000u >> transferMode;
}

// The source selections that route an internal test timebase to a counter's source, and
// the frequency that reaches the source for a selection: 0 for the pins and signals, whose
// frequency is the counter's input.
inline constexpr int32_t kSourceTestTimebase40M = 10;
inline constexpr int32_t kSourceTestTimebase10M = 12;
constexpr uint64_t sourceHz(int32_t sourceSel) {
    return sourceSel >= kSourceTestTimebase40M && sourceSel <= kSourceTestTimebase10M
               ? 40000000u >> (sourceSel - kSourceTestTimebase40M)
               : 0;
}

// The source selections of the counter clock outputs: output k is code kSourceClockOut0 + k.
inline constexpr int32_t kSourceClockOut0 = 7;
inline constexpr uint64_t kClockOutTimebaseHz = 80000000;

// Pulses of counter clock output over the first n scans, W = high + low counts.
constexpr uint64_t clockOutPulses(uint64_t scan, bool timebase80M, uint64_t width,
                                  uint64_t timebase, uint64_t divisor) {
    return timebase80M ? uint64_t((unsigned __int128)scan * kClockOutTimebaseHz * divisor /
                                  ((unsigned __int128)timebase * width))
                       : scan / width;
}

inline constexpr uint32_t kCounterMask = 0x7FFFFFFF;
inline constexpr uint64_t kSubCounterHz = 80000000;

// Pulses of a frequency counted over the first n scans of a clock of T / D Hz.
constexpr uint64_t events(uint64_t scan, uint64_t hz, uint64_t timebase, uint64_t divisor) {
    return uint64_t((unsigned __int128)scan * hz * divisor / timebase);
}

// The same pulses counted on their other edges, half a period later.
constexpr uint64_t eventsInverted(uint64_t scan, uint64_t hz, uint64_t timebase, uint64_t divisor) {
    return uint64_t(((unsigned __int128)scan * hz * divisor * 2 + timebase) / (2 * timebase));
}

// The word digital input c of board b reads at scan n.
constexpr uint32_t diWord(uint32_t board, uint32_t channel, uint64_t scan, bool use32bit) {
    const uint32_t word = (0x100 * (board + 1) + channel) << 16 | uint32_t(scan & 0xFFFF);
    return use32bit ? word : word & 0xFFFF;
}

} // namespace sim::waveforms
