#pragma once

// The model table of each program: model number to the name the board list shows.

#include "board/Program.h"

#include <QString>

#include <cstdint>
#include <span>

struct TBoardKind {
    uint32_t ModelNo;
    const char* Name;
};

std::span<const TBoardKind> BoardKinds(Program program);

// The name of the first row with this model number, else "TARVI-DAQ".
QString ModelName(Program program, uint32_t modelNo);

// The older dynamic-signal models, which use the older clock-output layout and lack the
// newer clock settings.
constexpr bool IsOlderModel(uint32_t modelNo) {
    return modelNo >= 0x121A && modelNo <= 0x121C;
}

// The data-acquisition 0816-5M and 0816-10M boards, whose inputs have no sense groups.
constexpr bool Is0816FastModel(uint32_t modelNo) {
    return (modelNo & 0x4190) == 0x4190 || (modelNo & 0x41A0) == 0x41A0;
}
