/*
 * Runs one short acquisition on a board and afterwards puts the board back as it found it. The
 * constructor first snapshots the run parameters, the registered analog, counter and digital-input
 * channels, and every counter and digital-input record; then it clears the channel lists. run sets
 * the rate, scan size, ring size and timeout, configures the board, starts it, reads one block and
 * stops it. The destructor writes the snapshot back. Failures carry the library's reason for the
 * board's last call.
 */
#include "bringup/BoardRun.h"

#include "acquisition/BoardInfo.h"
#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "board/ParamIds.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Long enough for one short block on any board, short enough that a board that never
// delivers one ends the check soon.
constexpr uint32_t kReadTimeoutMs = 2000;
// The ring holds this long a run, so that a reader the system holds up does not overflow it
// before it takes the first block.
constexpr double kRingSeconds = 2;
constexpr uint32_t kMinBlocks = 2, kMaxBlocks = 1024;

// These are the parameters a run may change, which save reads and the destructor restores. The
// rate is one float on dynamic-signal boards and a numerator over a divisor on data-acquisition
// boards.
std::vector<uint32_t> RunParams(Program program) {
    std::vector<uint32_t> ids{QlParam::ScanSize, QlParam::DmaBlockCount, QlParam::ReadTimeout,
                              QlParam::DioOutput};
    if (isDsa(program))
        ids.push_back(QlParam::SampleRateFloat);
    else
        ids.insert(ids.end(), {QlParam::SampleRateNumerator, QlParam::SampleRateDivisor});
    return ids;
}

// Rounds up to enough blocks for kRingSeconds, then clamps. At 10000 scans/s with 1000-scan blocks
// this gives 20. At 10 scans/s it gives ceil(0.02) = 1, raised to 2.
uint32_t RingBlocks(double rate, uint32_t scans) {
    return uint32_t(
        std::clamp(std::ceil(rate * kRingSeconds / scans), double(kMinBlocks), double(kMaxBlocks)));
}

QString Reason(Program program, uint32_t board) {
    if (const auto failure = LastCallFailure(program, int32_t(board)))
        return QString::fromStdString(failure->text);
    return QStringLiteral("the library gave no reason");
}

// The registered channels of one kind, by the board's own entries.
template <class Count, class Number>
std::vector<uint32_t> Registered(uint32_t board, const Count& count, const Number& number) {
    std::vector<uint32_t> channels;
    // count is called again on each pass. A negative channel number is skipped, and a negative
    // count yields an empty list.
    for (int32_t k = 0; k < count(board); ++k)
        if (const int32_t ch = number(board, uint32_t(k)); ch >= 0)
            channels.push_back(uint32_t(ch));
    return channels;
}

} // namespace

bool GetCounterRecord(Program program, uint32_t board, uint32_t ch, TCounterRecord& r) {
    return isDsa(program) ? QlGetChannelCTRDsa(board, ch, &r.dsa)
                          : QlGetChannelCTRDaq(board, ch, &r.daq);
}

bool AddCounter(Program program, uint32_t board, uint32_t ch, const TCounterRecord& r) {
    return isDsa(program) ? QlAddChannelCTRDsa(board, ch, &r.dsa)
                          : QlAddChannelCTRDaq(board, ch, &r.daq);
}

bool GetDiProperty(Program program, uint32_t board, uint32_t ch, TDiProperty& p) {
    return isDsa(program) ? QlGetChannelPropDIDsa(board, ch, &p.dsa)
                          : QlGetChannelPropDIDaq(board, ch, &p.daq);
}

bool SetDiProperty(Program program, uint32_t board, uint32_t ch, TDiProperty& p) {
    return isDsa(program) ? QlSetChannelPropDIByRefDsa(board, ch, &p.dsa)
                          : QlSetChannelPropDIByRefDaq(board, ch, &p.daq);
}

// A failed save leaves FSaved false, so the destructor restores nothing. FFailure is held until
// run returns it as the error.
TBoardRun::TBoardRun(Program program, uint32_t board) : FProgram(program), FBoard(board) {
    FSaved = save();
    if (!FSaved)
        FFailure = QStringLiteral("reading the board's settings failed: ") + Reason(program, board);
    else if (!QlClearChannels(board) || !QlClearChannelsCTR(board) || !QlClearChannelsDI(board))
        FFailure =
            QStringLiteral("clearing the board's channel lists failed: ") + Reason(program, board);
}

bool TBoardRun::save() {
    const Program program = FProgram;
    const uint32_t board = FBoard;
    // Stops at the first failed read and leaves the snapshot partial.
    for (const uint32_t id : RunParams(program)) {
        uint32_t value = 0;
        if (!QlGetParam(board, id, &value)) return false;
        // A switch reads back in its low byte only, and is set with 0 or 1.
        if (id == QlParam::DioOutput) value = ParamFlag(value) ? 1 : 0;
        FParams.emplace_back(id, value);
    }
    FAi = Registered(board, QlGetChannelCount, QlGetChannelNo);
    FCtr = Registered(board, QlGetChannelCountCTR, QlGetChannelNoCTR);
    FDi = Registered(board, QlGetChannelCountDI, QlGetChannelNoDI);
    // A negative maximum counts as no channels. Every channel's record is saved, registered or
    // not, because the destructor writes each one back.
    FCounters.resize(size_t(std::max(QlGetMaxChannelCountCTR(board), 0)));
    for (uint32_t ch = 0; ch < FCounters.size(); ++ch)
        if (!GetCounterRecord(program, board, ch, FCounters[ch])) return false;
    const auto diChannels = size_t(std::max(QlGetMaxChannelCountDI(board), 0));
    FDiRecords.resize(diChannels);
    FDiProperties.resize(diChannels);
    for (uint32_t ch = 0; ch < diChannels; ++ch)
        if (!QlGetChannelDI(board, ch, &FDiRecords[ch]) ||
            !GetDiProperty(program, board, ch, FDiProperties[ch]))
            return false;
    return true;
}

// Every channel's record goes back by registering it once; then the lists are cleared and the
// channels that were registered are registered again.
TBoardRun::~TBoardRun() {
    if (!FSaved) return;
    for (uint32_t ch = 0; ch < FCounters.size(); ++ch)
        AddCounter(FProgram, FBoard, ch, FCounters[ch]);
    for (uint32_t ch = 0; ch < FDiRecords.size(); ++ch) {
        QlAddChannelDI(FBoard, ch, &FDiRecords[ch]);
        SetDiProperty(FProgram, FBoard, ch, FDiProperties[ch]);
    }
    QlClearChannels(FBoard);
    QlClearChannelsCTR(FBoard);
    QlClearChannelsDI(FBoard);
    for (const uint32_t ch : FAi)
        QlAddChannel(FBoard, ch);
    for (const uint32_t ch : FCtr)
        AddCounter(FProgram, FBoard, ch, FCounters[ch]);
    for (const uint32_t ch : FDi)
        QlAddChannelDI(FBoard, ch, &FDiRecords[ch]);
    // Parameters go back last, after the channel lists; failures here are not reported.
    for (const auto& [id, value] : FParams)
        QlSetParam(FBoard, id, value);
}

std::optional<TRunData> TBoardRun::run(double rate, uint32_t scans, QString& error) {
    const auto failed = [&](const char* what) {
        error = QStringLiteral("%1 failed: %2").arg(QLatin1String(what), Reason(FProgram, FBoard));
        return std::nullopt;
    };
    // The constructor's failure ends the run before any parameter is touched.
    if (!FFailure.isEmpty()) {
        error = FFailure;
        return std::nullopt;
    }
    // The dynamic-signal rate travels as the float's bit pattern in the 32-bit parameter. The
    // data-acquisition rate is rounded to a whole numerator over divisor 1, so 1000.4 becomes
    // 1000/1.
    const bool rateSet =
        isDsa(FProgram)
            ? QlSetParam(FBoard, QlParam::SampleRateFloat, std::bit_cast<uint32_t>(float(rate)))
            : QlSetParam(FBoard, QlParam::SampleRateNumerator, uint32_t(std::lround(rate))) &&
                  QlSetParam(FBoard, QlParam::SampleRateDivisor, 1);
    if (!rateSet || !QlSetParam(FBoard, QlParam::ScanSize, scans) ||
        !QlSetParam(FBoard, QlParam::DmaBlockCount, RingBlocks(rate, scans)) ||
        !QlSetParam(FBoard, QlParam::ReadTimeout, kReadTimeoutMs))
        return failed("setting the run's parameters");
    if (!QlConfigure(FBoard)) return failed("QlConfigure");

    TRunData data;
    data.scans = scans;
    // data.rate is what the board reports after QlConfigure, not the requested value. A zero
    // divisor counts as a failed read.
    if (isDsa(FProgram)) {
        uint32_t bits = 0;
        if (!QlGetParam(FBoard, QlParam::SampleRateFloat, &bits)) return failed("reading the rate");
        data.rate = std::bit_cast<float>(bits);
    } else {
        uint32_t numerator = 0, divisor = 0;
        if (!QlGetParam(FBoard, QlParam::SampleRateNumerator, &numerator) ||
            !QlGetParam(FBoard, QlParam::SampleRateDivisor, &divisor) || divisor == 0)
            return failed("reading the rate");
        data.rate = double(numerator) / divisor;
    }
    // A counter with its sub-counter delivers two columns.
    data.ai.resize(size_t(std::max(QlGetChannelCount(FBoard), 0)) * scans);
    // For example, 2 counters and 100 scans make 400 counter values.
    data.ctr.resize(size_t(std::max(QlGetChannelCountCTR(FBoard), 0)) * 2 * scans);
    data.di.resize(size_t(std::max(QlGetChannelCountDI(FBoard), 0)) * scans);
    if (!QlStart(FBoard)) return failed("QlStart");
    const bool read = QlReadBlock(FBoard, 1, data.ai.data(), data.ctr.data(), data.di.data());
    // The reason is taken before QlStop, which could change the last failure. The board is stopped
    // whether or not the read succeeded.
    const QString readFailure = read ? QString() : Reason(FProgram, FBoard);
    QlStop(FBoard);
    if (!read) {
        error = QStringLiteral("reading a block failed: ") + readFailure;
        return std::nullopt;
    }
    return data;
}
