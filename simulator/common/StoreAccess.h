/*
 * Holds the helpers that the store entries of both libraries share to describe the open data file.
 * openFile turns an empty file slot into an InvalidValue failure. storeBoards and storeChannels
 * run inside lib().fileCall and copy the file layout's board or channel lists into the caller's
 * array, one record per entry. Checks with requires-expressions let one template fill either
 * library's record type, and the extra fields are set only when the record has them.
 */
#pragma once

// What the store entries of both libraries share: the open file and the records each library
// describes it with.

#include "board/Records.h"
#include "simulator/core/SimExports.h"
#include "simulator/core/SimStore.h"

#include <memory>

namespace sim {

// openStore rejects a path whose first 1024 bytes hold no zero, so a path has at most 1023
// characters.
inline constexpr size_t kStorePathBuffer = 1024; // with its terminating zero

// Entries that need an open file call this first, so with no file open they fail before touching
// anything else.
inline StoreFile& openFile(const std::unique_ptr<StoreFile>& file) {
    if (!file) throw SimFail{QlError::InvalidValue};
    return *file;
}

// The board records, common fields; the dynamic-signal record adds its own first.
template <class Record> bool storeBoards(const char* entry, Record* out) {
    // The layout is read before out is checked, so with no open file that is the error reported.
    // out needs one record per board.
    return lib().fileCall(entry, [&](std::unique_ptr<StoreFile>& file) {
        const auto& boards = openFile(file).layout().boards;
        if (!out) throw SimFail{QlError::InvalidValue};
        for (size_t i = 0; i < boards.size(); ++i) {
            const FileBoard& b = boards[i];
            Record& r = out[i];
            // Each record is reset first, so fields the layout does not set come back as zero.
            r = Record{};
            // Only records that have nBoardType get the type, packing, amplifier and sub-counter
            // fields.
            if constexpr (requires { r.nBoardType; }) {
                r.nBoardType = b.boardType;
                r.nPackedMode = b.packed;
                r.nSupportAiAmp = b.aiAmp;
                r.nSupportSubCTR = b.subCtrSupport;
            }
            r.nTotalChannelCount = b.totalChannels;
            // channels holds the per-kind counts in the order AI, CTR, DI.
            r.nChannelCountAI = b.channels[0];
            r.nChannelCountCTR = b.channels[1];
            r.nChannelCountDI = b.channels[2];
            r.nBlockSize = b.blockSize;
        }
    });
}

template <class Record> bool storeChannels(const char* entry, Record* out) {
    return lib().fileCall(entry, [&](std::unique_ptr<StoreFile>& file) {
        const auto& channels = openFile(file).layout().channels;
        // Unlike storeBoards, a null out is accepted when the file has no channels.
        if (!out && !channels.empty()) throw SimFail{QlError::InvalidValue};
        for (size_t i = 0; i < channels.size(); ++i) {
            const FileChannel& c = channels[i];
            Record& r = out[i];
            r = Record{};
            // nIndex is the channel's position in the layout.
            r.nIndex = int32_t(i);
            r.nChannelType = c.type;
            r.nChannelIndex = c.channelIndex;
            r.nChannelNo = c.channelNo;
            r.nSyncChannelIndex = c.syncChannelIndex;
            r.GainMode = c.gainMode;
            r.Factor = c.factor;
            r.Offset = c.offset;
            // Records that have CurrentOnOff also take the analog front-end and counter settings.
            if constexpr (requires { r.CurrentOnOff; }) {
                r.CurrentOnOff = c.currentOnOff;
                r.AcCoupling = c.acCoupling;
                r.AmpGain = c.ampGain;
                r.SingleEnded = c.singleEnded;
                r.ICPControl = c.icpControl;
                r.nCounterMode = c.counterMode;
                r.nEncoderPulseCount = c.encoderPulseCount;
                r.nCounterBaseClock = c.counterBaseClock;
            }
        }
    });
}

} // namespace sim
