// Layout check of the records for a 32-bit build, where pointers are 4 bytes and int64
// aligns to 4. Compile only, for a 32-bit target:
//   g++ -m32 -std=c++20 -fsyntax-only -I<repo root> board/tests/Records32Check.cpp
// Including the headers re-runs every fixed-size assertion they carry on this ABI; what
// follows covers the records whose layout follows the pointer size.

#include "board/Records.h"

#include <cstddef>

static_assert(sizeof(void*) == 4, "compile this file for a 32-bit target (-m32)");

static_assert(sizeof(daq::TQlBoardReadData) == 12);
static_assert(offsetof(daq::TQlBoardReadData, BufferPosArr) == 0);
static_assert(offsetof(daq::TQlBoardReadData, BufferIncArr) == 4);
static_assert(offsetof(daq::TQlBoardReadData, ReadBlockArr) == 8);

static_assert(sizeof(dsa::TQlBoardReadData) == 12);
static_assert(offsetof(dsa::TQlBoardReadData, BufferPosArr) == 0);
static_assert(offsetof(dsa::TQlBoardReadData, BufferIncArr) == 4);
static_assert(offsetof(dsa::TQlBoardReadData, ReadBlockArr) == 8);

static_assert(sizeof(dsa::TQlBoardReadDataAdv) == 20);
static_assert(offsetof(dsa::TQlBoardReadDataAdv, BufferPosArr) == 0);
static_assert(offsetof(dsa::TQlBoardReadDataAdv, BufferIncArr) == 4);
static_assert(offsetof(dsa::TQlBoardReadDataAdv, ReadBlockArr) == 8);
static_assert(offsetof(dsa::TQlBoardReadDataAdv, BufferAbsStartPosArr) == 12);
static_assert(offsetof(dsa::TQlBoardReadDataAdv, BufferAbsEndPosArr) == 16);

// The one record with an int64: its size must not shrink where int64 aligns to 4.
static_assert(alignof(TQlBoardCanFrame) == 4);
static_assert(sizeof(TQlBoardCanFrame) == 40);
static_assert(offsetof(TQlBoardCanFrame, Timestamp) == 24);
static_assert(offsetof(TQlBoardCanFrame, Priority) == 32);
