#pragma once

// One substitute board: its description, parameters, registers, EEPROM, calibration data
// and channels. Guarded by the library's lock; never touched without it.

#include "simulator/core/SimConfig.h"
#include "simulator/core/SimFlash.h"
#include "simulator/core/SimParams.h"
#include "simulator/core/SimRegisters.h"
#include "simulator/core/SimSerial.h"
#include "simulator/core/SimState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

enum class ChannelKind { AI, CTR, DI };

struct AiChannel {
    uint8_t gain = 0;
    uint8_t reserved = 0; // dsa property byte 3, kept as written
    uint16_t acCoupling = 0;
    uint16_t ampGain = 0;
    uint8_t currentOnOff = 1; // ICP current off
    // The ICP current source as the front end's shift-register chain was last loaded.
    bool icpCurrent = false;
    uint8_t singleEnded = 0;
    uint16_t icpControl = 0;
};

struct CtrChannel {
    std::array<uint8_t, 64> record{};   // counter set-up record, as last written
    std::array<uint8_t, 64> property{}; // property record, as last written
    std::array<uint8_t, 8> super{};     // sub-counter record
    std::array<uint8_t, 3> shortProp{}; // short property: two capability bytes and a reset request
    int32_t encoderPulses = 0;          // pulses per turn of an encoder on this counter

    // How often the count was cleared. The board clock reads it while it writes blocks,
    // without the library's lock.
    void requestReset() { std::atomic_ref(resets).fetch_add(1, std::memory_order_relaxed); }
    uint32_t resetCount() { return std::atomic_ref(resets).load(std::memory_order_relaxed); }

private:
    uint32_t resets = 0;
};

struct DiChannel {
    std::array<uint8_t, 132> record{};
    std::array<uint8_t, 492> property{}; // property record as last written
};

// Where a DI property record holds its high-byte output enable and mask.
struct DiOutputBytes {
    size_t enable, mask;
};
constexpr DiOutputBytes diOutputBytes(Flavour flavour) {
    return flavour == Flavour::Daq ? DiOutputBytes{3, 4} : DiOutputBytes{4, 5};
}

// A record kept as the bytes last written: stored over its first bytes, read back from them.
template <size_t N, class Record> void storeBytes(std::array<uint8_t, N>& to, const Record& from) {
    static_assert(sizeof(Record) <= N);
    std::memcpy(to.data(), &from, sizeof(Record));
}

template <class Record, size_t N> Record loadBytes(const std::array<uint8_t, N>& from) {
    static_assert(sizeof(Record) <= N);
    Record r{};
    std::memcpy(&r, from.data(), sizeof(Record));
    return r;
}

// Calibration DAC values of one channel and gain range (data-acquisition boards).
struct CalDac3 {
    uint8_t reference, offsetGnd, offsetSen;
};

// Offset and gain correction of one channel and mode (dynamic-signal boards).
struct CalDacDsa {
    int32_t offset;
    float gain;
};

inline constexpr uint32_t kCalRanges = 4;    // gain ranges of a data-acquisition channel
inline constexpr uint32_t kCalModesDsa = 10; // calibration modes a dynamic-signal channel keeps
inline constexpr int32_t kCalModeOff = -1;   // inputs on the connectors, measuring
inline constexpr uint32_t kAdjRecordBytes = 600;
inline constexpr uint32_t kMiscBytes = 124;

struct Board {
    Board(Flavour flavour, const BoardDef& def);
    // Powering off keeps a flash changed since it was last stored.
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    Flavour flavour;
    BoardDef def;
    ParamStore params;
    bool open = false;
    bool configured = false;       // armed by the last configuration
    int32_t calMode = kCalModeOff; // the calibration mode whose reference the inputs see

    RegisterFile registers;
    std::vector<uint8_t> ports;
    // The serial ports the board has, with their devices.
    std::unique_ptr<SerialPort> rs485, uart;
    ConfigFlash flash; // kept across power cycles

    // Kept across power cycles.
    std::vector<uint8_t> misc; // identity, calibration and config block
    std::map<uint32_t, std::map<uint32_t, uint16_t>> eeprom; // device -> address -> word
    // Not kept: what the serial register devices hold, device -> address -> value.
    std::map<uint32_t, std::map<uint32_t, uint32_t>> i2cRegisters;
    std::vector<CalDac3> calDac;                    // [channel * kCalRanges + range]
    std::vector<uint32_t> calAdj;                   // gain | offset << 16, per channel
    std::vector<CalDacDsa> calDacDsa;               // [channel * kCalModesDsa + mode]
    std::array<std::vector<uint8_t>, 2> adjustment; // trigger-level pins, main and expansion
    // Not kept: what the comparators' DACs and AC/DC switches were last loaded with (at
    // power-on, and by QlUpdateParams with QlUpdate::TriggerLevelDacs).
    std::array<std::vector<uint8_t>, 2> loadedAdjustment;

    // The working copy of the calibration data that QlReadEeprom reloads and QlWriteEeprom
    // commits; the fields above hold what the EEPROM holds.
    std::vector<CalDac3> calDacCache;
    std::vector<uint32_t> calAdjCache;
    std::vector<CalDacDsa> calDacDsaCache;

    std::vector<AiChannel> ai;
    std::vector<CtrChannel> ctr;
    std::vector<DiChannel> di;
    std::array<std::vector<uint32_t>, 3> registered; // local channel numbers, in order added
    std::optional<uint32_t>
        counterReset; // asked for by parameter 1362, done by the next counter update

    uint32_t channelCount(ChannelKind kind) const;
    std::vector<uint32_t>& registeredOf(ChannelKind kind) { return registered[size_t(kind)]; }

    // Dynamic-signal boards: samples travel as 16-bit values (parameter 1283).
    bool packed() const;

    std::filesystem::path stateFile() const;
    void loadState();
    // False when the state folder cannot be written.
    bool saveState() const;
    // Stores the flash when it changed since it was last stored.
    void keepFlash();
    // Stores the parameters when a setting changed: a board keeps them while the machine
    // runs, whatever the library does (re-enumeration, reloading).
    void keepSettings();

private:
    std::vector<uint8_t> keptParams_; // as last stored
};

} // namespace sim
