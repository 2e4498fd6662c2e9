/*
 * Reads, builds and formats the counter-adjustment EEPROM words of a board's main or expansion
 * unit. Model checks decide whether a board has each unit, and HasMainCntAdj and HasExpCntAdj also
 * require SupportCTR_ADJ in the spec. A unit's word count comes from the size of its library
 * record. Each word index maps to an EEPROM address through CntAdjMap, and the record is viewed as
 * a 16-bit word array, so the word-by-word read and the library read fill the same storage.
 * Writing code gets its new words from CntAdjNewWords, its report from CntAdjWriteLines and the
 * words already present from CurrentCntAdjWords.
 */
#include "calibration/CntAdjTools.h"

#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "board/ModelBits.h"

#include <cstring>

namespace {

// The first six words are a fixed header with their own defaults; pairs of words follow.
constexpr uint32_t kHeaderWords = 6;
// Only the first four header words are also printed as signed values when written.
constexpr uint32_t kSignedHeaderWords = 4;

// Uses the library's last recorded failure text for the board, or a fixed fallback if none is
// recorded.
QString failureText(Program program, uint32_t board) {
    const auto failure = LastCallFailure(program, int32_t(board));
    return failure ? QString::fromStdString(failure->text) : QStringLiteral("no reason given");
}

// Shows the word in hex and also as a signed 16-bit value, so 0xFFDD prints as (-35).
QString wordLine(const char* what, uint32_t address, uint16_t word) {
    return QString::asprintf("%s - [%8.8x] : %8.8x - (%d)", what, address, uint32_t(word),
                             int(int16_t(word)));
}

// The main unit is checked by model number, and the expansion unit by the bits of the model type.
bool guard(Program program, const TBoardInfo& info, TAdjUnit unit) {
    return unit == TAdjUnit::Main ? MainCntAdjGuard(program, info.SpecInfo.ModelNo)
                                  : ExpCntAdjGuard(program, info.ModelType);
}

} // namespace

bool MainCntAdjGuard(Program program, uint32_t m) {
    return IsMainCntAdjModel(program, m);
}

bool ExpCntAdjGuard(Program program, uint32_t modelType) {
    // For example, model type 0x80 passes for the dynamic-signal program, whose mask 0x290
    // contains it, but fails for the other program's mask 0x10.
    return (modelType & (isDsa(program) ? 0x290u : 0x10u)) != 0;
}

bool HasMainCntAdj(Program program, const TSpecInfo& spec) {
    return spec.SupportCTR_ADJ && MainCntAdjGuard(program, spec.ModelNo);
}

bool HasExpCntAdj(Program program, const TSpecInfo& spec) {
    return spec.SupportCTR_ADJ && IsExpCntAdjModel(program, spec.ModelNo);
}

uint32_t CntAdjWordCount(TAdjUnit unit) {
    // The word count is the record size divided by two. A record of 40 bytes, for example, gives
    // 20 words.
    return unit == TAdjUnit::Main ? sizeof(TQlBoardCntAdjCalData) / 2
                                  : sizeof(TQlBoardExpCntAdjCalData) / 2;
}

uint32_t CntAdjAddress(TAdjUnit unit, uint32_t k) {
    return CntAdjMap::Address(unit, k);
}

// Indexes 0 to 5 return the header table, whose first entry -35 is stored as 0xFFDD. After that,
// values alternate: k = 6 gives 15, k = 7 gives 1000, k = 8 gives 15 again.
uint16_t CntAdjDefault(uint32_t k) {
    static constexpr uint16_t header[kHeaderWords] = {uint16_t(-35), 60, 0, 40, 10, 5000};
    if (k < kHeaderWords) return header[k];
    return (k - kHeaderWords) % 2 == 0 ? 15 : 1000;
}

uint16_t* CntAdjWords(TCntAdjRecords& records, TAdjUnit unit) {
    static_assert(sizeof(TQlBoardCntAdjCalData) % 2 == 0);
    // Because the returned pointer aliases the record member, writes through it land directly in
    // records.Main or records.Exp.
    return unit == TAdjUnit::Main ? reinterpret_cast<uint16_t*>(&records.Main.CntAdjEepromVal)
                                  : reinterpret_cast<uint16_t*>(&records.Exp.CntAdjEepromVal);
}

bool ReadCntAdjWord(Program program, uint32_t board, TAdjUnit unit, bool subBoard, uint32_t address,
                    uint16_t& value) {
    // The sub-board selection applies only to the expansion unit. The dynamic-signal call encodes
    // it as selector 3 or 0, while the other call passes the flag itself.
    const bool onSub = unit == TAdjUnit::Expansion && subBoard;
    uint32_t v = 0;
    const bool ok = isDsa(program) ? QlReadEepromExDsa(board, onSub ? 3 : 0, 0, address, &v)
                                   : QlReadEepromExDaq(board, 1, onSub, 0, address, &v);
    // Only the low 16 bits are kept. value is assigned even when the read failed, so callers must
    // check the return first.
    value = uint16_t(v);
    return ok;
}

bool ReadCntAdjDirect(Program program, const TBoardInfo& info, TAdjUnit unit, bool subBoard,
                      TCntAdjRecords& records, QStringList& memo) {
    memo.clear();
    if (!guard(program, info, unit)) return false;
    uint16_t* words = CntAdjWords(records, unit);
    // Stops at the first failed word. The earlier words are already stored in records, and memo
    // ends with the failure line.
    for (uint32_t k = 0; k < CntAdjWordCount(unit); ++k) {
        const uint32_t address = CntAdjAddress(unit, k);
        uint16_t word = 0;
        if (!ReadCntAdjWord(program, info.BoardNo, unit, subBoard, address, word)) {
            memo << QString::asprintf("Read - [%8.8x] : Reading Failed: ", address) +
                        failureText(program, info.BoardNo);
            return false;
        }
        words[k] = word;
        memo << wordLine("Read", address, word);
    }
    return true;
}

bool ReadCntAdjLibrary(Program program, const TBoardInfo& info, TAdjUnit unit,
                       TCntAdjRecords& records, QStringList& memo) {
    memo.clear();
    if (!guard(program, info, unit)) return false;
    // One library call fills the whole record, and the loop below only reports the words it holds.
    const bool ok = unit == TAdjUnit::Main
                        ? QlReadEepromForCntAdj(info.BoardNo, &records.Main.CntAdjEepromVal)
                        : QlReadEepromForExpCntAdj(info.BoardNo, &records.Exp.CntAdjEepromVal);
    if (!ok) {
        memo << QStringLiteral("Read2 - Reading Failed: ") + failureText(program, info.BoardNo);
        return false;
    }
    const uint16_t* words = CntAdjWords(records, unit);
    for (uint32_t k = 0; k < CntAdjWordCount(unit); ++k)
        memo << wordLine("Read2", CntAdjAddress(unit, k), words[k]);
    return true;
}

std::vector<uint16_t> CntAdjNewWords(TAdjUnit unit, bool clearAll) {
    std::vector<uint16_t> words(CntAdjWordCount(unit));
    for (uint32_t k = 0; k < words.size(); ++k)
        words[k] = clearAll ? 0 : CntAdjDefault(k);
    return words;
}

QStringList CntAdjWriteLines(TAdjUnit unit, const std::vector<uint16_t>& words) {
    QStringList lines;
    for (uint32_t k = 0; k < words.size(); ++k) {
        const uint32_t address = CntAdjAddress(unit, k);
        // Words from index 4 onward are reported only in hex.
        lines << (k < kSignedHeaderWords
                      ? wordLine("Write", address, words[k])
                      : QString::asprintf("Write - [%8.8x] : %8.8x", address, uint32_t(words[k])));
    }
    return lines;
}

std::optional<std::vector<uint16_t>> CurrentCntAdjWords(Program program, uint32_t board,
                                                        TAdjUnit unit, bool subBoard) {
    std::vector<uint16_t> words(CntAdjWordCount(unit));
    for (uint32_t k = 0; k < words.size(); ++k)
        if (!ReadCntAdjWord(program, board, unit, subBoard, CntAdjAddress(unit, k), words[k]))
            return std::nullopt;
    return words;
}
