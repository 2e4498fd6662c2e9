#pragma once

// What the bring-up checks accept as a pass: built-in defaults, which a limits file can
// override per model.

#include <cstdint>
#include <map>
#include <optional>

// The limits one board's checks judge by.
struct TBringUpLimits {
    // The configuration flash's checksum: reported always, judged only when given.
    std::optional<uint32_t> flashChecksum;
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
