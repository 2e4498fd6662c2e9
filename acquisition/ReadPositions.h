#pragma once

// The read positions the group read entries fill, one element per channel of one kind,
// and the library records that point into them.

#include "acquisition/AcqContext.h"
#include "board/Records.h"

#include <cstdint>
#include <vector>

class TReadPositions {
public:
    void resize(size_t channels);
    size_t size() const { return BufferPos.size(); }

    daq::TQlBoardReadData daqRecord() {
        return {BufferPos.data(), BufferInc.data(), ReadBlock.data()};
    }
    dsa::TQlBoardReadData dsaRecord() {
        return {BufferPos.data(), BufferInc.data(), ReadBlock.data()};
    }
    // The skipping reads' form, with the absolute ring addresses as well.
    dsa::TQlBoardReadDataAdv dsaAdvRecord() {
        return {BufferPos.data(), BufferInc.data(), ReadBlock.data(), AbsStart.data(),
                AbsEnd.data()};
    }

    std::vector<int32_t> BufferPos;
    std::vector<int32_t> BufferInc;
    std::vector<int32_t> ReadBlock;
    std::vector<int32_t> AbsStart;
    std::vector<int32_t> AbsEnd;
};

// Elements the group's reads may fill per channel kind when the run starts. The library
// writes one element per channel it has registered then, and a counter with its sub-counter
// selected writes two; registrations and selections can change after the configuration, so
// the room follows the library's counts and the counters get two each.
struct TReadRoom {
    size_t ai = 0, ctr = 0, di = 0;
};
TReadRoom ReadRoom(const TAcqContext& context);
