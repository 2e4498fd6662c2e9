#pragma once

// How a board's analog inputs turn volts into the samples it delivers.

#include "simulator/core/SimBoard.h"

#include <cstdint>

namespace sim {

inline constexpr uint16_t kAmpGains[] = {1, 5, 20, 100}; // dynamic-signal input amplifier

struct AiScale {
    double voltsPerCount; // of the input, gains taken into account
    int32_t offset;       // volts = voltsPerCount * (sample + offset)
    int32_t minSample;
    int32_t maxSample;
    uint32_t width;          // bytes per sample
    double unitsPerVolt = 1; // the library's unit, that of its channel factors

    int32_t sample(double volts) const;
    // What the copying reads and the store file give for a sample, in the library's unit:
    // volts from the data-acquisition library, millivolts from the dynamic-signal one.
    float value(int32_t raw) const {
        return float(voltsPerCount * unitsPerVolt * double(raw + offset));
    }
};

// The library's unit per volt: that of the channel factors it reports.
double unitsPerVolt(Flavour flavour);

// A sample of `width` bytes (2 or 4), signed.
int32_t rawSample(const uint8_t* p, uint32_t width);

AiScale aiScale(const Board& board, uint32_t channel);

// The calibration mode a dynamic-signal channel measures in: the one the board was put into,
// else the nearest of the modes' rates (2, 10, 30, 75, 150 kHz) to the board's sample rate,
// single-ended inputs in modes 5-9 on boards that keep ten modes, amplifier gains 5, 20 and
// 100 at 30 kHz in modes 5-7 on boards that keep eight.
uint32_t dsaCalMode(const Board& board, uint32_t channel);

// The volts on a channel's input at scan n: its signal, or in a calibration mode the
// board's reference as that mode connects it.
double aiInputVolts(const Board& board, uint32_t boardNo, uint32_t channel, uint64_t scan);

// The working calibration of a dynamic-signal channel in its present mode.
inline const CalDacDsa& dsaCalibration(const Board& board, uint32_t channel) {
    return board.calDacDsaCache[channel * kCalModesDsa + dsaCalMode(board, channel)];
}

// Volts per count the dynamic-signal library reports for a channel at its gain, amplifier
// gain and calibration, for the samples as delivered (16 bits on a packing board).
float dsaFactor(const Board& board, uint32_t channel);

} // namespace sim
