#pragma once

// What the bring-up checks accept as a pass: built-in defaults, which a limits file can
// override per model.

#include "board/Program.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

// The limits one board's checks judge by.
struct TBringUpLimits {
    // The configuration flash's checksum: reported always, judged only when given.
    std::optional<uint32_t> flashChecksum;
    // How far a counter on the 10 MHz test timebase may count from 10 MHz, in parts per
    // million of it.
    double counterTolerancePpm = 100;
    // How far an analog input in a calibration mode may read from the mode's reference
    // level, in percent of that level.
    double aiTolerancePercent = 1;
};

// The limits of every model: the defaults, and what a limits file sets per model number.
struct TLimitsTable {
    TBringUpLimits defaults;
    std::map<uint32_t, TBringUpLimits> byModel;

    const TBringUpLimits& For(uint32_t model) const {
        const auto it = byModel.find(model);
        return it == byModel.end() ? defaults : it->second;
    }
};

// Reads a limits file (described in bringup/BringUpLimits.md): a [default] section and one section
// per model, named as the board list shows the model or by its number. Keys a model's section
// leaves out keep the [default] section's values, and those the built-in ones. Returns
// nothing, with `error` naming the file and the line, for a file that cannot be read, an
// unknown section or key, or a bad value.
std::optional<TLimitsTable> LoadBringUpLimits(Program program, const QString& path, QString& error);
