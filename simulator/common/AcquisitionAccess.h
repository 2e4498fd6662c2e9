#pragma once

// Acquisition entries whose read records differ between the two libraries only in type: one
// template per behaviour, instantiated by each library with its records.
//
// The pointer reads (QlSyncGetDataEx, QlSyncGetDataEx1, QlGetDataEx, ...) never wait. Each
// call first gives back the block the previous call handed over (its samples may be written
// over from then on), then hands over the next complete block, if there is one, by filling
// element k of each record the caller passes (one element per analog channel, per counter
// column, per digital input of the acquisition, in group order: board by board, each board's
// channels in the order they were added; a counter with its sub-counter selected has a second
// column right after its own):
//   BufferPosArr[k]   32-bit address of the element's first sample in the block
//   BufferIncArr[k]   samples from one of the element's samples to the next (the number of
//                     columns of that kind on the element's board: samples are interleaved)
//   ReadBlockArr[k]   1: a block was handed over; 0: none is complete yet (then the other
//                     arrays hold 0 as well)
//   BufferAbsStartPosArr[k], BufferAbsEndPosArr[k] (skipping records only): the element's
//                     first and last position in its board's ring. A block never runs past
//                     the end of the ring.
// Sample j of element k is at BufferPosArr[k] + j * BufferIncArr[k] samples, each of the
// element's width: analog samples 16-bit (data-acquisition; dynamic-signal packing boards),
// else 32-bit; counters and digital inputs 32-bit. A record passed as a null pointer is left
// out; one whose arrays are null while the acquisition has elements of its kind fails with 772.
// A failed acquisition still hands over the blocks written before its failure, then fails
// every read with its code (2306, 2308); 514 when it is not started. The skipping reads leave
// out, after each block they hand over, the number of blocks parameter 1285 of the leading
// board held at the start; the reader's position moves past them and they never count
// against the ring.

#include "simulator/core/SimExports.h"

namespace sim {

template <class Record> void checkRecord(const Record* r, uint32_t elements) {
    if (!r || elements == 0) return;
    bool complete = r->BufferPosArr && r->BufferIncArr && r->ReadBlockArr;
    if constexpr (requires { r->BufferAbsStartPosArr; })
        complete = complete && r->BufferAbsStartPosArr && r->BufferAbsEndPosArr;
    if (!complete) throw SimFail{QlError::InvalidValue};
}

template <class Record>
void fillRecord(const Acquisition& run, ChannelKind kind, Record* r, bool taken) {
    if (!r) return;
    for (uint32_t k = 0; k < run.elements(kind); ++k) {
        const ElementPos p = taken ? run.position(kind, k) : ElementPos{};
        r->BufferPosArr[k] = p.pos;
        r->BufferIncArr[k] = p.inc;
        r->ReadBlockArr[k] = taken ? 1 : 0;
        if constexpr (requires { r->BufferAbsStartPosArr; }) {
            r->BufferAbsStartPosArr[k] = p.start;
            r->BufferAbsEndPosArr[k] = p.end;
        }
    }
}

template <class Record>
bool readPositions(const char* entry, uint32_t board, bool group, bool skipping, Record* ai,
                   Record* ctr, Record* di) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        Acquisition& run = s.acquisition(board, group);
        Record* const records[] = {ai, ctr, di};
        for (size_t kind = 0; kind < 3; ++kind)
            checkRecord(records[kind], run.elements(ChannelKind(kind)));
        const bool taken = run.take(skipping);
        for (size_t kind = 0; kind < 3; ++kind)
            fillRecord(run, ChannelKind(kind), records[kind], taken);
    });
}

// The positions of the acquisition a board takes part in, in scans since its start; -1 with
// 514 when it takes part in none.
inline int64_t scanPosition(const char* entry, uint32_t board, Position which) {
    return lib().value<int64_t>(entry, board, -1, [&](SimLibrary& s) {
        s.board(board);
        const Acquisition* run = s.acquisitionOf(board);
        if (!run) throw SimFail{QlError::NotStarted};
        return run->scans(which);
    });
}

} // namespace sim
