// Boards, parameters and groups: the entries both libraries export alike.

#include "simulator/core/SimExports.h"
#include "simulator/core/SimRecords.h"

#include <cstring>

QL_ENTRIES(QLSIM_DECLARE_COMMON)

using namespace sim;

namespace {

// Replaces the first bytes of the board's identity block and stores it; the block stays as
// it was when it cannot be stored.
void writeIdentity(SimLibrary& s, uint32_t board, const void* data, size_t size) {
    // The old block is kept so that a failed store leaves the board as it was. Only SimFail
    // restores it; it is rethrown so the call still fails.
    Board& b = s.board(board);
    const auto previous = b.misc;
    std::memcpy(b.misc.data(), data, size);
    try {
        s.persist(b);
    } catch (const SimFail&) {
        b.misc = previous;
        throw;
    }
}

} // namespace

QL_EXPORT bool QlInitialBoards() {
    // Its faults are those of the set it reads, injected once that is read: a fault of the
    // previous set must not keep a new configuration from loading.
    return lib().call(nullptr, 0, [](SimLibrary& s) { s.initialBoards(); });
}

// The count goes through lib().count, unlike the bool entries that use call.
QL_EXPORT int32_t QlGetBoardCount() {
    return lib().count(__func__, 0, [](SimLibrary& s) { return int32_t(s.boardCount()); });
}

QL_EXPORT bool QlGetSpecInfo(uint32_t board, uint8_t* info) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        // The caller's buffer must hold all of shortSpec's bytes; they are copied without a size
        // from the caller.
        const auto bytes = shortSpec(s.board(board));
        std::memcpy(&deref(info), bytes.data(), bytes.size());
    });
}

QL_EXPORT bool QlGetPciInfo(uint32_t board, TQlBoardPciInfo* info) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { deref(info) = pciInfo(s.board(board).def); });
}

QL_EXPORT bool QlGetBoardInfo(uint32_t board, TQlBoardIdInfo* info) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        // Both getters copy from the start of the same misc block and differ only in length, so
        // the id info is the leading part of the extended info.
        std::memcpy(&deref(info), s.board(board).misc.data(), sizeof(TQlBoardIdInfo));
    });
}

QL_EXPORT bool QlGetBoardInfoEx(uint32_t board, TQlBoardMiscInfoEx* info) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        std::memcpy(&deref(info), s.board(board).misc.data(), sizeof(TQlBoardMiscInfoEx));
    });
}

QL_EXPORT bool QlSetBoardInfo(uint32_t board, TQlBoardIdInfo info) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { writeIdentity(s, board, &info, sizeof info); });
}

// Behaves exactly like QlSetBoardInfo: same write, same rollback.
QL_EXPORT bool QlSetBoardInfoCal(uint32_t board, TQlBoardIdInfo info) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { writeIdentity(s, board, &info, sizeof info); });
}

// Shared by the two forms of QlSetBoardInfoEx in the libraries.
bool simSetBoardInfoEx(const char* entry, uint32_t board, const TQlBoardMiscInfoEx* info) {
    // Writes sizeof(TQlBoardMiscInfoEx) bytes over the block, the most any of the setters here
    // write.
    return lib().call(entry, board,
                      [&](SimLibrary& s) { writeIdentity(s, board, &deref(info), sizeof *info); });
}

QL_EXPORT bool QlGetSystemSt(uint32_t board, uint8_t* reserved, uint8_t* isBoard64,
                             int32_t* bridgeState) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        const Board& b = s.board(board);
        deref(reserved) = 0;
        // 1 only for data-acquisition boards; reserved is always 0 and bridgeState always 1.
        deref(isBoard64) = b.flavour == Flavour::Daq;
        deref(bridgeState) = 1;
    });
}

QL_EXPORT bool QlOpen(uint32_t board) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.open(board); });
}

QL_EXPORT bool QlClose(uint32_t board) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.close(board); });
}

QL_EXPORT bool QlGetParam(uint32_t board, uint32_t id, uint32_t* value) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { deref(value) = s.getParam(board, id); });
}

QL_EXPORT bool QlSetParam(uint32_t board, uint32_t id, uint32_t value) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.setParam(board, id, value); });
}

QL_EXPORT bool QlUpdateParams(uint32_t board, uint32_t selector) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.updateParams(board, selector); });
}

// The Sync forms pass the board to the library's group calls; the plain forms act on the board
// alone.
QL_EXPORT bool QlSyncSetParam(uint32_t board, uint32_t id, uint32_t value) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.syncSetParam(board, id, value); });
}

QL_EXPORT bool QlSyncUpdateParams(uint32_t board, uint32_t selector) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.syncUpdateParams(board, selector); });
}

QL_EXPORT bool QlSyncClear() {
    return lib().call(__func__, 0, [](SimLibrary& s) { s.syncClear(); });
}

// The master and slave-master setters differ only in the flag passed to syncSetMaster.
QL_EXPORT bool QlSyncSetMaster(uint32_t board) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.syncSetMaster(board, false); });
}

QL_EXPORT bool QlSyncSetSlaveMaster(uint32_t board) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.syncSetMaster(board, true); });
}

QL_EXPORT bool QlSyncAddSlave(uint32_t board) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.syncAddSlave(board); });
}

QL_EXPORT bool QlSyncClose(uint32_t board) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.syncClose(board); });
}

QL_EXPORT bool QlConfigure(uint32_t board) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.configure(board, false); });
}

QL_EXPORT bool QlSyncConfigure(uint32_t board) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.configure(board, true); });
}

// The block count is stored for the board alone here, and for the group in QlSyncSetBuffer.
QL_EXPORT bool QlSetBuffer(uint32_t board, uint32_t blockCount) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { s.setBlockCount(board, false, blockCount); });
}

QL_EXPORT bool QlSyncSetBuffer(uint32_t board, uint32_t blockCount) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { s.setBlockCount(board, true, blockCount); });
}
