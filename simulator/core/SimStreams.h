#pragma once

// The samples one board writes for one kind of channel: its columns interleaved scan by
// scan (sample j of column c at j * columns + c), in a ring of blocks below 2 GiB. The
// signals are those of SimSignals.h.

#include "simulator/core/SimBoard.h"
#include "simulator/core/SimBuffer.h"
#include "simulator/core/SimScaling.h"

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

// What a column is besides its samples: the board's channel it belongs to and, for counters,
// how that counter is set up.
struct ColumnInfo {
    uint32_t channel = 0;
    int32_t counterKind = 0;    // Kind of the counter's set-up record
    uint64_t counterTickHz = 0; // the counter's time base
    bool subCounter = false;    // the sub-counter column of its counter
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

    // A block's samples as they lie in the ring: the columns interleaved scan by scan.
    const uint8_t* blockData(uint64_t block) const { return slot(block); }
    size_t blockBytes() const { return blockBytes_; }
    virtual ColumnInfo info(uint32_t column) const = 0;
    // Analog inputs: how a column's samples become volts.
    virtual const AiScale* scale(uint32_t) const { return nullptr; }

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
