// Starting and stopping acquisitions, the copying reads and the position: the acquisition
// entries both libraries export alike.
//
// Start (QlSyncStart for the group a master leads, QlStart for a board on its own): 513 when
// a board of it already acquires (also after a failure, until it is stopped or configured
// again), 515 without any registered channel, 517 when a board was not configured
// (QlSyncConfigure / QlConfigure) or a slave's clock divisor does not fit the leader's clock
// (simulator/Parameters.md), 1794 for a block count out of 2..1024, 772 for a scan size
// or rate out of range, 1793 when there is no memory for the rings. Every board samples on
// the leader's clock (its parameter 272 or 257/259), with the leader's scan size (258) and
// block count (263); channel lists and channel settings are taken as they are at the start.
// Stop: 514 when not started. Stopping, closing the group or one of its boards, regrouping
// and configuring again end the acquisition and free its rings.
//
// The copying reads take whole blocks in order and give the caller its own copy, channel-
// major: value k (counting the scans of all blocks copied) of element c at c * (R * N) + k,
// for R blocks of N scans; analog inputs as float volts of the input, counters as their
// 32-bit values, digital inputs as 32-bit words. They wait until R blocks are complete, at
// most the read timeout (parameter 2561, ms; then 2561 "Timeout"); a stop from another thread
// ends the wait with 514. R must lie in 1..block count (else 1794); arrays of a kind the
// acquisition has elements of must not be null (772). A failed acquisition still hands over
// the blocks written before its failure, then fails every read with its code (2306, 2308).

#include "simulator/common/AcquisitionAccess.h"
#include "simulator/core/SimHooks.h"

QL_ENTRIES(QLSIM_DECLARE_COMMON)

using namespace sim;

namespace {

bool startAcquisition(const char* entry, uint32_t board, bool group) {
    return lib().call(entry, board, [&](SimLibrary& s) { s.start(board, group); });
}

bool stopAcquisition(const char* entry, uint32_t board, bool group) {
    return lib().call(entry, board, [&](SimLibrary& s) { s.stop(board, group); });
}

// Copies `blocks` blocks; `firstBlock`, when given, must name the block the copy starts at.
bool copyBlocks(const char* entry, uint32_t board, bool group, int32_t blocks, float* ai,
                int32_t* ctr, uint32_t* di, const uint32_t* firstBlock = nullptr) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const void* const arrays[] = {ai, ctr, di};
        for (size_t kind = 0; kind < 3; ++kind)
            if (!arrays[kind] && s.acquisition(board, group).elements(ChannelKind(kind)))
                throw SimFail{QlError::InvalidValue};
        if (blocks <= 0) throw SimFail{QlError::InvalidBlockCount};
        Acquisition& run = s.awaitBlocks(board, group, uint32_t(blocks));
        if (firstBlock && *firstBlock != uint32_t(run.nextBlock()))
            throw SimFail{QlError::InvalidValue};
        run.copy(uint32_t(blocks), ai, ctr, di);
    });
}

} // namespace

QL_EXPORT bool QlStart(uint32_t b) {
    return startAcquisition(__func__, b, false);
}
QL_EXPORT bool QlStop(uint32_t b) {
    return stopAcquisition(__func__, b, false);
}
QL_EXPORT bool QlSyncStart(uint32_t b) {
    return startAcquisition(__func__, b, true);
}
QL_EXPORT bool QlSyncStop(uint32_t b) {
    return stopAcquisition(__func__, b, true);
}

// Scans written into the ring since the start, by the acquisition the board takes part in.
QL_EXPORT int64_t QlGetCurrentPos(uint32_t b) {
    return scanPosition(__func__, b, Position::Written);
}

// One block; the ...Block and ...EasyEx forms R blocks.
QL_EXPORT bool QlRead(uint32_t b, float* ai, int32_t* ctr, uint32_t* di) {
    return copyBlocks(__func__, b, false, 1, ai, ctr, di);
}
QL_EXPORT bool QlReadEasy(uint32_t b, float* ai, int32_t* ctr, uint32_t* di) {
    return copyBlocks(__func__, b, false, 1, ai, ctr, di);
}
QL_EXPORT bool QlReadBlock(uint32_t b, int32_t r, float* ai, int32_t* ctr, uint32_t* di) {
    return copyBlocks(__func__, b, false, r, ai, ctr, di);
}
QL_EXPORT bool QlReadEasyEx(uint32_t b, int32_t r, float* ai, int32_t* ctr, uint32_t* di) {
    return copyBlocks(__func__, b, false, r, ai, ctr, di);
}
QL_EXPORT bool QlSyncRead(uint32_t b, float* ai, int32_t* ctr, uint32_t* di) {
    return copyBlocks(__func__, b, true, 1, ai, ctr, di);
}
QL_EXPORT bool QlSyncReadEasy(uint32_t b, float* ai, int32_t* ctr, uint32_t* di) {
    return copyBlocks(__func__, b, true, 1, ai, ctr, di);
}
QL_EXPORT bool QlSyncReadBlock(uint32_t b, int32_t r, float* ai, int32_t* ctr, uint32_t* di) {
    return copyBlocks(__func__, b, true, r, ai, ctr, di);
}
QL_EXPORT bool QlSyncReadEasyEx(uint32_t b, int32_t r, float* ai, int32_t* ctr, uint32_t* di) {
    return copyBlocks(__func__, b, true, r, ai, ctr, di);
}

// The LV pair. QlSyncGetDataEx4 never waits: readyBlocks = the complete blocks not yet taken,
// and for every board b the library enumerates (the arrays have one element per board):
// boardsA[b] = those blocks and boardsB[b] = the number (low 32 bits) of the first of them when
// b belongs to the group, else 0. QlSyncReadEasyEx_LV then copies R blocks, starting at
// boardsB[group board], which must still be the next block (772 otherwise).
QL_EXPORT bool QlSyncGetDataEx4(uint32_t board, uint32_t* boardsA, int32_t* readyBlocks,
                                uint32_t* boardsB) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        const Acquisition& run = s.acquisition(board, true);
        const uint32_t ready = uint32_t(run.ready());
        if (ready == 0) run.check();
        if (!boardsA || !boardsB) throw SimFail{QlError::InvalidValue};
        for (uint32_t b = 0; b < s.boardCount(); ++b) {
            boardsA[b] = run.involves(b) ? ready : 0;
            boardsB[b] = run.involves(b) ? uint32_t(run.nextBlock()) : 0;
        }
        deref(readyBlocks) = int32_t(ready);
    });
}

QL_EXPORT bool QlSyncReadEasyEx_LV(uint32_t board, uint32_t* boardsB, int32_t r, float* ai,
                                   int32_t* ctr, uint32_t* di) {
    if (!boardsB)
        return lib().call(__func__, board,
                          [](SimLibrary&) { throw SimFail{QlError::InvalidValue}; });
    return copyBlocks(__func__, board, true, r, ai, ctr, di, boardsB + board);
}

QL_EXPORT bool QlSimAdvanceBlocks(uint32_t board, uint32_t blocks) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.advance(board, blocks); });
}

QL_EXPORT bool QlSimAdvanceTime(uint32_t microseconds) {
    return lib().call(__func__, 0, [&](SimLibrary& s) { s.advanceTime(microseconds); });
}
