#pragma once

// The model table of each program: model number to the name the board list shows.

#include "board/ModelBits.h"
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
