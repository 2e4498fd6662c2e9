#pragma once

// The samples one board writes for one kind of channel: its columns interleaved scan by
// scan (sample j of column c at j * columns + c), in a ring of blocks below 2 GiB. The
// signals are those of SimSignals.h.

#include "simulator/core/SimBoard.h"
#include "simulator/core/SimBuffer.h"

#include <cstdint>
#include <memory>

namespace sim {

// The sample clock all boards of an acquisition share: timebase / divisor scans a second.
struct SampleClock {
    uint64_t timebase;
    uint64_t divisor;
};

struct RingShape {
    uint32_t scanSize;   // scans per block
    uint32_t blockCount; // blocks in the ring
};

class Stream {
public:
    Stream(uint32_t width, uint32_t columns, RingShape shape);
    virtual ~Stream() = default;

    uint32_t width() const { return width_; }
    uint32_t columns() const { return columns_; }

    const uint8_t* sample(uint64_t block, uint32_t scan, uint32_t column) const {
        return slot(block) + (size_t(scan) * columns_ + column) * width_;
    }
    // First and last position of a column in the ring.
    const uint8_t* ringStart(uint32_t column) const {
        return ring_.data() + size_t(column) * width_;
    }
    const uint8_t* ringEnd(uint32_t column) const {
        return sample(shape_.blockCount - 1, shape_.scanSize - 1, column);
    }

    // Writes the samples of a block into its ring slot.
    virtual void write(uint64_t block) = 0;
    // Copies a column's samples of a block as the copying reads deliver them: volts as
    // float for analog inputs, the 32-bit values themselves for counters and digital inputs.
    virtual void copy(uint64_t block, uint32_t column, void* out) const;

protected:
    uint8_t* slot(uint64_t block) const {
        return ring_.data() + (block % shape_.blockCount) * blockBytes_;
    }
    uint64_t firstScan(uint64_t block) const { return block * shape_.scanSize; }
    uint32_t scanSize() const { return shape_.scanSize; }
    // Bytes from a column's sample in one scan to its sample in the next.
    size_t scanStride() const { return size_t(columns_) * width_; }

private:
    uint32_t width_;
    uint32_t columns_;
    RingShape shape_;
    size_t blockBytes_;
    LowBuffer ring_;
};

// The stream of a board's registered channels of one kind, in the order they were added;
// nullptr when there are none. Channel settings are taken now.
std::unique_ptr<Stream> makeStream(ChannelKind kind, Board& board, uint32_t boardNo,
                                   SampleClock clock, RingShape shape);

} // namespace sim
