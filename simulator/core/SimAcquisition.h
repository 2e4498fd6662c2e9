#pragma once

// One running acquisition: a board on its own, or a group led by its master, sampling on the
// master's clock into a ring of blocks per board and channel kind, and the reader's place in
// that ring.
//
// Blocks are numbered from 0 at the start. The board writes block p into ring slot
// p mod blockCount; it never writes over a block the reader has not taken yet, nor over the
// block the reader took last (whose samples the reader may still be looking at until its
// next read call). Where it would have to, the acquisition stops with 2308 "Buffer
// Overwrite"; when the clock runs more than a whole ring ahead of the blocks written (the
// machine could not keep pace), with 2306 "FIFO Full"; or where the configuration asks for an
// overflow. The board then writes nothing more. Its reader still gets every block written
// before, in order, and then the code, at every read until the acquisition is stopped: so no
// block goes missing unnoticed, and how many blocks come before the failure does not depend
// on timing. BAR 0 keeps a failure record from the moment of the failure: offset 0x10 holds
// 0x400, and 0x400.. hold the code, the blocks written, the blocks taken by the reader and the
// ring size.
//
// Locking and timing. Like a board writing by DMA, the clock never holds up a reader: it
// runs on its own thread and generates samples and writes ring memory without the library's
// lock. Clock and reader share only two positions, both published atomically: the blocks
// written (stored by the clock once a block's samples are in place) and the oldest block the
// reader may still look at (stored by the reader once it has let go of the blocks before).
// Ring slots between the two belong to the reader, the others to the clock, so neither waits
// for the other. Readers serialise among themselves through the library's lock, which the
// clock takes only to record a failure (the failure record lives in the boards' registers)
// and never while it writes samples; a reader waiting for blocks sleeps on ReaderWake. The
// rings are allocated and written once when the acquisition is made (in the start entry),
// before the clock's time origin, so the first second costs what every later second costs.
// Manual pacing writes blocks on the calling entry's thread, under the library's lock.

#include "simulator/core/SimBoard.h"
#include "simulator/core/SimConfig.h"
#include "simulator/core/SimStore.h"
#include "simulator/core/SimStreams.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sim {

// Where readers waiting for blocks sleep. Whoever writes blocks, fails or ends an acquisition
// calls notify(); a waiter checks for blocks with `mutex` held until it waits, so no wake-up
// falls between its check and its wait.
struct ReaderWake {
    std::mutex mutex;
    std::condition_variable written;

    void notify() {
        { const std::lock_guard sync(mutex); }
        written.notify_all();
    }
};

struct AcquisitionSetup {
    uint32_t leader = 0;
    bool group = false;
    std::vector<std::pair<uint32_t, Board*>> members; // board number and board, in group order
    SampleClock clock{};
    RingShape shape{};
    uint32_t skip = 0; // blocks a skipping read leaves out after each block it takes
    Pacing pacing;
    std::optional<OverflowDef> overflow;
    std::vector<int> events; // signalled once per block written
};

// Where a read record points for one element (channel or counter column).
struct ElementPos {
    int32_t pos = 0;   // 32-bit address of the element's first sample in the block taken
    int32_t inc = 0;   // samples from one of its samples to the next
    int32_t start = 0; // first position of the element in the ring
    int32_t end = 0;   // last position of the element in the ring
};

enum class Position {
    Written, // scans written into the ring
    Taken,   // scans the reader has moved past
    Clocked, // scans the clock has made, also those of a block not complete yet
};

class Acquisition {
public:
    // Allocates the rings and writes them once (SimFail 1793 when there is no memory for them)
    // and clears the failure record of each board. `lock` is the library's lock.
    Acquisition(uint64_t id, AcquisitionSetup setup, std::mutex& lock, ReaderWake& wake);
    // Without the library's lock, after stop(): waits for the clock thread.
    ~Acquisition();
    Acquisition(const Acquisition&) = delete;
    Acquisition& operator=(const Acquisition&) = delete;

    const uint64_t id;
    uint32_t leader() const { return setup_.leader; }
    bool group() const { return setup_.group; }
    bool involves(uint32_t board) const;
    bool manual() const { return setup_.pacing.manual; }
    uint32_t blockCount() const { return setup_.shape.blockCount; }
    const AcquisitionSetup& setup() const { return setup_; }

    // The data store. Its streams in the order the store file keeps them.
    const std::vector<StorePart>& storeParts() const { return parts_; }
    // Every block written from now on goes to `store` too, until detachStore, the stop or a
    // failure ends the recording.
    void attachStore(std::shared_ptr<StoreRecorder> store);
    void detachStore();
    bool recording() const;

    // Real-time pacing: the thread that writes blocks as the clock makes them.
    void startClock();
    void stop();

    // The rest runs under the library's lock.

    // Manual pacing: writes blocks now, as far as the ring allows.
    void produce(uint64_t blocks);

    // Throws the code the acquisition failed with, if it failed.
    void check() const;
    uint64_t ready() const {
        const uint64_t written = produced_.load(std::memory_order_acquire);
        return written > next_ ? written - next_ : 0;
    }
    uint64_t nextBlock() const { return next_; }
    int64_t scans(Position which) const;

    // Releases the block taken last and takes the next one when it is complete. A skipping
    // read then leaves out the `skip` blocks after it. Throws the failure code when every
    // block written before the failure has been taken.
    bool take(bool skipping);
    uint32_t elements(ChannelKind kind) const { return uint32_t(elements_[size_t(kind)].size()); }
    ElementPos position(ChannelKind kind, uint32_t element) const; // in the block taken

    // Takes `blocks` complete blocks by copying them channel-major: the value of element c at
    // point k (counting the scans of all blocks) goes to out[c * blocks * scanSize + k]. Beyond
    // ready() it throws the failure code, or 1794.
    void copy(uint32_t blocks, float* ai, int32_t* ctr, uint32_t* di);

private:
    struct Element {
        const Stream* stream;
        uint32_t column;
    };

    void runClock();
    uint64_t dueBlocks(std::chrono::steady_clock::time_point now) const;
    std::chrono::steady_clock::time_point dueTime(uint64_t block) const;
    double scansPerSecond() const;
    // Writes up to `blocks` blocks, each published as soon as it is complete; returns the code
    // that keeps the next one from being written, or 0.
    int32_t writeBlocks(uint64_t blocks);
    // Under the library's lock.
    void fail(int32_t code);
    // The reader lets go of the block it took last.
    void releaseHeld();

    AcquisitionSetup setup_;
    std::mutex& lock_;
    ReaderWake& wake_;
    std::vector<std::unique_ptr<Stream>> streams_;
    std::vector<StorePart> parts_;
    std::vector<Element> elements_[3];

    // Between the clock, which records each block it writes, and the entries.
    mutable std::mutex storeMutex_;
    std::shared_ptr<StoreRecorder> store_;

    // Shared by clock and reader.
    std::atomic<uint64_t> produced_{0}; // blocks written; stored by the writer only
    // The oldest block the reader may still look at; stored by the reader only.
    std::atomic<uint64_t> keepFrom_{0};
    std::atomic<int32_t> failure_{0}; // set under the library's lock

    // The reader's, under the library's lock.
    uint64_t next_ = 0;    // the next block the reader takes
    uint64_t current_ = 0; // the block position() describes

    std::chrono::steady_clock::time_point started_;
    std::atomic<bool> stopping_{false};
    std::mutex clockMutex_; // only for the clock's sleep
    std::condition_variable clockWake_;
    std::thread clock_;
};

} // namespace sim
