// The counter-adjustment circuits: their EEPROM calibration blocks and trigger-level records.

#include "simulator/core/SimAdjust.h"
#include "simulator/core/SimExports.h"

#include <algorithm>
#include <cstring>

QL_ENTRIES(QLSIM_DECLARE_COMMON)

using namespace sim;

namespace {

// Copies the stored words into the caller's block, at most the block's size. With a 32-byte block
// and 10 stored words, 20 bytes are copied and the rest keeps what the caller had.
template <class Block>
bool readBlock(const char* entry, uint32_t board, uint32_t unit, Block* out) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        Block& block = deref(out);
        const std::vector<uint16_t> words = readCntAdj(s.board(board), unit);
        // The block must be a whole number of 16-bit words for the byte count to match the words.
        static_assert(sizeof(Block) % 2 == 0);
        std::memcpy(&block, words.data(), std::min(sizeof block, words.size() * 2));
    });
}

// Splits the block into sizeof(Block)/2 words and hands them to writeCntAdj together with the
// library.
template <class Block>
bool writeBlock(const char* entry, uint32_t board, uint32_t unit, const Block& in) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        uint16_t words[sizeof(Block) / 2];
        std::memcpy(words, &in, sizeof words);
        writeCntAdj(s, s.board(board), unit, words);
    });
}

// Shared by the by-value and by-reference setters; the by-value one passes the address of its own
// copy.
bool setAdj(const char* entry, uint32_t board, uint32_t unit, const TQlBoardAdjChannelProp* p) {
    return lib().call(entry, board,
                      [&](SimLibrary& s) { setAdjustment(s, s.board(board), unit, deref(p)); });
}

} // namespace

QL_EXPORT bool QlGetAdjChannelProp(uint32_t board, uint32_t unit, TQlBoardAdjChannelProp* prop) {
    return lib().call(__func__, board,
                      [&](SimLibrary& s) { deref(prop) = adjustment(s.board(board), unit); });
}
QL_EXPORT bool QlSetAdjChannelProp(uint32_t board, uint32_t unit, TQlBoardAdjChannelProp prop) {
    return setAdj(__func__, board, unit, &prop);
}
QL_EXPORT bool QlSetAdjChannelPropByRef(uint32_t board, uint32_t unit,
                                        const TQlBoardAdjChannelProp* prop) {
    return setAdj(__func__, board, unit, prop);
}

QL_EXPORT bool QlReadEepromForCntAdj(uint32_t board, TQlBoardCntAdjCalData* data) {
    // kAdjMain and kAdjExpansion choose which of the two stored blocks is read or written.
    return readBlock(__func__, board, kAdjMain, data);
}
QL_EXPORT bool QlWriteEepromForCntAdj(uint32_t board, TQlBoardCntAdjCalData data) {
    return writeBlock(__func__, board, kAdjMain, data);
}
QL_EXPORT bool QlReadEepromForExpCntAdj(uint32_t board, TQlBoardExpCntAdjCalData* data) {
    return readBlock(__func__, board, kAdjExpansion, data);
}
QL_EXPORT bool QlWriteEepromForExpCntAdj(uint32_t board, TQlBoardExpCntAdjCalData data) {
    return writeBlock(__func__, board, kAdjExpansion, data);
}
