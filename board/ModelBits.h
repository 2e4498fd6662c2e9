#pragma once

// What a board's model number (its spec record's ModelNo) tells about the board.

#include "board/Program.h"

#include <cstdint>

namespace ModelBit {
// Dynamic-signal boards: sense selects 1 and 2.
inline constexpr uint32_t SenseSelects12 = 0x400;
// Together with SenseSelects12: sense selects 3 and 4. On its own: the RS-485 port can be
// routed to a sub-board.
inline constexpr uint32_t SubBoard = 0x2000;
// Dynamic-signal boards: counter adjustment on the main circuit (as does FourPins).
inline constexpr uint32_t MainCntAdj = 0x4000;
// Dynamic-signal boards: the main circuit with four pins, without DIO output or a DO
// terminal, with the shift-register dialog's narrow form and the shorter counter pin lists.
inline constexpr uint32_t FourPins = 0x8000;
} // namespace ModelBit

constexpr bool HasSenseSelects12(uint32_t modelNo) {
    return (modelNo & ModelBit::SenseSelects12) != 0;
}
constexpr bool HasSenseSelects34(uint32_t modelNo) {
    return HasSenseSelects12(modelNo) && (modelNo & ModelBit::SubBoard) != 0;
}
constexpr bool HasFourPins(uint32_t modelNo) {
    return (modelNo & ModelBit::FourPins) != 0;
}

// The older dynamic-signal models, which use the older clock-output layout and lack the
// newer clock settings.
constexpr bool IsOlderModel(uint32_t modelNo) {
    return modelNo >= 0x121A && modelNo <= 0x121C;
}

// The data-acquisition 0816-5M and 0816-10M boards, whose inputs have no sense groups.
constexpr bool Is0816FastModel(uint32_t modelNo) {
    return (modelNo & 0x4190) == 0x4190 || (modelNo & 0x41A0) == 0x41A0;
}

// Models whose main circuit has counter adjustment.
constexpr bool IsMainCntAdjModel(Program program, uint32_t modelNo) {
    if (isDsa(program)) return (modelNo & (ModelBit::MainCntAdj | ModelBit::FourPins)) != 0;
    return Is0816FastModel(modelNo);
}

// Models whose expansion module has counter adjustment.
constexpr bool IsExpCntAdjModel(Program program, uint32_t modelNo) {
    return (modelNo & (isDsa(program) ? 0x80u : 0x10u)) != 0;
}
