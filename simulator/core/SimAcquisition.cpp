/*
 * Runs one acquisition's block production and the reader's side of its ring. The constructor
 * builds a stream per channel kind and member and flattens their columns into per-kind element
 * lists. Blocks are then written either by the clock thread (startClock, runClock, writeBlocks) or
 * by produce under manual pacing. Each block is published through produced_ once its samples and
 * store record are in place, while take and copy advance next_ and publish keepFrom_, telling the
 * writer which slots it may reuse. A failure stops production, records the code in every member's
 * registers, ends the recording and wakes readers.
 */
#include "simulator/core/SimAcquisition.h"

#include "simulator/core/SimBuffer.h"
#include "simulator/core/SimEvents.h"
#include "simulator/core/SimParams.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// Every write here goes to BAR 0, where the failure record and its pointer live.
void writeRegister(Board& b, uint32_t offset, uint32_t value) {
    b.registers.set(0, offset, value);
}

} // namespace

Acquisition::Acquisition(uint64_t runId, AcquisitionSetup setup, std::mutex& lock, ReaderWake& wake)
    : id(runId), setup_(std::move(setup)), lock_(lock), wake_(wake) {
    // Kinds run outer and members inner, so parts_ and elements_ list all streams of one kind, in
    // group order, before the next kind.
    for (size_t kind = 0; kind < 3; ++kind) {
        for (uint32_t m = 0; m < setup_.members.size(); ++m) {
            const auto& [number, board] = setup_.members[m];
            auto stream = makeStream(ChannelKind(kind), *board, number, setup_.clock, setup_.shape);
            if (!stream) continue;
            for (uint32_t c = 0; c < stream->columns(); ++c)
                elements_[kind].push_back({stream.get(), c});
            parts_.push_back({ChannelKind(kind), m, stream.get()});
            streams_.push_back(std::move(stream));
        }
    }
    // Pointing the diagnostic register at 0 leaves no failure record visible from an earlier run.
    for (const auto& member : setup_.members)
        writeRegister(*member.second, DiagRegister::Pointer, 0);
    // Taken after the rings are built, so building them does not count toward the blocks due.
    started_ = std::chrono::steady_clock::now();
}

Acquisition::~Acquisition() {
    // The clock thread may still call record, so it is joined before the store is finished.
    if (clock_.joinable()) clock_.join();
    // The recording's file is complete before its acquisition is gone.
    if (store_) store_->finish();
}

void Acquisition::attachStore(std::shared_ptr<StoreRecorder> store) {
    const std::lock_guard lock(storeMutex_);
    store_ = std::move(store);
}

void Acquisition::detachStore() {
    const std::lock_guard lock(storeMutex_);
    if (store_) store_->end();
    store_.reset();
}

bool Acquisition::recording() const {
    const std::lock_guard lock(storeMutex_);
    return store_ != nullptr;
}

bool Acquisition::involves(uint32_t board) const {
    return std::any_of(setup_.members.begin(), setup_.members.end(),
                       [board](const auto& m) { return m.first == board; });
}

void Acquisition::startClock() {
    if (!manual()) clock_ = std::thread([this] { runClock(); });
}

void Acquisition::stop() {
    {
        const std::lock_guard lock(storeMutex_);
        if (store_) store_->end();
    }
    {
        // Set under clockMutex_ so the clock cannot check the predicate, miss this notify and then
        // sleep.
        const std::lock_guard sleep(clockMutex_);
        stopping_ = true;
    }
    clockWake_.notify_all();
}

double Acquisition::scansPerSecond() const {
    // With timebase 1000000, divisor 100 and speed 1, this gives 10000 scans per second.
    return double(setup_.clock.timebase) / double(setup_.clock.divisor) * setup_.pacing.speed;
}

uint64_t Acquisition::dueBlocks(std::chrono::steady_clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - started_).count();
    // At 10000 scans/s and scanSize 1000, 0.25 s gives 2 blocks; the epsilon keeps an exact
    // product such as 2.9999999 from truncating to 2.
    return uint64_t(seconds * scansPerSecond() / setup_.shape.scanSize + 1e-9);
}

std::chrono::steady_clock::time_point Acquisition::dueTime(uint64_t block) const {
    const std::chrono::duration<double> offset(double(block) * setup_.shape.scanSize /
                                               scansPerSecond());
    // Rounded up, so a wake-up at dueTime(n) always finds dueBlocks at least n and does not spin
    // just short of it.
    return started_ + std::chrono::ceil<std::chrono::steady_clock::duration>(offset);
}

void Acquisition::runClock() {
    // Named, so that a profile or a benchmark can tell the board's work from the program's.
    pthread_setname_np(pthread_self(), "board-clock");
    while (!stopping_) {
        const uint64_t written = produced_.load(std::memory_order_relaxed);
        const uint64_t due = dueBlocks(std::chrono::steady_clock::now());
        // More than a ring behind the clock: the board's FIFO filled while nobody fetched it.
        const int32_t code =
            due > written + blockCount() ? QlError::FifoFull : writeBlocks(due - written);
        if (code) {
            const std::lock_guard library(lock_);
            // A stopped acquisition's boards may be gone already.
            if (stopping_) return;
            fail(code);
        }
        std::unique_lock sleep(clockMutex_);
        // After a failure, nothing more is written, so the thread sleeps until stop instead of
        // until the next due block.
        if (code)
            clockWake_.wait(sleep, [this] { return stopping_.load(); });
        else
            clockWake_.wait_until(sleep, dueTime(produced_.load(std::memory_order_relaxed) + 1),
                                  [this] { return stopping_.load(); });
    }
}

int32_t Acquisition::writeBlocks(uint64_t blocks) {
    for (uint64_t i = 0; i < blocks && !stopping_; ++i) {
        const uint64_t block = produced_.load(std::memory_order_relaxed);
        // Returning before block `after` is written leaves exactly `after` blocks before the
        // overflow, whatever the timing.
        if (setup_.overflow && block == setup_.overflow->after) return setup_.overflow->code;
        // The reader may move on meanwhile, which only frees more of the ring. A skipping reader's
        // next block may lie ahead of the clock.
        if (int64_t(block) - int64_t(keepFrom_.load(std::memory_order_acquire)) >=
            int64_t(blockCount()))
            return QlError::BufferOverwrite;
        for (const auto& stream : streams_)
            stream->write(block);
        {
            const std::lock_guard lock(storeMutex_);
            if (store_) store_->record(block);
        }
        // Stored with release after the samples and the store record, so a reader that acquires
        // this count sees complete blocks.
        produced_.store(block + 1, std::memory_order_release);
        for (int fd : setup_.events)
            signalEvent(fd);
        wake_.notify();
    }
    return 0;
}

void Acquisition::produce(uint64_t blocks) {
    if (failure_) return;
    if (const int32_t code = writeBlocks(blocks)) fail(code);
}

void Acquisition::fail(int32_t code) {
    // Only the low 32 bits fit the failure record's register.
    const uint32_t written = uint32_t(produced_.load(std::memory_order_relaxed));
    for (const auto& member : setup_.members) {
        Board& b = *member.second;
        writeRegister(b, DiagRegister::Pointer, Reg::FailureRecord);
        writeRegister(b, Reg::FailureRecord, uint32_t(code));
        writeRegister(b, Reg::FailureRecord + 4, written);
        writeRegister(b, Reg::FailureRecord + 8, uint32_t(next_));
        writeRegister(b, Reg::FailureRecord + 12, blockCount());
    }
    // Set after the registers are written, so a reader that sees the code also finds the record.
    failure_ = code;
    {
        // No block follows a failure: the recording is complete.
        const std::lock_guard lock(storeMutex_);
        if (store_) store_->end();
    }
    wake_.notify();
}

void Acquisition::check() const {
    if (failure_) throw SimFail{failure_};
}

int64_t Acquisition::scans(Position which) const {
    const int64_t scanSize = setup_.shape.scanSize;
    switch (which) {
    case Position::Written:
        return int64_t(produced_.load(std::memory_order_acquire)) * scanSize;
    case Position::Taken:
        return int64_t(next_) * scanSize;
    case Position::Clocked: {
        const int64_t written = scans(Position::Written);
        if (manual()) return written;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        // Includes the scans of a block not complete yet; never reports fewer than were written.
        return std::max(written, int64_t(seconds * scansPerSecond()));
    }
    }
    return 0;
}

// The block a read hands over stays the reader's (keepFrom_ stays on it) until the next read
// lets go of it here.
void Acquisition::releaseHeld() {
    keepFrom_.store(next_, std::memory_order_release);
}

bool Acquisition::take(bool skipping) {
    releaseHeld();
    // With nothing ready, check throws the failure code if there is one; otherwise the caller just
    // gets false.
    if (next_ >= produced_.load(std::memory_order_acquire)) {
        check();
        return false;
    }
    current_ = next_;
    // With skip 2, taking block 5 moves next_ to 8; blocks 6 and 7 are never taken and are freed
    // at the next releaseHeld.
    next_ += skipping ? 1 + uint64_t(setup_.skip) : 1;
    return true;
}

ElementPos Acquisition::position(ChannelKind kind, uint32_t element) const {
    const Element& e = elements_[size_t(kind)][element];
    return ElementPos{address32(e.stream->sample(current_, 0, e.column)),
                      int32_t(e.stream->columns()), address32(e.stream->ringStart(e.column)),
                      address32(e.stream->ringEnd(e.column))};
}

void Acquisition::copy(uint32_t blocks, float* ai, int32_t* ctr, uint32_t* di) {
    releaseHeld();
    // check runs first, so a failed acquisition throws its own code instead of 1794.
    if (ready() < blocks) {
        check();
        throw SimFail{QlError::InvalidBlockCount};
    }
    void* const out[3] = {ai, ctr, di};
    const size_t points = size_t(blocks) * setup_.shape.scanSize;
    for (size_t kind = 0; kind < 3; ++kind) {
        for (size_t c = 0; c < elements_[kind].size(); ++c) {
            const Element& e = elements_[kind][c];
            for (uint32_t r = 0; r < blocks; ++r) {
                // All three output types are 4 bytes wide. For example, with 2 blocks and scanSize
                // 100, points is 200, and element 1's second block starts at value 300.
                const size_t at = c * points + size_t(r) * setup_.shape.scanSize;
                e.stream->copy(next_ + r, e.column, static_cast<uint8_t*>(out[kind]) + at * 4);
            }
        }
    }
    next_ += blocks;
    // Nothing copied stays held, so every copied block is released at once instead of at the next
    // read.
    keepFrom_.store(next_, std::memory_order_release);
}

} // namespace sim
