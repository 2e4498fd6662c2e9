#pragma once

// The boards of the DO terminal's tests, and what they read of a DI channel's record.

#include "board/BoardLibrary.h"
#include "board/Program.h"

#include <QListWidget>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Board 0 drives outputs; board 1 has a DI channel without them, board 2 no DI channels;
// board 3 is a model with bit 15.
inline const char* const kDioBoards = R"(
[board]
model = 0x1120
seq_no = 0x51
mode = 0x10001
master = 1
ai = 4
di = 1
dio_out = 1
[board]
model = 0x1120
seq_no = 0x52
mode = 0x10002
ai = 4
di = 1
[board]
model = 0x1120
seq_no = 0x53
mode = 0x10002
ai = 4
[board]
model = 0x8210
seq_no = 0x54
mode = 0x10002
ai = 4
di = 1
dio_out = 1
)";

inline size_t enableByte(Program program) {
    return program == Program::Daq ? 3 : 4;
}

inline QStringList texts(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

inline uint8_t ticked(const QListWidget& list) {
    uint8_t mask = 0;
    for (int k = 0; k < list.count(); ++k)
        if (list.item(k)->checkState() == Qt::Checked) mask |= uint8_t(1u << k);
    return mask;
}

inline void tick(QListWidget& list, uint8_t mask) {
    for (int k = 0; k < list.count(); ++k)
        list.item(k)->setCheckState((mask >> k) & 1 ? Qt::Checked : Qt::Unchecked);
}

// The first bytes of a DI channel's property record as the board keeps it.
inline std::array<uint8_t, 8> boardRecord(Program program, uint32_t board, uint32_t ch) {
    std::array<uint8_t, 8> head{};
    if (program == Program::Daq) {
        daq::TQlChannelPropDI prop{};
        EXPECT_TRUE(QlGetChannelPropDIDaq(board, ch, &prop));
        std::memcpy(head.data(), &prop, head.size());
    } else {
        dsa::TQlChannelPropDI prop{};
        EXPECT_TRUE(QlGetChannelPropDIDsa(board, ch, &prop));
        std::memcpy(head.data(), &prop, head.size());
    }
    return head;
}
