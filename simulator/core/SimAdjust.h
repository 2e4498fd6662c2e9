#pragma once

// The counter-adjustment circuits of a board: the calibration blocks they keep in the
// board's EEPROM and the trigger-level record of their comparator pins. Documented in
// simulator/CounterAdjustment.md.

#include "board/Records.h"
#include "simulator/core/SimBoard.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

class SimLibrary;

inline constexpr uint32_t kAdjMain = 0;      // the main board's circuit
inline constexpr uint32_t kAdjExpansion = 1; // the expansion module's

// Whether the board carries a unit's circuit; the model-number tests the programs use.
bool hasCntAdj(const Board& board, uint32_t unit);

// Where a unit's calibration block lies: EEPROM device key and the address of word k in
// record order (six header words, then the DAC words group, DAC, word).
struct CntAdjBlock {
    uint32_t device;
    uint32_t base;   // address of the first header word
    uint32_t groups; // DAC groups of four DACs
    uint32_t wordCount() const { return 6 + groups * 16; }
    uint32_t address(uint32_t k) const;
};
CntAdjBlock cntAdjBlock(Flavour flavour, uint32_t unit);
uint16_t cntAdjDefault(uint32_t k);

// Writes the default block of every circuit the board has; stored words replace them later.
void shipCntAdjDefaults(Board& board);

// The block's words, or NotSupported for a board without the circuit.
std::vector<uint16_t> readCntAdj(const Board& board, uint32_t unit);
// Stores the words and persists them; the EEPROM is left as it was when that fails.
void writeCntAdj(SimLibrary& s, Board& board, uint32_t unit, const uint16_t* words);

// The pin record with the support flags of the unit's pin table.
TQlBoardAdjChannelProp adjustment(const Board& board, uint32_t unit);
// Keeps AC coupling and levels of the supported pins, derives their DAC values from the
// unit's calibration block and persists the record.
void setAdjustment(SimLibrary& s, Board& board, uint32_t unit, const TQlBoardAdjChannelProp& p);
// The record a board ships with.
std::vector<uint8_t> defaultAdjustment(const Board& board, uint32_t unit);

// A comparator pin as its DACs and AC/DC switch were last loaded: it switches high above
// the high level and low below the low level (mV), and holds in between.
struct Comparator {
    uint32_t bit; // the DI line it feeds
    double highMv, lowMv;
    bool ac;
    bool passesSquareWave() const; // crosses both levels: 0 .. 5 V, or +-2.5 V AC coupled
    // What a DI line at logic level `high` switches the output to; none: it holds.
    std::optional<bool> switchesTo(bool high) const;
};

// Whether counter c's source sees the edges of its input through the comparator of its pin;
// true for a source without one.
bool sourcePassesEdges(const Board& board, uint32_t counter);
// The comparators on the lines of DI channel c (only channel 0 has any).
std::vector<Comparator> diComparators(const Board& board, uint32_t channel);

// Calibration modes of a dynamic-signal channel: 10 with the variant bit, 8 with the main
// counter-adjustment circuit (the ICP gains in modes 5 to 7), else 5.
uint32_t calModeCount(const Board& board);

} // namespace sim
