/*
 * Runs three bring-up checks that make the board acquire: counter 0 counting the 10 MHz test
 * timebase, digital outputs looped back into the digital inputs, and the analog inputs in each
 * calibration mode. Each check returns Fail with the record failure when the capability record is
 * missing, and Skipped when the board lacks the feature. Each opens a TBoardRun and fails with its
 * failure text when that could not be set up. Each turns the TRunData blocks, sampled at RunRate,
 * into measured and expected texts, plus a detail naming what to inspect on failure. The loopback
 * and calibration checks test c.stopped() between steps and return Skipped with their progress so
 * far.
 */
#include "bringup/BringUpIoChecks.h"

#include "board/BoardLibrary.h"
#include "board/DioOutputBytes.h"
#include "board/ModelBits.h"
#include "board/ParamIds.h"
#include "board/RegisterAccess.h"
#include "board/Registers.h"
#include "bringup/BoardRun.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

// The runs sample at this rate where the board can, else at the nearest it can.
constexpr double kRate = 10000;
// The source selection of the counters' 10 MHz test timebase.
constexpr int32_t kSourceTestTimebase10M = 12;
constexpr double kTestTimebaseHz = 10e6;
constexpr uint32_t kCounterMask = 0x7FFFFFFF; // counters keep 31 bits
// The calibration reference sits at 90 % of an input's range.
constexpr double kCalReferenceShare = 0.9;
constexpr std::array<double, 4> kAmpGains{1, 5, 20, 100}; // by the channel's AmpGain code

// The first field, the check's name, is left empty here.
TCheck Result(CheckResult result, QString measured, QString expected, QString detail) {
    return {{}, result, std::move(measured), std::move(expected), std::move(detail)};
}

TCheck NotRun(QString why) {
    return Result(CheckResult::Skipped, QStringLiteral("not run"), {}, std::move(why));
}

// Without the capability record no check can tell what the board has.
TCheck NoRecords(const TBoardContext& c) {
    return Result(CheckResult::Fail, {}, QStringLiteral("the board's records"), c.recordFailure);
}

// Clamps kRate into the board's range: a board limited to 20000..100000 Hz runs at 20000 Hz, and
// one whose maximum is 5000 Hz runs at 5000 Hz.
double RunRate(const TSpecInfo& spec) {
    return std::min(std::max(kRate, double(spec.MinSampleRate)), double(spec.MaxSampleRate));
}

// For example, 5 gives "0x05" and 0xaa gives "0xAA".
QString Hex2(uint32_t value) {
    return QStringLiteral("0x") +
           QString::number(value, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

} // namespace

// Counter 0 counts the test timebase over one block; its rate follows from the board's own
// sample clock, so the host's timing does not enter.
TCheck TestTimebaseCounter(const TBoardContext& c) {
    if (!c.spec) return NoRecords(c);
    if (!c.spec->SupportCTR || c.spec->MaxChannelCountCTR == 0)
        return NotRun(QStringLiteral("the board has no counters"));
    const double tolerance = c.limits.counterTolerancePpm;
    const QString expected = QStringLiteral("10 MHz within ±%1 ppm").arg(tolerance);
    TBoardRun run(c.program, c.board);
    if (!run.failure().isEmpty()) return Result(CheckResult::Fail, {}, expected, run.failure());
    TCounterRecord r{};
    // The source is set in both the daq and the dsa parts of the record.
    r.daq.SourceSel = r.dsa.SourceSel = kSourceTestTimebase10M;
    r.dsa.SelectMainCTR = 1;
    constexpr uint32_t kScans = 1000;
    QString error;
    std::optional<TRunData> data;
    if (!AddCounter(c.program, c.board, 0, r))
        error = QStringLiteral("registering counter 0 failed");
    else
        data = run.run(RunRate(*c.spec), kScans, error);
    if (!data)
        return Result(CheckResult::Fail, {}, expected,
                      error + QStringLiteral(": check that the board acquires at all"));
    // The difference is masked to 31 bits so that a wrap between the two samples still counts
    // right: first 0x7FFFFF00 and last 0x00000100 give 0x200, that is 512 counts.
    const uint32_t counts = uint32_t(data->ctr[kScans - 1] - data->ctr[0]) & kCounterMask;
    // The first and last samples are kScans - 1 intervals apart: at 10000 Hz, 999 intervals take
    // 0.0999 s, so 999000 counts give 10 MHz and 0 ppm.
    const double hz = double(counts) * data->rate / double(kScans - 1);
    const double ppm = (hz - kTestTimebaseHz) / kTestTimebaseHz * 1e6;
    TCheck check = Result(CheckResult::Pass,
                          QStringLiteral("%1 Hz (%2 ppm) from %3 counts in %4 scans at %5 Hz")
                              .arg(hz, 0, 'f', 1)
                              .arg(ppm, 0, 'f', 1)
                              .arg(counts)
                              .arg(kScans - 1)
                              .arg(data->rate, 0, 'f', 3),
                          expected, {});
    // Written as a negated <=, so a NaN deviation fails as well.
    if (!(std::abs(ppm) <= tolerance)) {
        check.result = CheckResult::Fail;
        check.detail = QStringLiteral("counter 0 does not count the 10 MHz test timebase: check "
                                      "its source selection and the board's timebase");
    }
    return check;
}

// Each DI channel that drives its high byte drives a set of patterns onto DIO 8..15 and reads
// them back through its own inputs.
TCheck DoDiLoopback(const TBoardContext& c) {
    if (!c.spec) return NoRecords(c);
    // A negative count from the library is treated as no channels.
    const auto channels = uint32_t(std::max(QlGetMaxChannelCountDI(c.board), 0));
    if (!c.spec->SupportDI || channels == 0)
        return NotRun(QStringLiteral("the board has no digital inputs"));
    std::vector<uint32_t> driving;
    for (uint32_t ch = 0; ch < channels; ++ch) {
        TDiProperty p;
        // A channel is kept only when its property reads and its output-capable byte is non-zero.
        if (GetDiProperty(c.program, c.board, ch, p) && p.bytes(c.program)[kOutputCapableByte])
            driving.push_back(ch);
    }
    if (driving.empty())
        return NotRun(QStringLiteral("no DI channel drives outputs onto its inputs"));

    // Twelve patterns per channel: all low, all high, the two alternating ones, then a single one
    // walking through each of the eight bits.
    std::vector<uint8_t> patterns{0x00, 0xFF, 0x55, 0xAA};
    for (int bit = 0; bit < 8; ++bit)
        patterns.push_back(uint8_t(1u << bit));
    const QString expected = QStringLiteral("DIO 8-15 read back what the outputs drive");
    const TOutputBytes at = outputBytes(c.program);
    // One run serves every channel and pattern; each pass below reconfigures the outputs and
    // registers only the channel under test.
    TBoardRun run(c.program, c.board);
    if (!run.failure().isEmpty()) return Result(CheckResult::Fail, {}, expected, run.failure());
    QStringList problems;
    int passed = 0;
    for (const uint32_t ch : driving)
        for (const uint8_t pattern : patterns) {
            if (c.stopped())
                return Result(CheckResult::Skipped,
                              QStringLiteral("%1 patterns read back").arg(passed), expected,
                              QStringLiteral("stopped while driving the outputs"));
            TDiProperty p;
            TQlChannelDI record{};
            QString error;
            std::optional<TRunData> data;
            // The property and channel record are read afresh for every pattern; the enable and
            // mask bytes are then set, the DIO outputs switched on and only this channel
            // registered before a 16-scan run.
            if (GetDiProperty(c.program, c.board, ch, p) && QlGetChannelDI(c.board, ch, &record)) {
                p.bytes(c.program)[at.enable] = 1;
                p.bytes(c.program)[at.mask] = pattern;
                if (SetDiProperty(c.program, c.board, ch, p) &&
                    QlSetParam(c.board, QlParam::DioOutput, 1) && QlClearChannelsDI(c.board) &&
                    QlAddChannelDI(c.board, ch, &record))
                    data = run.run(RunRate(*c.spec), 16, error);
                else
                    error = QStringLiteral("setting the outputs failed");
            } else {
                error = QStringLiteral("reading the DI channel failed");
            }
            // A failed step ends this channel's remaining patterns, but the other driving channels
            // are still tried.
            if (!data) {
                problems << QStringLiteral("DI channel %1: %2").arg(ch).arg(error);
                break;
            }
            uint32_t wrong = 0;
            // Collects every bit of DIO 8..15 that differed in any scan: pattern 0x55 read back as
            // 0x54 leaves wrong at 0x01, reported as DIO 8.
            for (const uint32_t word : data->di)
                wrong |= ((word >> 8) & 0xFF) ^ pattern;
            if (wrong == 0) {
                ++passed;
                continue;
            }
            QStringList lines;
            for (int bit = 0; bit < 8; ++bit)
                if (wrong & (1u << bit)) lines << QString::number(8 + bit);
            problems << QStringLiteral("DI channel %1 drove %2, DIO %3 read otherwise")
                            .arg(ch)
                            .arg(Hex2(pattern), lines.join(QLatin1Char(',')));
        }
    // The total counts every pattern of every driving channel, including those skipped after a
    // failure, so two channels give "of 24".
    TCheck check = Result(CheckResult::Pass,
                          QStringLiteral("%1 of %2 patterns read back")
                              .arg(passed)
                              .arg(patterns.size() * driving.size()),
                          expected, {});
    if (!problems.isEmpty()) {
        check.result = CheckResult::Fail;
        check.detail = problems.join(QStringLiteral("; ")) +
                       QStringLiteral(": check those DIO lines, their drivers and inputs");
    }
    return check;
}

namespace {

// The calibration modes of a dynamic-signal board and the share of the reference each mode
// puts on an input: the ten-mode variant measures modes 5-9 on one leg of a single-ended
// input; boards with the counter-adjustment circuit keep the ICP gains 5, 20, 100 in modes 5-7.
std::vector<double> ModeDividers(const TBoardContext& c) {
    const uint32_t variant =
        RegisterValue(c.program, c.board, BoardConfig::Bar, BoardConfig::Address);
    // Modes 0-4 always take the full reference (divider 1); the list then has 5, 8 or 10 entries
    // depending on the variant bit and the counter-adjustment model.
    std::vector<double> dividers(5, 1.0);
    if (variant & BoardConfig::PxiVariant)
        dividers.insert(dividers.end(), 5, 2.0);
    else if (c.spec->SupportCTR_ADJ && IsMainCntAdjModel(c.program, c.spec->ModelNo))
        dividers.insert(dividers.end(), {5.0, 20.0, 100.0});
    return dividers;
}

// Puts the inputs back on the connectors however the check ends.
struct TConnectorsBack {
    uint32_t board;
    ~TConnectorsBack() { QlSetCalMode(board, -1); }
};

} // namespace

// In each calibration mode every analog input reads the mode's reference level.
TCheck CalibrationReferences(const TBoardContext& c) {
    // The mode check comes before the record check, so a non-dsa board is skipped even without
    // records.
    if (!isDsa(c.program))
        return NotRun(QStringLiteral("the board keeps its calibration per input range and has "
                                     "no calibration modes"));
    if (!c.spec) return NoRecords(c);
    const auto channels = uint32_t(std::max(QlGetMaxChannelCount(c.board), 0));
    if (channels == 0) return NotRun(QStringLiteral("the board has no analog inputs"));
    const double tolerance = c.limits.aiTolerancePercent;
    const QString expected =
        QStringLiteral("each mode's reference level within ±%1 %").arg(tolerance);

    // The full scale of each channel as it is set, in the unit the run delivers (mV).
    std::vector<double> fullScale;
    for (uint32_t ch = 0; ch < channels; ++ch) {
        dsa::TQlChannelProp prop{};
        if (!QlGetChannelPropDsa(c.board, ch, &prop))
            return Result(CheckResult::Fail, {}, expected,
                          QStringLiteral("channel %1's settings unreadable").arg(ch));
        // AmpGain codes above 3 are clamped to the last gain, 100.
        const double amp = prop.SupportAiAmp ? kAmpGains[std::min<size_t>(prop.AmpGain, 3)] : 1.0;
        // With a 10 V input range, GainMode 1 and no amplifier, full scale is 1000 * 10 / 2 = 5000
        // mV.
        fullScale.push_back(1000.0 * c.spec->InputVoltageRange / double(1u << prop.GainMode) / amp);
    }
    const std::vector<double> dividers = ModeDividers(c);

    TBoardRun run(c.program, c.board);
    if (!run.failure().isEmpty()) return Result(CheckResult::Fail, {}, expected, run.failure());
    for (uint32_t ch = 0; ch < channels; ++ch)
        if (!QlAddChannel(c.board, ch))
            return Result(CheckResult::Fail, {}, expected,
                          QStringLiteral("registering CH%1 failed").arg(ch));
    // Declared after the channels are registered: returns before this line leave the calibration
    // mode alone, and every return after it, the stopped one included, puts the inputs back.
    const TConnectorsBack back{c.board};
    constexpr uint32_t kScans = 64;
    double worst = 0;
    QString worstAt;
    QStringList problems;
    for (uint32_t mode = 0; mode < dividers.size(); ++mode) {
        if (c.stopped())
            return Result(CheckResult::Skipped,
                          QStringLiteral("%1 of %2 modes measured").arg(mode).arg(dividers.size()),
                          expected, QStringLiteral("stopped while measuring"));
        QString error;
        std::optional<TRunData> data;
        if (QlSetCalMode(c.board, int32_t(mode)))
            data = run.run(RunRate(*c.spec), kScans, error);
        else
            error = QStringLiteral("switching to the mode failed");
        // A mode that cannot be switched or run counts as one problem, and the next mode is still
        // measured.
        if (!data) {
            problems << QStringLiteral("mode %1: %2").arg(mode).arg(error);
            continue;
        }
        // The block holds kScans samples per channel, channel after channel; channels past a short
        // block are not judged.
        for (uint32_t ch = 0; ch < channels && ch * kScans < data->ai.size(); ++ch) {
            const auto first = data->ai.begin() + ch * kScans;
            const double mean = std::accumulate(first, first + kScans, 0.0) / kScans;
            // A 5000 mV full scale gives 4500 mV in modes 0-4 and 2250 mV in a mode with divider
            // 2.
            const double level = kCalReferenceShare * fullScale[ch] / dividers[mode];
            const double percent = (mean - level) / level * 100;
            // The empty test records the first channel measured even when its deviation is exactly
            // 0.
            if (std::abs(percent) > worst || worstAt.isEmpty()) {
                worst = std::abs(percent);
                worstAt = QStringLiteral("mode %1, CH%2").arg(mode).arg(ch);
            }
            // The negated comparison makes a NaN reading a problem too.
            if (!(std::abs(percent) <= tolerance))
                problems << QStringLiteral("mode %1 CH%2 read %3 mV, reference %4 mV")
                                .arg(mode)
                                .arg(ch)
                                .arg(mean, 0, 'f', 3)
                                .arg(level, 0, 'f', 3);
        }
    }
    TCheck check = Result(CheckResult::Pass,
                          QStringLiteral("%1 modes x %2 channels, largest deviation %3 % (%4)")
                              .arg(dividers.size())
                              .arg(channels)
                              .arg(worst, 0, 'f', 3)
                              .arg(worstAt),
                          expected, {});
    if (!problems.isEmpty()) {
        check.result = CheckResult::Fail;
        // Only the first four problems are listed: six problems read as four followed by " and 2
        // more".
        constexpr qsizetype kShown = 4;
        check.detail =
            problems.mid(0, kShown).join(QStringLiteral("; ")) +
            (problems.size() > kShown ? QStringLiteral(" and %1 more").arg(problems.size() - kShown)
                                      : QString()) +
            QStringLiteral(": check the calibration reference and the input switches");
    }
    return check;
}
