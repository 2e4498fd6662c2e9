#pragma once

// The boards of the clock window's tests, the parameters it sends, and filling it in by the
// names of its controls.

#include "board/BoardLibrary.h"
#include "board/ParamIds.h"
#include "tests/WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include <map>

// Board 0: a newer model of either program; board 1: an older dynamic-signal model;
// board 2: a data-acquisition 0816-10M, a newer dynamic-signal model.
inline const char* const kClockBoards = R"(
[board]
model = 0x4214
seq_no = 0x61
multiplex = 1
extra_ctr = 1
ext_pll = 1
[board]
model = 0x121B
seq_no = 0x62
[board]
model = 0x41A0
seq_no = 0x63
)";

// The clock and trigger parameters of both programs; a program lacks some.
inline const uint32_t kClockParams[] = {
    QlParam::ExtTriggerWord,   QlParam::ClkOut0Divisor,      QlParam::ClkOut0Mode,
    QlParam::ClkOut1Divisor,   QlParam::ClkOut1Mode,         QlParam::ClkOut1Multiplier,
    QlParam::ExtClockDivisor,  QlParam::ExtClockMode,        QlParam::DivSigDivisor(0),
    QlParam::DivSigMode(0),    QlParam::DivSigMultiplier(0), QlParam::DivSigDivisor(1),
    QlParam::DivSigMode(1),    QlParam::DivSigMultiplier(1), QlParam::DivSigDivisor(2),
    QlParam::DivSigMode(2),    QlParam::DivSigMultiplier(2), QlParam::AdcSyncMode,
    QlParam::ExtTriggerEnable, QlParam::ExtClockEnable,      QlParam::ClkOut0Enable,
    QlParam::ClkOut1Enable,    QlParam::ClkOut1UseInternal};

inline void choose(QWidget& w, const char* combo, const char* text) {
    QComboBox* c = &control<QComboBox>(w, combo);
    const int item = c->findText(QString::fromLatin1(text));
    ASSERT_GE(item, 0) << combo << ": " << text;
    c->setCurrentIndex(item);
}
inline void check(QWidget& w, const char* box, bool on = true) {
    QCheckBox* b = &control<QCheckBox>(w, box);
    if (b->isChecked() != on) b->click();
}

// The board's clock parameters as it holds them: flags by their low byte, absent ones missing.
inline std::map<uint32_t, uint32_t> clockParams(uint32_t board) {
    std::map<uint32_t, uint32_t> held;
    for (uint32_t id : kClockParams) {
        uint32_t v = 0;
        if (!QlGetParam(board, id, &v)) continue;
        held[id] = id >= QlParam::ExtTriggerEnable ? (v & 0xFF) : v;
    }
    return held;
}
