/*
 * Runs the CAN terminal's two worker threads. The reader starts CAN on the board, polls both
 * buses' status and the raw frame queue, and turns each round into a TCanReadState handed to the
 * window through HandOver, while buffering its log lines for a file. The writer sends a fixed
 * frame list on a timed schedule for a number of passes. States the window has not taken yet are
 * combined by merge, and both workers pause while that backlog is large. Each destructor
 * interrupts its thread and waits for it, so run never outlives the object.
 */
#include "terminals/CanThreads.h"

#include "board/BoardLibrary.h"
#include "board/ErrorCodes.h"
#include "board/ParamIds.h"
#include "board/RegisterAccess.h"
#include "board/Registers.h"
#include "platform/Convert.h"
#include "platform/HandOver.h"
#include "terminals/CanFrames.h"

#include <QFile>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr unsigned long kIdleMs = 10;
// After a failed read the pause doubles up to this.
constexpr unsigned long kMaxBackoffMs = 640;
// Log lines waiting for the window beyond which a worker waits for it.
constexpr std::size_t kMaxBacklog = 10000;

// Holds a worker while the backlog exceeds kMaxBacklog, checking every 10 ms and returning on
// interruption, so a stalled window cannot make the queue grow without bound.
template <class State> void waitForWindow(QThread& thread, HandOver<State>& out) {
    while (out.backlog() > kMaxBacklog && !thread.isInterruptionRequested())
        QThread::msleep(kIdleMs);
}

} // namespace

// Folds a newer state into one not yet shown. The newer error state wins, a clear discards older
// memo lines, log lines and heartbeats add up, and ended stays set once set.
void TCanReadState::merge(TCanReadState&& later) {
    if (later.errorState) errorState = std::move(later.errorState);
    if (later.clearData) {
        clearData = true;
        dataLines = std::move(later.dataLines);
    } else {
        dataLines += later.dataLines;
    }
    // The memo keeps only its last lines anyway.
    if (dataLines.size() > kCanDataLines) dataLines.remove(0, dataLines.size() - kCanDataLines);
    logLines += later.logLines;
    heartbeats += later.heartbeats;
    ended = ended || later.ended;
}

void TCanWriteState::merge(TCanWriteState&& later) {
    logLines += later.logLines;
    if (later.timing) timing = std::move(later.timing);
    ended = ended || later.ended;
}

TReadThreadCAN::TReadThreadCAN(Program program, uint32_t board, QString logFile,
                               const TCanReadOptionsBox& options, HandOver<TCanReadState>& out,
                               QObject* parent)
    : QThread(parent), FProgram(program), FBoard(board), FLogFile(std::move(logFile)),
      FOptions(options), FOut(out) {
    setObjectName(QStringLiteral("TReadThreadCAN"));
}

TReadThreadCAN::~TReadThreadCAN() {
    requestInterruption();
    wait();
}

// The buffered log lines reach the file at each post, so the file is written in the same rhythm as
// the window is fed. They reach it only when the file opened.
void TReadThreadCAN::Post(TCanReadState&& state) {
    if (FLog && !FLogBuffer.isEmpty()) {
        FLog->write(FLogBuffer);
        FLog->flush();
        FLogBuffer.clear();
    }
    FOut.post(std::move(state));
    waitForWindow(*this, FOut);
}

void TReadThreadCAN::Log(const QString& line) {
    FLogBuffer += line.toLatin1();
    FLogBuffer += "\r\n";
}

void TReadThreadCAN::ShowFrames(const TQlCanRawFrame* frames, int32_t n, TCanReadState& state) {
    const TCanReadOptions options = FOptions.get();
    // Every frame of bus 0 goes to the log; the memo shows at most the maximum.
    for (int32_t i = 0; i < n; ++i) {
        if (CanFrameBus(frames[i]) != 0) continue;
        const uint32_t scnt = CanFrameScnt(frames[i]);
        // Each line pairs the previous bus-0 counter with this one, and FPreviousScnt carries
        // across batches and rounds.
        Log(CanLogLine(FPreviousScnt, scnt, reinterpret_cast<uintptr_t>(&frames[i])));
        FPreviousScnt = scnt;
    }
    if (options.autoClear) {
        state.clearData = true;
        state.dataLines.clear();
    }
    if (options.maxOn) {
        // Memo lines come from the batch's first frames of any bus. With 50 frames and a maximum
        // of 20, frames 0 to 19 show; a negative maximum shows none.
        const int32_t shown = std::min(n, std::max(options.maxFrames, 0));
        for (int32_t i = 0; i < shown; ++i)
            state.dataLines << CanFrameLine(frames[i], options.hex);
    } else {
        // Each frame replaces the one before: the batch's last stays.
        state.clearData = true;
        // n must be at least 1 here; run calls this only when frames were read.
        state.dataLines = QStringList{CanFrameLine(frames[n - 1], options.hex)};
    }
}

// Returns whether the reader should stop, which only a full FIFO and an overwrite do. Each message
// goes both to the window's log and to the file buffer.
bool TReadThreadCAN::HandleReadError(TCanReadState& state) {
    uint32_t code = 0;
    QlGetParam(FBoard, QlParam::LastError, &code);
    const auto add = [&](const QString& line) {
        state.logLines << line;
        Log(line);
    };
    switch (int32_t(code)) {
    case QlError::FifoFull:
        add(QStringLiteral("Fifo Full"));
        return true;
    case QlError::BufferOverwrite:
        add(QStringLiteral("Overwrite"));
        return true;
    case QlError::InterruptNotCleared:
        // For an uncleared interrupt, both buses' interrupt status registers are read and shown,
        // and reading goes on.
        for (const auto& [name, reg] :
             {std::pair{"CAN0", CanBridge::IntStatus0}, std::pair{"CAN1", CanBridge::IntStatus1}}) {
            const uint32_t value = RegisterValue(FProgram, FBoard, CanBridge::Bar, reg);
            add(QStringLiteral("IntError %1: %2").arg(QLatin1String(name), IntToHex(value, 8)));
        }
        return false;
    default:
        return false;
    }
}

void TReadThreadCAN::run() {
    QFile log(FLogFile);
    // The file is truncated at each start. If it cannot open, FLog stays null and no lines reach
    // disk.
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) FLog = &log;
    // If CAN cannot start, one ended state carries the message and the loop never runs.
    if (!QlStartCAN(FBoard)) {
        TCanReadState state;
        state.dataLines << QStringLiteral("Cannot enabled CAN");
        state.ended = true;
        Post(std::move(state));
        FLog = nullptr;
        return;
    }
    unsigned long backoff = kIdleMs;
    while (!isInterruptionRequested()) {
        TCanReadState state;
        std::array<QString, 6> errorState;
        for (uint32_t bus = 0; bus < 2; ++bus) {
            uint32_t status = 0, count = 0;
            QlGetParam(FBoard, QlParam::CanStatus(bus), &status);
            QlGetParam(FBoard, QlParam::CanErrorCount(bus), &count);
            // Each bus takes three cells: status high byte, status low byte, then error count.
            // Status 0x1234 with count 5 on bus 1 fills cells 3 to 5 with 12, 34 and 5.
            errorState[3 * bus] = IntToHex(status >> 8 & 0xFF, 2);
            errorState[3 * bus + 1] = IntToHex(status & 0xFF, 2);
            errorState[3 * bus + 2] = QString::number(count);
        }
        state.errorState = errorState;
        const TQlCanRawFrame* frames = nullptr;
        const int32_t n = QlReadCANRawFrame(FBoard, &frames);
        // In a DAQ program every round, failed or not, counts as a heartbeat.
        if (isDaq(FProgram)) state.heartbeats = 1;
        if (n < 0) {
            const bool stop = HandleReadError(state);
            Post(std::move(state));
            // A DAQ program never stops on a read error; it only backs off.
            if (stop && !isDaq(FProgram)) break;
            // A board that keeps failing is asked less and less often.
            QThread::msleep(backoff);
            // The pause goes 10, 20, 40 and so on up to 640 ms, and stays there until a read
            // succeeds.
            backoff = std::min(backoff * 2, kMaxBackoffMs);
            continue;
        }
        backoff = kIdleMs;
        if (n > 0) ShowFrames(frames, n, state);
        Post(std::move(state));
        if (n == 0) QThread::msleep(kIdleMs);
    }
    // After stopping, frames still queued are read into the final state, so they still reach the
    // log and memo.
    QlStopCAN(FBoard);
    TCanReadState last;
    last.dataLines << QStringLiteral("CAN Read Stopped!!");
    Log(QStringLiteral("CAN Read Stopped!!"));
    const TQlCanRawFrame* frames = nullptr;
    for (int32_t n = QlReadCANRawFrame(FBoard, &frames); n > 0;
         n = QlReadCANRawFrame(FBoard, &frames)) {
        ShowFrames(frames, n, last);
        // Only a batch that cleared the memo has removed the stop line.
        if (!last.clearData) continue;
        // Shown after the batches, not instead of the stop line.
        last.clearData = false;
        last.dataLines.prepend(QStringLiteral("CAN Read Stopped!!"));
    }
    last.ended = true;
    Post(std::move(last));
    // The QFile is local to run, so the pointer is cleared before the file closes at return.
    FLog = nullptr;
}

TWriteThreadCAN::TWriteThreadCAN(uint32_t board, uint32_t canNo, int32_t rate,
                                 std::vector<TQlBoardCanFrame> frames, int32_t passes,
                                 HandOver<TCanWriteState>& out, QObject* parent)
    : QThread(parent), FCanNo(canNo), FRate(rate), FBoard(board), FFrames(std::move(frames)),
      FPasses(passes), FOut(out) {
    setObjectName(QStringLiteral("TWriteThreadCAN"));
}

TWriteThreadCAN::~TWriteThreadCAN() {
    requestInterruption();
    wait();
}

void TWriteThreadCAN::run() {
    using Clock = std::chrono::steady_clock;
    // The period is one over the rate in seconds, and at least one frame goes out a second. A rate
    // of 100 gives 10 ms; a rate of 0 or less gives 1 s.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(FRate, 1)));
    // Frames go out on a schedule, not after a pause each: fast rates keep their pace.
    auto due = Clock::now();
    int32_t passesLeft = FPasses;
    while (!isInterruptionRequested()) {
        // Only the milliseconds within the current second are kept, so start and end compare
        // meaningfully only within one second.
        const int startMs = QTime::currentTime().msec();
        TCanWriteState state;
        for (const TQlBoardCanFrame& frame : FFrames) {
            if (isInterruptionRequested()) break;
            // A failed write is only reported; the frame is not retried and the schedule moves on.
            if (QlWriteCAN(FBoard, &frame, 1) == -1)
                state.logLines << QStringLiteral("Write error");
            due += period;
            const auto now = Clock::now();
            // After a long stall the schedule starts again rather than bursting.
            if (now - due > std::chrono::seconds(1)) due = now;
            // Sleeps in slices of at most 50 ms, so an interruption is seen quickly even at slow
            // rates.
            while (Clock::now() < due && !isInterruptionRequested())
                std::this_thread::sleep_until(
                    std::min(due, Clock::now() + std::chrono::milliseconds(50)));
        }
        state.timing =
            QStringLiteral("end[%1] : start[%2]").arg(QTime::currentTime().msec()).arg(startMs);
        // Passes of 0 or less repeat until interrupted. With 3, the third pass posts ended and
        // returns.
        const bool done = FPasses > 0 && --passesLeft <= 0;
        state.ended = done;
        FOut.post(std::move(state));
        waitForWindow(*this, FOut);
        if (done) return;
        // An empty list has nothing to pace it.
        if (FFrames.empty()) QThread::msleep(kIdleMs);
    }
    // Reached only on interruption, so the window still learns that the writer ended.
    TCanWriteState last;
    last.ended = true;
    FOut.post(std::move(last));
}
