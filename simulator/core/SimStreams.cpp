/*
 * Builds and fills the sample rings a board writes for its registered analog-input, counter and
 * digital-input channels. makeStream picks one of three Stream subclasses by channel kind, each
 * built once from the board's settings at that moment. After that, write(block) works out a
 * block's samples from its absolute scan number (block * scanSize) and stores them interleaved in
 * ring slot block % blockCount, so a later block reuses an earlier block's slot. copy takes one
 * column of a block back out, with analog counts turned into volts. Counter and digital columns
 * keep state between writes (reset counts, comparator outputs), so their output depends on the
 * order in which blocks are written.
 */
#include "simulator/core/SimStreams.h"

#include "board/Records.h"
#include "simulator/core/SimAdjust.h"
#include "simulator/core/SimClocks.h"
#include "simulator/core/SimScaling.h"
#include "simulator/core/SimSignals.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sim {

using namespace waveforms;

// The ring holds blockCount blocks of scanSize * columns * width bytes each, multiplied in size_t.
// For example, 1000 scans, 3 columns and width 2 give 6000 bytes a block, and 8 blocks give 48000.
Stream::Stream(uint32_t width, uint32_t columns, RingShape shape)
    : width_(width), columns_(columns), shape_(shape),
      blockBytes_(size_t(shape.scanSize) * columns * width), ring_(blockBytes_ * shape.blockCount) {
}

// Gathers the column's scanSize samples, which lie scanStride bytes apart in the ring, and packs
// them back to back into out, width bytes each, so out must hold scanSize * width bytes.
void Stream::copy(uint64_t block, uint32_t column, void* out) const {
    // Indexed from the first sample, so no pointer steps past the ring's end.
    const uint8_t* first = sample(block, 0, column);
    const size_t stride = scanStride();
    auto* to = static_cast<uint8_t*>(out);
    for (uint32_t j = 0; j < scanSize(); ++j)
        std::memcpy(to + size_t(j) * width_, first + size_t(j) * stride, width_);
}

namespace {

// ---- analog inputs: one period of each channel's sine, as counts

class AiStream final : public Stream {
public:
    // One analog channel: its board channel number, one period of its input already converted to
    // raw counts, and the scale that turns counts into volts.
    struct Column {
        uint32_t channel;
        std::vector<int32_t> period;
        AiScale scale;
    };

    AiStream(std::vector<Column> columns, uint32_t width, RingShape shape)
        : Stream(width, uint32_t(columns.size()), shape), columns_(std::move(columns)) {}

    // Width 2 stores each count as int16_t and any other width as int32_t, so counts are narrowed
    // to the stored type.
    void write(uint64_t block) override {
        if (width() == 2)
            fill<int16_t>(block);
        else
            fill<int32_t>(block);
    }

    // Unlike the base copy, writes scanSize floats: each raw sample is read at the stream's width
    // and passed through the column's scale to volts.
    void copy(uint64_t block, uint32_t column, void* out) const override {
        const AiScale& scale = columns_[column].scale;
        auto* values = static_cast<float*>(out);
        const uint8_t* first = sample(block, 0, column);
        const size_t stride = scanStride();
        for (uint32_t j = 0; j < scanSize(); ++j)
            values[j] = scale.value(rawSample(first + size_t(j) * stride, width()));
    }

    ColumnInfo info(uint32_t column) const override { return {columns_[column].channel}; }
    const AiScale* scale(uint32_t column) const override { return &columns_[column].scale; }

private:
    // Walks each column down the block in steps of columns(), starting the period at the block's
    // first absolute scan. The sample for scan n is then period[n % size] whatever block it falls
    // in. With a 40-entry period and 100 scans a block, block 3 starts at scan 300, so at phase
    // 20; scans 300..319 take entries 20..39 and scan 320 wraps back to entry 0.
    template <class T> void fill(uint64_t block) {
        T* out = reinterpret_cast<T*>(slot(block));
        const uint32_t stride = columns();
        for (uint32_t c = 0; c < stride; ++c) {
            const std::vector<int32_t>& period = columns_[c].period;
            size_t phase = firstScan(block) % period.size();
            T* p = out + c;
            for (uint32_t j = 0; j < scanSize(); ++j, p += stride) {
                *p = T(period[phase]);
                if (++phase == period.size()) phase = 0;
            }
        }
    }

    std::vector<Column> columns_;
};

// Takes the registered AI channels in order. For each one it precomputes aiPeriod samples of
// aiInputVolts, converted to counts by that channel's scale. The stream's width is the width of
// the last channel's scale; with no channels it stays 2.
std::unique_ptr<Stream> makeAi(const Board& b, uint32_t boardNo, RingShape shape) {
    std::vector<AiStream::Column> columns;
    uint32_t width = 2;
    for (uint32_t ch : b.registered[size_t(ChannelKind::AI)]) {
        AiStream::Column col{ch, {}, aiScale(b, ch)};
        width = col.scale.width;
        const uint32_t period = aiPeriod(boardNo, ch);
        for (uint32_t m = 0; m < period; ++m)
            col.period.push_back(col.scale.sample(aiInputVolts(b, boardNo, ch, m)));
        columns.push_back(std::move(col));
    }
    return std::make_unique<AiStream>(std::move(columns), width, shape);
}

// ---- counters: pulses of a known frequency counted on the shared clock

struct CounterSetup {
    // Counter settings after reading: transferMode is clamped into 0..3, and makeCounters may
    // replace sourceSel with the board's stuck source.
    int32_t kind;
    bool down;
    int32_t transferMode;
    int32_t sourceSel;
    bool invertSource;
    bool sub;
    uint16_t subMode;
};

// Reads the counter's set-up from its stored record bytes in the layout of the board's flavour. On
// data-acquisition boards the sub-counter selection comes from the separate super record;
// otherwise it comes from the counter record itself. The clamp turns a TransferMode of 7 into 3
// and of -1 into 0.
CounterSetup counterSetup(const Board& b, uint32_t ch) {
    const CtrChannel& c = b.ctr[ch];
    CounterSetup s{};
    // Generic lambda, so the same field copies serve both record types, which share these field
    // names.
    const auto common = [&s](const auto& r) {
        s.kind = r.Kind;
        s.down = r.UseCountDown != 0;
        s.transferMode = std::clamp(r.TransferMode, 0, 3);
        s.sourceSel = r.SourceSel;
        s.invertSource = r.InvertSource != 0;
    };
    if (b.flavour == Flavour::Daq) {
        common(loadBytes<daq::TQlChannelCTR>(c.record));
        const auto super = loadBytes<daq::TQlChannelPropSuperCTR>(c.super);
        s.sub = super.SelectSubCTR != 0;
        s.subMode = super.SubCtrMode;
    } else {
        const auto r = loadBytes<dsa::TQlChannelCTR>(c.record);
        common(r);
        s.sub = r.SelectSubCTR != 0;
        s.subMode = r.SubCtrMode;
    }
    return s;
}

class CounterStream final : public Stream {
public:
    struct Column {
        // Count writes the running count, Delta writes the pulses since the previous scan, and
        // Constant writes value in every scan.
        enum class Form { Count, Delta, Constant } form;
        uint32_t channel; // the board's counter, for its reset requests
        uint64_t step;    // pulses per scan times the timebase: f * divisor
        uint64_t offset;  // added before the division: half a timebase for the other edges
        uint64_t timebase;
        bool down;
        uint32_t value;    // Constant: the value; counting: what the count starts from
        uint64_t zeroScan; // the scan the count started at
        // The board counter's reset count as last seen; any change makes write restart the count.
        uint32_t resetsSeen;
        ColumnInfo info{};
    };

    // Every counter sample is 4 bytes. The stream keeps a reference to the board, so the board
    // must outlive it.
    CounterStream(Board& board, std::vector<Column> columns, RingShape shape)
        : Stream(4, uint32_t(columns.size()), shape), board_(board), columns_(std::move(columns)) {}

    // Constant columns are filled directly. Counting columns first check for a reset, then compute
    // the block from m, the scans elapsed since zeroScan.
    void write(uint64_t block) override {
        uint32_t* out = reinterpret_cast<uint32_t*>(slot(block));
        for (uint32_t c = 0; c < columns(); ++c) {
            Column& col = columns_[c];
            if (col.form == Column::Form::Constant) {
                for (uint32_t j = 0; j < scanSize(); ++j)
                    out[size_t(j) * columns() + c] = col.value;
                continue;
            }
            // A reset request restarts the count from this block on.
            const uint32_t resets = board_.ctr[col.channel].resetCount();
            // Compared for inequality, so a reset count that has wrapped is still seen. After a
            // reset the count runs from 0 at this block's first scan, not from the preset.
            if (resets != col.resetsSeen) {
                col.resetsSeen = resets;
                col.zeroScan = firstScan(block);
                col.value = 0;
            }
            fill(col, firstScan(block) - col.zeroScan, out + c);
        }
    }

    ColumnInfo info(uint32_t column) const override { return columns_[column].info; }

private:
    // x(m) = floor((m * step + offset) / timebase), stepped exactly by quotient and remainder.
    void fill(const Column& col, uint64_t m, uint32_t* out) const {
        // step is added once per scan to the numerator of x. Adding step / timebase to x and
        // carrying step % timebase into rest keeps x exact without dividing in the loop. Example:
        // step 3, timebase 4, offset 0, m 5 gives product 15, x 3 and rest 3. The next scan makes
        // rest 6, which carries to x 4 and rest 2, matching floor(18/4). The one after gives x 5,
        // matching floor(21/4).
        const uint64_t timebase = col.timebase;
        // The 128-bit product keeps m * step from overflowing 64 bits on long runs.
        const auto product = (unsigned __int128)m * col.step + col.offset;
        uint64_t x = uint64_t(product / timebase);
        uint64_t rest = uint64_t(product % timebase);
        const uint64_t quotient = col.step / timebase, remainder = col.step % timebase;
        // x of the scan before m, so a block's first Delta continues from the previous block. At m
        // = 0 it equals x, so the first Delta is 0.
        uint64_t previous = m ? uint64_t((product - col.step) / timebase) : x;
        for (uint32_t j = 0; j < scanSize(); ++j, out += columns()) {
            // Count adds x to the start value, or subtracts it when counting down. A down count
            // below zero wraps in 64 bits, and kCounterMask keeps only its bits.
            if (col.form == Column::Form::Delta)
                *out = uint32_t(x - previous);
            else
                *out = uint32_t((col.down ? uint64_t(col.value) - x : uint64_t(col.value) + x) &
                                kCounterMask);
            previous = x;
            x += quotient;
            rest += remainder;
            if (rest >= timebase) {
                rest -= timebase;
                ++x;
            }
        }
    }

    Board& board_;
    std::vector<Column> columns_;
};

// Gives each registered counter one main column and, when its sub-counter is selected, a second
// column right after it. Both describe the channel through ColumnInfo.
std::unique_ptr<Stream> makeCounters(Board& b, uint32_t boardNo, SampleClock clock,
                                     RingShape shape) {
    using Form = CounterStream::Column::Form;
    std::vector<CounterStream::Column> columns;
    // Constant columns have step 0 and resetsSeen 0; write never checks them for resets.
    const auto constant = [&](uint32_t ch, uint64_t value) {
        columns.push_back({Form::Constant, ch, 0, 0, clock.timebase, false, uint32_t(value), 0, 0});
    };
    for (uint32_t ch : b.registered[size_t(ChannelKind::CTR)]) {
        // Index of this channel's first column, so the loop below can mark every later one as the
        // sub-counter column.
        const size_t first = columns.size();
        CounterSetup s = counterSetup(b, ch);
        // A non-negative stuck source on the board definition overrides whatever source the record
        // selects.
        if (b.def.ctrSourceStuck >= 0) s.sourceSel = b.def.ctrSourceStuck;
        // A comparator that the wave does not cross passes no edges: nothing to count.
        const uint64_t input = sourcePassesEdges(b, ch) ? counterInputHz(boardNo, ch) : 0;
        // Whole tick periods per input pulse, divided by times, and 0 when there is no input. For
        // example, 1,000,000 Hz over 1000 Hz input with times 2 gives 500.
        const auto per = [input](uint64_t hz, uint64_t times) {
            return input ? hz / (times * input) : 0;
        };
        const uint64_t ticks = tickHz(s.transferMode);
        // A clock of the board's own network, a test timebase, or the input's wave.
        const Frequency source =
            clockSignal(b, s.sourceSel, clock)
                .value_or(Frequency{sourceHz(s.sourceSel) ? sourceHz(s.sourceSel) : input, 1});
        // Builds a counting column for frequency num/den on a clock of timebase/divisor scans a
        // second. Example: clock 10,000,000 over 10,000 gives 1000 scans a second. A 500 Hz source
        // then gets step 5,000,000 and timebase 10,000,000, so x = floor(m/2). The other edges
        // double both values and add offset 10,000,000, giving floor((m+1)/2): a count of 1
        // already at m = 1. resetsSeen starts at the current reset count, so earlier resets do not
        // restart the count.
        const auto counting = [&](Form form, Frequency hz, bool otherEdges = false) {
            // f = num / den: floor(m num D / (T den)); the other edges:
            // floor((2 m num D + T den) / (2 T den)).
            const uint64_t scale = otherEdges ? 2 : 1;
            const uint64_t timebase = clock.timebase * hz.den;
            columns.push_back({form, ch, scale * hz.num * clock.divisor, otherEdges ? timebase : 0,
                               scale * timebase, s.down, b.def.ctrPreset, 0,
                               b.ctr[ch].resetCount()});
        };
        // A counter clock output on the source: x = floor(m * step / timebase) with the
        // output's pulses per scan as step / timebase.
        const int32_t output = s.sourceSel - kSourceClockOut0;
        const bool onClockOut = (output == 0 || output == 1) &&
                                (s.kind == 0 || s.kind == 1 || s.kind == 9 || s.kind == 12);
        if (onClockOut) {
            const auto k = uint32_t(output);
            // One output period is the high plus the low time, each raised to at least 1. With
            // high 3 and low 0 the width is 4. A slow output then has step 1 and timebase 4, so x
            // = floor(m/4). A fast output uses kClockOutTimebaseHz against the sample clock. A
            // disabled output has step 0, so the count stays at the preset.
            const uint64_t width =
                uint64_t(std::max<uint32_t>(b.params.raw(QlParam::CtrClkOutHigh(k)), 1)) +
                std::max<uint32_t>(b.params.raw(QlParam::CtrClkOutLow(k)), 1);
            const bool on = b.params.raw(QlParam::CtrClkOutEnable(k)) != 0;
            const bool fast =
                (b.params.raw(QlParam::CtrClkOutFlags(k)) & QlParam::CtrClkOutFlagTimebase80M) != 0;
            columns.push_back({Form::Count, ch,
                               on ? (fast ? kClockOutTimebaseHz * clock.divisor : 1) : 0, 0,
                               fast ? clock.timebase * width : width, s.down, b.def.ctrPreset, 0,
                               b.ctr[ch].resetCount()});
        } else {
            // Kind 2 counts the transfer-mode tick rate. Kinds 0, 1, 9 and 12 count the source,
            // and 13 writes the source's per-scan deltas. Kinds 10 and 11 count two and four times
            // the input. Kinds 3 to 8 are constants from per with divisors 1, 2 and 4, and any
            // other kind reads 0.
            switch (s.kind) {
            case 2:
                counting(Form::Count, {ticks, 1});
                break;
            case 0:
            case 1:
            case 9:
            case 12:
                counting(Form::Count, source, s.invertSource);
                break;
            case 10:
                counting(Form::Count, {2 * input, 1});
                break;
            case 11:
                counting(Form::Count, {4 * input, 1});
                break;
            case 13:
                counting(Form::Delta, source, s.invertSource);
                break;
            case 3:
            case 4:
                constant(ch, per(ticks, 1));
                break;
            case 5:
            case 6:
                constant(ch, per(ticks, 2));
                break;
            case 7:
            case 8:
                constant(ch, per(ticks, 4));
                break;
            default:
                constant(ch, 0);
                break;
            }
        }
        // The sub-counter column is a constant: mode 1 gives per(kSubCounterHz, 1), mode 2 gives
        // per(kSubCounterHz, 4), and any other mode gives 0.
        if (s.sub) {
            if (s.subMode == 1)
                constant(ch, per(kSubCounterHz, 1));
            else if (s.subMode == 2)
                constant(ch, per(kSubCounterHz, 4));
            else
                constant(ch, 0);
        }
        // Every column of this channel gets the channel, kind and tick rate; only columns after
        // the first are flagged as sub-counters.
        for (size_t i = first; i < columns.size(); ++i)
            columns[i].info = ColumnInfo{ch, s.kind, ticks, i > first};
    }
    return std::make_unique<CounterStream>(b, std::move(columns), shape);
}

// ---- digital inputs: a scan count under the channel's name

class DiStream final : public Stream {
public:
    // One digital channel: the board and channel whose word diWord supplies, whether the word is
    // 32 bits wide, the high-byte output override, the stuck-low lines and the comparators that
    // own particular bits.
    struct Column {
        uint32_t board;
        uint32_t channel;
        bool use32bit;
        bool outputs; // bits 8..15 driven by the mask
        uint32_t mask;
        uint32_t stuckLow; // lines that read 0 whatever drives them
        std::vector<Comparator> comparators;
        uint32_t held = 0; // the comparators' outputs, low when the run starts
    };

    DiStream(std::vector<Column> columns, RingShape shape)
        : Stream(4, uint32_t(columns.size()), shape), columns_(std::move(columns)) {}

    ColumnInfo info(uint32_t column) const override { return {columns_[column].channel}; }

    // Goes scan by scan and column by column, so out++ follows the interleaved layout and each
    // column's comparators see scans in order. Example: word 0x1234 with outputs on and mask 0xA5
    // becomes 0xA534, and then any stuckLow bits are cleared.
    void write(uint64_t block) override {
        uint32_t* out = reinterpret_cast<uint32_t*>(slot(block));
        for (uint32_t j = 0; j < scanSize(); ++j)
            for (uint32_t c = 0; c < columns(); ++c) {
                Column& col = columns_[c];
                const uint32_t word = compared(
                    col, diWord(col.board, col.channel, firstScan(block) + j, col.use32bit));
                *out++ = (col.outputs ? (word & ~0xFF00u) | col.mask << 8 : word) & ~col.stuckLow;
            }
    }

private:
    // The lines behind comparators read what their comparators put out.
    static uint32_t compared(Column& col, uint32_t word) {
        // Comparators are applied in list order. A comparator that reports no switch leaves its
        // held bit unchanged. The word's bit is always replaced by the held bit, so a line reads 0
        // until its comparator first switches high.
        for (const Comparator& c : col.comparators) {
            const uint32_t bit = 1u << c.bit;
            if (const auto to = c.switchesTo((word & bit) != 0))
                col.held = *to ? col.held | bit : col.held & ~bit;
            word = (word & ~bit) | (col.held & bit);
        }
        return word;
    }

    std::vector<Column> columns_;
};

// The high-byte output override needs the board's dioOut capability, a non-zero DioOutput
// parameter and the channel's enable byte. The offsets of the enable and mask bytes depend on the
// board's flavour. Comparators on bits 16 and above are dropped for 16-bit channels, and held
// starts at 0 by its default.
std::unique_ptr<Stream> makeDi(const Board& b, uint32_t boardNo, RingShape shape) {
    std::vector<DiStream::Column> columns;
    const DiOutputBytes at = diOutputBytes(b.flavour);
    const bool outputsOn = b.def.dioOut && b.params.raw(QlParam::DioOutput) != 0;
    for (uint32_t ch : b.registered[size_t(ChannelKind::DI)]) {
        const auto& property = b.di[ch].property;
        const bool use32bit = loadBytes<TQlChannelDI>(b.di[ch].record).Use32bit != 0;
        std::vector<Comparator> comparators = diComparators(b, ch);
        std::erase_if(comparators,
                      [use32bit](const Comparator& c) { return !use32bit && c.bit >= 16; });
        columns.push_back({boardNo, ch, use32bit, outputsOn && property[at.enable] != 0,
                           property[at.mask], b.def.diStuckLow, std::move(comparators)});
    }
    return std::make_unique<DiStream>(std::move(columns), shape);
}

} // namespace

// Returns nullptr when the board has no registered channels of this kind, and also for any kind
// other than AI, CTR and DI.
std::unique_ptr<Stream> makeStream(ChannelKind kind, Board& board, uint32_t boardNo,
                                   SampleClock clock, RingShape shape) {
    if (board.registered[size_t(kind)].empty()) return nullptr;
    switch (kind) {
    case ChannelKind::AI:
        return makeAi(board, boardNo, shape);
    case ChannelKind::CTR:
        return makeCounters(board, boardNo, clock, shape);
    case ChannelKind::DI:
        return makeDi(board, boardNo, shape);
    }
    return nullptr;
}

} // namespace sim
