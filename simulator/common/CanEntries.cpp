// The CAN entries both libraries export alike: two modelled controllers per CAN board
// (simulator/CanController.md).

#include "simulator/common/ChannelAccess.h"
#include "simulator/core/SimExports.h"
#include "simulator/core/SimHooks.h"

#include <algorithm>

// Exports the CAN entries, each acting on one board's CAN network through the library's call or
// count wrapper under the export's own name. canCall adapts a CanNetwork action to that wrapper,
// and simSetPropCAN lets both property-setting forms share one path. QlReadCANRawFrame hands back
// a pointer to the frames the network's read returned. QlReadCAN unpacks each raw frame's packed
// id and info words into the record form. QlWriteCAN writes frames one at a time and keeps a
// partial count when a later frame fails.
QL_ENTRIES(QLSIM_DECLARE_COMMON)

using namespace sim;

namespace {

// Runs f on the board's CAN network inside lib().call, so the bool is whatever call reports for
// that board and action.
template <class F> bool canCall(const char* entry, uint32_t board, F&& f) {
    return lib().call(entry, board, [&](SimLibrary& s) { f(s.can()); });
}

} // namespace

// deref(prop) gives the caller's record, which the network stores for bus canNo of the board.
bool simSetPropCAN(const char* entry, uint32_t board, uint32_t canNo, const TQlBoardCanProp* prop) {
    return canCall(entry, board, [&](CanNetwork& can) { can.setProp(board, canNo, deref(prop)); });
}

QL_EXPORT bool QlOpenCAN(uint32_t board) {
    return canCall(__func__, board, [&](CanNetwork& can) { can.open(board); });
}
QL_EXPORT bool QlCloseCAN(uint32_t board) {
    return canCall(__func__, board, [&](CanNetwork& can) { can.close(board); });
}
QL_EXPORT bool QlStartCAN(uint32_t board) {
    return canCall(__func__, board, [&](CanNetwork& can) { can.start(board); });
}
QL_EXPORT bool QlStopCAN(uint32_t board) {
    return canCall(__func__, board, [&](CanNetwork& can) { can.stop(board); });
}
QL_EXPORT bool QlGetPropCAN(uint32_t board, uint32_t canNo, TQlBoardCanProp* prop) {
    return canCall(__func__, board,
                   [&](CanNetwork& can) { deref(prop) = can.getProp(board, canNo); });
}
QL_EXPORT bool QlGetPropCANByRef(uint32_t board, uint32_t canNo, TQlBoardCanProp* prop) {
    return canCall(__func__, board,
                   [&](CanNetwork& can) { deref(prop) = can.getProp(board, canNo); });
}
QL_EXPORT bool QlSetPropCANByRef(uint32_t board, uint32_t canNo, const TQlBoardCanProp* prop) {
    return simSetPropCAN(__func__, board, canNo, prop);
}

// The caller gets a pointer into the frames read returned, not a copy; the result is how many
// frames are there, with at most kCanReadFrames asked for.
QL_EXPORT int32_t QlReadCANRawFrame(uint32_t board, const TQlCanRawFrame** frames) {
    return lib().count(__func__, board, [&](SimLibrary& s) {
        const TQlCanRawFrame*& out = deref(frames);
        const auto& taken = s.can().read(board, kCanReadFrames);
        out = taken.data();
        return int32_t(taken.size());
    });
}

// The same frames in the form QlWriteCAN takes them.
QL_EXPORT int32_t QlReadCAN(uint32_t board, TQlBoardCanFrame* frames, uint32_t count) {
    // count limits how many frames the read takes, so frames needs room for count records.
    return lib().count(__func__, board, [&](SimLibrary& s) {
        if (!frames) throw SimFail{QlError::InvalidValue};
        const auto& taken = s.can().read(board, count);
        for (size_t i = 0; i < taken.size(); ++i) {
            const TQlCanRawFrame& raw = taken[i];
            TQlBoardCanFrame f{};
            // IdWord holds the CAN number in bit 31, extended in bit 30 and remote in bit 29; e.g.
            // 0x80140000 gives CanNo 1, standard, not remote, and id 0x140000 >> 18 = 5.
            f.CanNo = uint8_t(raw.IdWord >> 31);
            f.IsExtended = (raw.IdWord >> 30) & 1;
            f.IsRemote = (raw.IdWord >> 29) & 1;
            f.ArbitrationId = f.IsExtended ? raw.IdWord & 0x1FFFFFFF : raw.IdWord >> 18 & 0x7FF;
            // The data length sits in bits 24..27 of InfoWord and the timestamp in its low 24
            // bits.
            f.DataLength = uint8_t(raw.InfoWord >> 24 & 0x0F);
            std::copy_n(raw.Data, f.DataLength, f.Data);
            f.Timestamp = raw.InfoWord & 0xFFFFFF;
            frames[i] = f;
        }
        return int32_t(taken.size());
    });
}

// Frames go into free transmit buffers in order; the count written, or -1 when not even the
// first found one.
QL_EXPORT int32_t QlWriteCAN(uint32_t board, const TQlBoardCanFrame* frames, uint32_t count) {
    return lib().count(__func__, board, [&](SimLibrary& s) {
        // A null array or a zero count fails outright instead of returning 0.
        if (!frames || count == 0) throw SimFail{QlError::InvalidValue};
        CanNetwork& can = s.can();
        int32_t written = 0;
        // When a write fails the loop stops with written equal to the number of frames already
        // accepted.
        try {
            for (; uint32_t(written) < count; ++written)
                can.write(board, frames[written]);
        } catch (const SimFail&) {
            // Only a failure on the first frame is passed on. After at least one success the
            // partial count is returned and the later error is dropped.
            if (written == 0) throw;
        }
        return written;
    });
}
