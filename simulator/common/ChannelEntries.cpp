// Channel lists of boards and groups, and the digital-input records both libraries share.

#include "simulator/common/ChannelAccess.h"

// Exports the channel-list entries for analog, counter and digital-input channels, each one line
// over a helper that takes the entry name, the board, a group flag and the channel kind. The plain
// entries pass false and act on the board's own list. The Sync ones pass true and act on the sync
// group's list. Helpers wrap SimLibrary's list operations in lib().call for entries that return
// success, or in lib().count for entries that return a number. addDi and getDi also handle the DI
// channel's record, which is checked and stored before the channel joins its list.
QL_ENTRIES(QLSIM_DECLARE_COMMON)

using namespace sim;

namespace {

// addChannel picks the list from group and kind; the result is only whether the call succeeded.
bool add(const char* entry, uint32_t board, bool group, ChannelKind kind, uint32_t channel) {
    return lib().call(entry, board,
                      [&](SimLibrary& s) { s.addChannel(board, group, kind, channel); });
}

// Empties one kind's list of the board or of the group.
bool clear(const char* entry, uint32_t board, bool group, ChannelKind kind) {
    return lib().call(entry, board, [&](SimLibrary& s) { s.clearChannels(board, group, kind); });
}

// maxChannels is cast to int32_t to match count's signed result.
int32_t maxCount(const char* entry, uint32_t board, bool group, ChannelKind kind) {
    return lib().count(entry, board,
                       [&](SimLibrary& s) { return int32_t(s.maxChannels(board, group, kind)); });
}

// The current number of channels in the chosen list.
int32_t count(const char* entry, uint32_t board, bool group, ChannelKind kind) {
    return lib().count(entry, board,
                       [&](SimLibrary& s) { return s.channelCount(board, group, kind); });
}

// index is a position in the list, and the result is the channel number stored at that position.
int32_t number(const char* entry, uint32_t board, bool group, ChannelKind kind, uint32_t index) {
    return lib().count(entry, board,
                       [&](SimLibrary& s) { return s.channelNo(board, group, kind, index); });
}

// Registers a DI channel with its record: 32-bit width needs the DI expansion module.
bool addDi(const char* entry, uint32_t board, bool group, uint32_t channel,
           const TQlChannelDI* record) {
    // Validation comes first, so a rejected record is never stored and the channel is not added.
    return lib().call(entry, board, [&](SimLibrary& s) {
        const TQlChannelDI& r = deref(record);
        // The channel is resolved before the checks because the width check reads the board
        // definition through ref.
        const ChannelRef ref = s.channel(board, group, ChannelKind::DI, channel);
        // Use32bit must be 0 or 1, and 1 only when the board definition has di32; e.g. 2 fails on
        // any board, and 1 fails on a board without di32.
        if (r.Use32bit > 1 || (r.Use32bit && !ref.board.def.di32))
            throw SimFail{QlError::InvalidValue};
        // Every BitFilter code must lie in 0..7, the same range checkCounterCodes allows for
        // counter filters.
        for (int32_t code : r.BitFilter)
            if (code < 0 || code > 7) throw SimFail{QlError::InvalidValue};
        // The record is stored as raw bytes before addChannel, so it is already in place once the
        // channel is listed.
        storeBytes(ref.board.di[ref.local].record, r);
        s.addChannel(board, group, ChannelKind::DI, channel);
    });
}

// Returns the bytes addDi stored for the channel, reinterpreted as TQlChannelDI.
bool getDi(const char* entry, uint32_t board, bool group, uint32_t channel, TQlChannelDI* record) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, group, ChannelKind::DI, channel);
        // loadBytes rebuilds the record from the stored bytes, so it returns whatever addDi last
        // stored for that channel.
        deref(record) = loadBytes<TQlChannelDI>(ref.board.di[ref.local].record);
    });
}

// Short names for the three kinds, used by every export below.
constexpr auto AI = ChannelKind::AI;
constexpr auto CTR = ChannelKind::CTR;
constexpr auto DI = ChannelKind::DI;

} // namespace

QL_EXPORT bool QlAddChannel(uint32_t b, uint32_t ch) {
    return add(__func__, b, false, AI, ch);
}
QL_EXPORT bool QlSyncAddChannel(uint32_t b, uint32_t ch) {
    return add(__func__, b, true, AI, ch);
}
QL_EXPORT bool QlClearChannels(uint32_t b) {
    return clear(__func__, b, false, AI);
}
QL_EXPORT bool QlSyncClearChannels(uint32_t b) {
    return clear(__func__, b, true, AI);
}
QL_EXPORT bool QlClearChannelsCTR(uint32_t b) {
    return clear(__func__, b, false, CTR);
}
QL_EXPORT bool QlSyncClearChannelsCTR(uint32_t b) {
    return clear(__func__, b, true, CTR);
}
QL_EXPORT bool QlClearChannelsDI(uint32_t b) {
    return clear(__func__, b, false, DI);
}
QL_EXPORT bool QlSyncClearChannelsDI(uint32_t b) {
    return clear(__func__, b, true, DI);
}

// The largest number of channels each list accepts, per kind, for the board or the group.
QL_EXPORT int32_t QlGetMaxChannelCount(uint32_t b) {
    return maxCount(__func__, b, false, AI);
}
QL_EXPORT int32_t QlSyncGetMaxChannelCount(uint32_t b) {
    return maxCount(__func__, b, true, AI);
}
QL_EXPORT int32_t QlGetMaxChannelCountCTR(uint32_t b) {
    return maxCount(__func__, b, false, CTR);
}
QL_EXPORT int32_t QlSyncGetMaxChannelCountCTR(uint32_t b) {
    return maxCount(__func__, b, true, CTR);
}
QL_EXPORT int32_t QlGetMaxChannelCountDI(uint32_t b) {
    return maxCount(__func__, b, false, DI);
}
QL_EXPORT int32_t QlSyncGetMaxChannelCountDI(uint32_t b) {
    return maxCount(__func__, b, true, DI);
}

// How many channels each list currently holds.
QL_EXPORT int32_t QlGetChannelCount(uint32_t b) {
    return count(__func__, b, false, AI);
}
QL_EXPORT int32_t QlSyncGetChannelCount(uint32_t b) {
    return count(__func__, b, true, AI);
}
QL_EXPORT int32_t QlGetChannelCountCTR(uint32_t b) {
    return count(__func__, b, false, CTR);
}
QL_EXPORT int32_t QlSyncGetChannelCountCTR(uint32_t b) {
    return count(__func__, b, true, CTR);
}
QL_EXPORT int32_t QlGetChannelCountDI(uint32_t b) {
    return count(__func__, b, false, DI);
}
QL_EXPORT int32_t QlSyncGetChannelCountDI(uint32_t b) {
    return count(__func__, b, true, DI);
}

// The channel number at position k of each list.
QL_EXPORT int32_t QlGetChannelNo(uint32_t b, uint32_t k) {
    return number(__func__, b, false, AI, k);
}
QL_EXPORT int32_t QlSyncGetChannelNo(uint32_t b, uint32_t k) {
    return number(__func__, b, true, AI, k);
}
QL_EXPORT int32_t QlGetChannelNoCTR(uint32_t b, uint32_t k) {
    return number(__func__, b, false, CTR, k);
}
QL_EXPORT int32_t QlSyncGetChannelNoCTR(uint32_t b, uint32_t k) {
    return number(__func__, b, true, CTR, k);
}
QL_EXPORT int32_t QlGetChannelNoDI(uint32_t b, uint32_t k) {
    return number(__func__, b, false, DI, k);
}
QL_EXPORT int32_t QlSyncGetChannelNoDI(uint32_t b, uint32_t k) {
    return number(__func__, b, true, DI, k);
}

// Each ByRef form makes exactly the same addDi call as its plain form.
QL_EXPORT bool QlAddChannelDI(uint32_t b, uint32_t ch, const TQlChannelDI* r) {
    return addDi(__func__, b, false, ch, r);
}
QL_EXPORT bool QlAddChannelDIByRef(uint32_t b, uint32_t ch, const TQlChannelDI* r) {
    return addDi(__func__, b, false, ch, r);
}
QL_EXPORT bool QlSyncAddChannelDI(uint32_t b, uint32_t ch, const TQlChannelDI* r) {
    return addDi(__func__, b, true, ch, r);
}
QL_EXPORT bool QlSyncAddChannelDIByRef(uint32_t b, uint32_t ch, const TQlChannelDI* r) {
    return addDi(__func__, b, true, ch, r);
}
// Only these two read-back forms exist; both go through getDi.
QL_EXPORT bool QlGetChannelDI(uint32_t b, uint32_t ch, TQlChannelDI* r) {
    return getDi(__func__, b, false, ch, r);
}
QL_EXPORT bool QlSyncGetChannelDI(uint32_t b, uint32_t ch, TQlChannelDI* r) {
    return getDi(__func__, b, true, ch, r);
}
