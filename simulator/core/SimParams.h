#pragma once

// The parameter store of one board: which identifiers a library knows, their power-on
// values, and the checks a board makes before taking a value.

#include "simulator/core/SimConfig.h"

#include <cstdint>
#include <map>

namespace sim {

struct SimFail {
    int32_t code;
};

inline constexpr int32_t kErrBoardNotFound = 0x101;
inline constexpr int32_t kErrCannotOpen = 0x102;
inline constexpr int32_t kErrMasterNotExists = 0x103;
inline constexpr int32_t kErrAlreadyStarted = 0x201;
inline constexpr int32_t kErrNotStarted = 0x202;
inline constexpr int32_t kErrNoChannels = 0x203;
inline constexpr int32_t kErrCannotConfigure = 0x204;
inline constexpr int32_t kErrCannotStart = 0x205;
inline constexpr int32_t kErrCannotUpdateCal = 0x206;
inline constexpr int32_t kErrCannotAssignMaster = 0x207;
inline constexpr int32_t kErrInvalidBoard = 0x301;
inline constexpr int32_t kErrInvalidChannel = 0x302;
inline constexpr int32_t kErrInvalidChannelCount = 0x303;
inline constexpr int32_t kErrInvalidValue = 0x304;
inline constexpr int32_t kErrInvalidParamId = 0x305;
inline constexpr int32_t kErrNotSupported = 0x307;
inline constexpr int32_t kErrNoDmaBuffer = 0x701;
inline constexpr int32_t kErrInvalidBlockCount = 0x702;
inline constexpr int32_t kErrFifoFull = 0x902;
inline constexpr int32_t kErrBufferOverwrite = 0x904;
inline constexpr int32_t kErrTimeout = 0xA01;

inline constexpr uint32_t kParamLastError = 2562;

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
    double rate() const { return timebase() / divisor_; }
    double rateFor(double wanted) const { return timebase() / divisorFor(wanted); }
    // The clock behind rate(): timebase() / clockDivisor().
    double timebase() const { return def_.timebase ? double(def_.timebase) : 1e7; }
    double clockDivisor() const { return divisor_; }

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
    };

    void add(uint32_t id, uint32_t value, Kind kind, bool capable = true,
             bool needsCapability = false);
    void check(uint32_t id, const Entry& e, uint32_t value) const;
    double divisorFor(double wanted) const;

    BoardDef def_;
    double divisor_ = 1;
    uint32_t noise_; // what the unused bits of a flag register read back as
    std::map<uint32_t, Entry> values_;
};

} // namespace sim
