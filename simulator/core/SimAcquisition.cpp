#include "simulator/core/SimAcquisition.h"

#include "simulator/core/SimBuffer.h"
#include "simulator/core/SimEvents.h"
#include "simulator/core/SimParams.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kFailureRegister = 0x10;
constexpr uint32_t kFailureRecord = 0x400;

void writeRegister(Board& b, uint32_t offset, uint32_t value) {
    std::memcpy(b.bars[0].data() + offset, &value, sizeof value);
}

} // namespace

Acquisition::Acquisition(uint64_t runId, AcquisitionSetup setup, std::mutex& lock,
                         std::condition_variable_any& written)
    : id(runId), setup_(std::move(setup)), lock_(lock), written_(written) {
    for (size_t kind = 0; kind < 3; ++kind) {
        for (const auto& [number, board] : setup_.members) {
            auto stream = makeStream(ChannelKind(kind), *board, number, setup_.clock, setup_.shape);
            if (!stream) continue;
            for (uint32_t c = 0; c < stream->columns(); ++c)
                elements_[kind].push_back({stream.get(), c});
            streams_.push_back(std::move(stream));
        }
    }
    for (const auto& member : setup_.members)
        writeRegister(*member.second, kFailureRegister, 0);
    started_ = std::chrono::steady_clock::now();
}

Acquisition::~Acquisition() {
    if (clock_.joinable()) clock_.join();
}

bool Acquisition::involves(uint32_t board) const {
    return std::any_of(setup_.members.begin(), setup_.members.end(),
                       [board](const auto& m) { return m.first == board; });
}

void Acquisition::startClock() {
    if (!manual()) clock_ = std::thread([this] { runClock(); });
}

void Acquisition::stop() {
    stopping_ = true;
    clockWake_.notify_all();
}

double Acquisition::scansPerSecond() const {
    return double(setup_.clock.timebase) / double(setup_.clock.divisor) * setup_.pacing.speed;
}

uint64_t Acquisition::dueBlocks(std::chrono::steady_clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - started_).count();
    return uint64_t(seconds * scansPerSecond() / setup_.shape.scanSize + 1e-9);
}

std::chrono::steady_clock::time_point Acquisition::dueTime(uint64_t block) const {
    const std::chrono::duration<double> offset(double(block) * setup_.shape.scanSize /
                                               scansPerSecond());
    return started_ + std::chrono::ceil<std::chrono::steady_clock::duration>(offset);
}

void Acquisition::runClock() {
    // Named, so that a profile or a benchmark can tell the board's work from the program's.
    pthread_setname_np(pthread_self(), "board-clock");
    std::unique_lock lock(lock_);
    while (!stopping_) {
        if (!failure_) {
            const uint64_t due = dueBlocks(std::chrono::steady_clock::now());
            // More than a ring behind the clock: the board's FIFO filled while nobody fetched it.
            if (due > produced_ + blockCount())
                fail(QlError::FifoFull);
            else
                produce(due - produced_);
        }
        if (failure_)
            clockWake_.wait(lock, [this] { return stopping_; });
        else
            clockWake_.wait_until(lock, dueTime(produced_ + 1));
    }
}

void Acquisition::produce(uint64_t blocks) {
    const uint64_t before = produced_;
    for (uint64_t i = 0; i < blocks && !failure_; ++i) {
        if (setup_.overflow && produced_ == setup_.overflow->after) {
            fail(setup_.overflow->code);
            break;
        }
        const int64_t keepFrom = held_ >= 0 ? held_ : int64_t(next_);
        if (int64_t(produced_) - keepFrom >= int64_t(blockCount())) {
            fail(QlError::BufferOverwrite);
            break;
        }
        for (const auto& stream : streams_)
            stream->write(produced_);
        ++produced_;
        for (int fd : setup_.events)
            signalEvent(fd);
    }
    if (produced_ != before) written_.notify_all();
}

void Acquisition::fail(int32_t code) {
    failure_ = code;
    for (const auto& member : setup_.members) {
        Board& b = *member.second;
        writeRegister(b, kFailureRegister, kFailureRecord);
        writeRegister(b, kFailureRecord, uint32_t(code));
        writeRegister(b, kFailureRecord + 4, uint32_t(produced_));
        writeRegister(b, kFailureRecord + 8, uint32_t(next_));
        writeRegister(b, kFailureRecord + 12, blockCount());
    }
    written_.notify_all();
}

void Acquisition::check() const {
    if (failure_) throw SimFail{failure_};
}

int64_t Acquisition::scans(Position which) const {
    const int64_t scanSize = setup_.shape.scanSize;
    switch (which) {
    case Position::Written:
        return int64_t(produced_) * scanSize;
    case Position::Taken:
        return int64_t(next_) * scanSize;
    case Position::Clocked: {
        if (manual()) return int64_t(produced_) * scanSize;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        return std::max(int64_t(produced_) * scanSize, int64_t(seconds * scansPerSecond()));
    }
    }
    return 0;
}

bool Acquisition::take(bool skipping) {
    held_ = -1;
    if (next_ >= produced_) {
        check();
        return false;
    }
    current_ = next_;
    held_ = int64_t(next_);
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
    held_ = -1;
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
                const size_t at = c * points + size_t(r) * setup_.shape.scanSize;
                e.stream->copy(next_ + r, e.column, static_cast<uint8_t*>(out[kind]) + at * 4);
            }
        }
    }
    next_ += blocks;
}

} // namespace sim
