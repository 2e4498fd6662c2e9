#pragma once

// The counter-adjustment calibration blocks in a board's EEPROM: their address map and
// defaults, the read routines of the main window's tools and the lines a write shows. The
// reads log line by line into a memo text; a word or block that fails is logged as failed,
// never with stale values. Writes go through the guarded writer (calibration/EepromWriter.h).

#include "acquisition/BoardInfo.h"
#include "board/CntAdjMap.h"
#include "board/Program.h"
#include "board/Records.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The tests of the tool buttons, and the guards inside the block routines. On the
// data-acquisition boards the expansion module is model bit 4 (0x10): the boards that carry
// it say so there, as the start-up read of the board list tests it.
bool HasMainCntAdj(Program program, const TSpecInfo& spec);
bool HasExpCntAdj(Program program, const TSpecInfo& spec);
bool MainCntAdjGuard(Program program, uint32_t modelNo);
bool ExpCntAdjGuard(Program program, uint32_t modelType);

// The program-wide copies of the blocks last read or written.
struct TCntAdjRecords {
    TCntAdjCalRec Main{};
    TExpDiffCalRec Exp{};
};

// The words of a unit's block in record order: six header words, then DacGainOffset by
// group, DAC and word.
uint32_t CntAdjWordCount(TAdjUnit unit);
uint32_t CntAdjAddress(TAdjUnit unit, uint32_t k);
uint16_t CntAdjDefault(uint32_t k);
uint16_t* CntAdjWords(TCntAdjRecords& records, TAdjUnit unit);

// One word through the serial-device entries: the main block on the main board, the
// expansion block on the sub board (subBoard) or else on the main board's device.
bool ReadCntAdjWord(Program program, uint32_t board, TAdjUnit unit, bool subBoard, uint32_t address,
                    uint16_t& value);

// "Read - ..." lines, word by word. False when the guard fails or a word cannot be read.
bool ReadCntAdjDirect(Program program, const TBoardInfo& info, TAdjUnit unit, bool subBoard,
                      TCntAdjRecords& records, QStringList& memo);
// "Read2 - ..." lines from one block read through the library. False when the guard
// fails or the read fails.
bool ReadCntAdjLibrary(Program program, const TBoardInfo& info, TAdjUnit unit,
                       TCntAdjRecords& records, QStringList& memo);
// The words a write would put there: the defaults, or zeros.
std::vector<uint16_t> CntAdjNewWords(TAdjUnit unit, bool clearAll);
// "Write - ..." lines for words written.
QStringList CntAdjWriteLines(TAdjUnit unit, const std::vector<uint16_t>& words);

// The words now in the board's block, read directly; empty when one cannot be read.
std::optional<std::vector<uint16_t>> CurrentCntAdjWords(Program program, uint32_t board,
                                                        TAdjUnit unit, bool subBoard);
