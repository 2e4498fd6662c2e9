// The data store and its files (simulator/StoreFile.md).
//
// QlSyncStartDataStore(group, path) records every block the group's running acquisition writes
// from its return on (making the write queue takes a moment, during which blocks go on): 514 when
// the group does not acquire (or its acquisition failed: its code), 513 when it records already,
// 772 for a null, empty or over-long path (1023 bytes at most: a path is never shortened) or one
// that cannot be created, 1793 without memory for the queue. The recording ends at
// QlSyncStopDataStore, at the stop of the acquisition, its failure, or when the group is closed or
// configured again, whichever comes first; the file's block count is final when that entry returns.
// QlSyncStopDataStore reports how the recording went, also one that ended before: 2306 when the
// disk did not keep up, 2305 when a write failed (the file holds the blocks before), 514 when there
// is no recording to stop.
//
// One file is open for reading at a time. QlSyncOpenDataFile closes the one before, then
// opens the file: 772 for a null or over-long path, a missing, truncated or foreign file,
// one of the other library, or the file being recorded. The info entries and the read fail
// with 772 when no file is open; QlSyncReadDataFile gives blocks index .. index + count - 1
// as the copying reads gave them (1794 outside the file, 772 for a null array of a kind the
// file holds). QlSyncCloseDataFile always succeeds.
//
// QlSyncOpenTornDataFile(path, blocks) opens, as QlSyncOpenDataFile does, a file whose recording
// did not end (the program or the machine stopped while it recorded) or that was cut short:
// only its complete blocks, whose number it gives, are read; the file itself is not changed.
// 772 as for QlSyncOpenDataFile, except for the recording marker and a size that ends before
// the header's count or inside a block, and 772 for a whole file or a null count.

#include "simulator/common/StoreAccess.h"

#include <cstring>

QL_ENTRIES(QLSIM_DECLARE_COMMON)

using namespace sim;

QL_EXPORT bool QlSyncStartDataStore(uint32_t board, const char* path) {
    SimLibrary::StorePlan plan;
    if (!lib().call(__func__, board, [&](SimLibrary& s) { plan = s.planDataStore(board, path); }))
        return false;
    std::shared_ptr<StoreRecorder> store;
    try {
        // Without the library's lock: the queue's memory takes a while to touch.
        store = std::make_shared<StoreRecorder>(path, std::move(plan.layout), plan.def);
    } catch (const SimFail& failure) {
        lib().call(nullptr, board, [&](SimLibrary& s) { s.abandonDataStore(board); });
        SimLibrary::setLastError(failure.code);
        return false;
    }
    return lib().call(nullptr, board,
                      [&](SimLibrary& s) { s.attachDataStore(board, plan.run, store); });
}

QL_EXPORT bool QlSyncStopDataStore(uint32_t board) {
    std::shared_ptr<StoreRecorder> store;
    if (!lib().call(__func__, board, [&](SimLibrary& s) { store = s.takeDataStore(board); }))
        return false;
    // Waiting for the disk without the library's lock.
    if (const int32_t code = store->finish()) {
        SimLibrary::setLastError(code);
        return false;
    }
    return true;
}

namespace {

std::unique_ptr<StoreFile> openStore(const char* path, StoreFile::Torn torn) {
    if (!path || strnlen(path, kStorePathBuffer) == kStorePathBuffer)
        throw SimFail{QlError::InvalidValue};
    return std::make_unique<StoreFile>(path, lib().flavour(), torn);
}

} // namespace

QL_EXPORT bool QlSyncOpenDataFile(const char* path) {
    return lib().fileCall(__func__, [&](std::unique_ptr<StoreFile>& file) {
        file.reset();
        file = openStore(path, StoreFile::Torn::Refused);
    });
}

QL_EXPORT bool QlSyncOpenTornDataFile(const char* path, int32_t* blocks) {
    return lib().fileCall(__func__, [&](std::unique_ptr<StoreFile>& file) {
        file.reset();
        int32_t& count = deref(blocks);
        file = openStore(path, StoreFile::Torn::CompleteBlocks);
        count = int32_t(file->layout().header.blockCount);
    });
}

QL_EXPORT bool QlSyncCloseDataFile() {
    return lib().fileCall(__func__, [](std::unique_ptr<StoreFile>& file) { file.reset(); });
}

QL_EXPORT bool QlSyncReadDataFile(int32_t index, int32_t blocks, float* ai, int32_t* ctr,
                                  uint32_t* di) {
    return lib().fileCall(__func__, [&](std::unique_ptr<StoreFile>& file) {
        openFile(file).read(index, blocks, ai, ctr, di);
    });
}

QL_EXPORT bool QlSyncGetFileInfoFromFile(TQlStoreFileInfo* info) {
    return lib().fileCall(__func__, [&](std::unique_ptr<StoreFile>& file) {
        const FileHeader& h = openFile(file).layout().header;
        TQlStoreFileInfo& out = deref(info);
        out = TQlStoreFileInfo{};
        std::memcpy(out.strTag, h.tag, sizeof out.strTag);
        out.nBoardCount = int32_t(h.boardCount);
        out.fSampleRate = h.sampleRate;
        out.nScanSize = int32_t(h.scanSize);
        out.nTotalBlockCount = int32_t(h.blockCount);
        out.nStoreYear = h.stored[0];
        out.nStoreMonth = h.stored[1];
        out.nStoreDay = h.stored[2];
        out.nStoreHour = h.stored[3];
        out.nStoreMin = h.stored[4];
        out.nStoreSec = h.stored[5];
    });
}
