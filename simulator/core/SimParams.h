#pragma once

// The parameter store of one board: which identifiers a library knows, their power-on
// values, and the checks a board makes before taking a value.

#include "board/ErrorCodes.h"
#include "board/ParamIds.h"
#include "simulator/core/SimConfig.h"

#include <cstdint>
#include <map>
#include <vector>

namespace sim {

struct SimFail {
    int32_t code;
};

class ParamStore {
public:
    ParamStore(Flavour flavour, const BoardDef& def);

    // Throws SimFail with 773 for an identifier the library does not know or cannot write,
    // 772 for a value the board refuses.
    void set(uint32_t id, uint32_t value);
    uint32_t get(uint32_t id) const;
    bool known(uint32_t id) const { return values_.count(id) != 0; }

    // The sample rate the board's clock makes for the rate last asked for: its timebase
    // divided by a whole number.
    // While a data-acquisition board's external clock input drives it, the sample clock is
    // that input divided by the external clock divisor instead.
    double rate() const { return timebase() / clockDivisor(); }
    double rateFor(double wanted) const { return internalTimebase() / divisorFor(wanted); }
    // The clock behind rate(): timebase() / clockDivisor().
    double timebase() const;
    double clockDivisor() const;
    bool externalClock() const;
    // The board's own timebase, whatever drives the sample clock.
    double internalTimebase() const { return def_.timebase ? double(def_.timebase) : 1e7; }
    // Whether this board, as a slave, can sample on a leader's clock whose rate divisor is
    // `leaderDivisor`: its slave clock divider must split that divisor into whole counts.
    bool followsClock(double leaderDivisor) const;

    // The settings the board keeps while powered (every value a program can write), as
    // (id, value) pairs; restore() takes them back, skipping identifiers this store cannot
    // write.
    std::vector<uint8_t> kept() const;
    void restore(const std::vector<uint8_t>& bytes);

    // The value as stored, without the noise a flag read carries.
    uint32_t raw(uint32_t id) const;
    void setReadOnly(uint32_t id, uint32_t value);

private:
    enum class Kind { Value, Flag, Float, ReadOnly, WriteOnly };
    struct Entry {
        uint32_t value;
        Kind kind;
        bool needsCapability; // a flag that switches on hardware the board may lack
        bool capable;
        // What the register takes: a range, and the bits it has.
        uint32_t min = 0;
        uint32_t max = UINT32_MAX;
        uint32_t bits = UINT32_MAX;
    };

    void add(uint32_t id, uint32_t value, Kind kind, bool capable = true,
             bool needsCapability = false);
    void limit(uint32_t id, uint32_t min, uint32_t max);
    void bits(uint32_t id, uint32_t mask);
    void check(uint32_t id, const Entry& e, uint32_t value) const;
    void rateChanged(uint32_t id);
    double divisorFor(double wanted) const;

    BoardDef def_;
    double divisor_ = 1;
    uint32_t noise_; // what the unused bits of a flag register read back as
    std::map<uint32_t, Entry> values_;
};

} // namespace sim
