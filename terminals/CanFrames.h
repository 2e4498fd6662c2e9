#pragma once

// The CAN terminal's texts and write lists, apart from its window: how a received raw frame is
// shown and logged, the data types a write-list entry holds its values in, and the parsing of
// an entry from what was typed, refusing what a frame cannot carry.

#include "board/Records.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

struct TDataTypeRec {
    const char* TypeName;
    uint8_t Len;
};

inline constexpr int kCanDataTypeCount = 8;
extern const TDataTypeRec kCanDataTypes[kCanDataTypeCount];

inline constexpr int kCanDataSlots = 21;

// One entry of a bus's write list.
struct TWriteCanInfo {
    TQlBoardCanFrame Frame{};
    int32_t DataType = 0;
    int32_t DataCount = 0;
    std::array<std::array<uint8_t, 16>, kCanDataSlots> DataList{};
};

// The bus of a raw frame and its identifier as sent.
uint32_t CanFrameBus(const TQlCanRawFrame& frame);
uint32_t CanFrameScnt(const TQlCanRawFrame& frame);

// "CAN=0 SID NOR ArbID=291 REC=0 DLEN=3 SCNT=00000014 DATA=66051", or in hex the two words
// and the eight data bytes.
QString CanFrameLine(const TQlCanRawFrame& frame, bool hex);

// The receive log's line of a frame: previous and this time stamp and the frame's address,
// marked when the time stamp went back.
QString CanLogLine(uint32_t previousScnt, uint32_t scnt, uintptr_t address);

// An entry from the editors' texts; raises an error with a message saying what is wrong
// (identifier, a value, too many values) and returns nothing then.
TWriteCanInfo ParseWriteCanInfo(uint32_t bus, const QString& arbId, bool extended, bool remote,
                                int dataType, const QString& values);

// The entry's values, one line each, as the list editor shows them.
QStringList WriteCanValues(const TWriteCanInfo& info);

// One frame per value of every entry, in order.
std::vector<TQlBoardCanFrame> BuildCanFrames(uint32_t bus,
                                             const std::vector<TWriteCanInfo>& entries);
