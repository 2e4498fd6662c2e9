#pragma once

// The substitute board library: the boards of the configured set, their groups, their
// acquisitions and the calls that act on them. Every exported entry runs through call() or
// count(), which take the library's lock, apply injected faults and turn a SimFail into the
// entry's failure result and the calling thread's last error code.

#include "simulator/core/SimAcquisition.h"
#include "simulator/core/SimBoard.h"
#include "simulator/core/SimCan.h"
#include "simulator/core/SimConfig.h"
#include "simulator/core/SimI2c.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

namespace sim {

// Defined by each library: which one it is.
Flavour libraryFlavour();

// A board group led by its master (or slave master) board.
struct Group {
    uint32_t master;
    bool slaveMaster = false;
    std::vector<uint32_t> slaves;

    std::vector<uint32_t> boards() const;
};

// Where a channel index of a board or group lives.
struct ChannelRef {
    Board& board;
    uint32_t boardNo;
    uint32_t local;
};

class SimLibrary {
public:
    static SimLibrary& instance();

    ~SimLibrary();

    // Runs f under the lock. Returns the success flag of the entry.
    template <class F> bool call(const char* entry, uint32_t board, F&& f) {
        return value(entry, board, false, [&f](SimLibrary& s) {
            f(s);
            return true;
        });
    }

    // The same for entries that return a value: onFailure when the call fails.
    template <class R, class F> R value(const char* entry, uint32_t board, R onFailure, F&& f) {
        std::vector<std::unique_ptr<Board>> replaced;
        std::vector<std::shared_ptr<StoreRecorder>> dropped;
        std::vector<std::unique_ptr<Acquisition>> ended;
        R result = onFailure;
        {
            std::lock_guard lock(mutex_);
            try {
                injectFault(entry, board);
                result = f(*this);
            } catch (const SimFail& failure) {
                setLastError(failure.code);
            }
            ended.swap(retired_);
            replaced.swap(retiredBoards_);
            dropped.swap(retiredStores_);
        }
        // Ended acquisitions go only now, and the boards of a replaced set after them: ending
        // one waits for its clock thread, which may be writing the boards' counters or waiting
        // for the lock to record a failure.
        return result;
    }

    // The store file open for reading (null when none): the file entries read it under their
    // own lock, so that a long read does not hold up the acquisition entries.
    template <class F> bool fileCall(const char* entry, F&& f) {
        if (!call(entry, 0, [](SimLibrary&) {})) return false;
        const std::lock_guard lock(fileMutex_);
        try {
            f(file_);
            return true;
        } catch (const SimFail& failure) {
            setLastError(failure.code);
            return false;
        }
    }

    // Entries that return a count or channel number: -1 on failure.
    template <class F> int32_t count(const char* entry, uint32_t board, F&& f) {
        return value<int32_t>(entry, board, -1, std::forward<F>(f));
    }

    // Entries whose behaviour this library does not offer yet.
    template <class R = bool> static R unsupported() {
        setLastError(QlError::NotSupported);
        if constexpr (std::is_same_v<R, bool>)
            return false;
        else
            return R(-1);
    }

    // True when another process had this library's boards when this one first looked.
    static bool loadedByAnotherProcess();

    static int32_t lastError();
    static void setLastError(int32_t code);

    Flavour flavour() const { return flavour_; }

    // Boards.
    void initialBoards();
    uint32_t boardCount() const { return uint32_t(boards_.size()); }
    Board& board(uint32_t no);
    void open(uint32_t no);
    void close(uint32_t no);

    // Parameters.
    uint32_t getParam(uint32_t board, uint32_t id);
    void setParam(uint32_t board, uint32_t id, uint32_t value);
    void syncSetParam(uint32_t group, uint32_t id, uint32_t value);
    void updateParams(uint32_t board, uint32_t selector);
    void syncUpdateParams(uint32_t group, uint32_t selector);

    // Groups.
    void syncClear();
    void syncSetMaster(uint32_t board, bool slaveMaster);
    void syncAddSlave(uint32_t board);
    void syncClose(uint32_t group);
    Group& group(uint32_t master);

    // Channels of one board (group = false) or of the group the board leads (group = true).
    std::vector<uint32_t> view(uint32_t board, bool group);
    uint32_t maxChannels(uint32_t board, bool group, ChannelKind kind);
    ChannelRef channel(uint32_t board, bool group, ChannelKind kind, uint32_t index);
    void addChannel(uint32_t board, bool group, ChannelKind kind, uint32_t index);
    void clearChannels(uint32_t board, bool group, ChannelKind kind);
    int32_t channelCount(uint32_t board, bool group, ChannelKind kind);
    int32_t channelNo(uint32_t board, bool group, ChannelKind kind, uint32_t k);

    // Checks what the boards of a board or group need to acquire, as a board does before it
    // arms: channels, rate within range, scan size and block count. A running acquisition of
    // those boards stops first.
    void configure(uint32_t board, bool group);
    void setBlockCount(uint32_t board, bool group, uint32_t blocks);
    // The rate a board would make for the one asked for, within its range.
    double possibleRate(uint32_t board, double wanted);

    // Acquisition of a board on its own (group = false) or of the group it leads.
    void start(uint32_t board, bool group);
    void stop(uint32_t board, bool group);
    // The running acquisition; 514 when there is none.
    Acquisition& acquisition(uint32_t board, bool group);
    // Waits, with the lock released, until `blocks` blocks are ready: at most the read timeout
    // (QlParam::ReadTimeout, ms) of the board, and no longer than the acquisition runs.
    Acquisition& awaitBlocks(uint32_t board, bool group, uint32_t blocks);
    // The acquisition a board takes part in, if any.
    Acquisition* acquisitionOf(uint32_t board);
    // Manual pacing: the acquisition the board leads writes `blocks` blocks now.
    void advance(uint32_t board, uint32_t blocks);
    // Manual pacing: the device clock (serial lines, CAN buses, flash) moves on.
    void advanceTime(int64_t microseconds);

    // The serial ports of a board, played up to the library's time; 775 when the board has
    // no such port.
    enum class PortKind { Rs485, Uart };
    SerialPort& serialPort(uint32_t board, PortKind kind);

    // The data store of the group `master` leads. Starting a recording takes three steps, so
    // that the queue's memory is made without the lock (touching it takes long enough for a
    // fast board's ring to fill meanwhile): planDataStore checks (514 when the group does not
    // acquire, 513 when it records or starts to already, 772 for a path the library cannot
    // take) and describes the file; the caller makes the recorder from the plan unlocked
    // (772 when the file cannot be created); attachDataStore then has the run record into
    // it, if the run is still the one planned for (514 otherwise), or abandonDataStore
    // gives the start up.
    struct StorePlan {
        uint64_t run = 0;
        StoreLayout layout;
        StoreDef def;
    };
    StorePlan planDataStore(uint32_t master, const char* path);
    void attachDataStore(uint32_t master, uint64_t run,
                         const std::shared_ptr<StoreRecorder>& store);
    void abandonDataStore(uint32_t master);
    // Takes the group's recording, running or ended since; 514 when there is none. The caller
    // completes it with finish(), without the lock.
    std::shared_ptr<StoreRecorder> takeDataStore(uint32_t master);

    // Registers, ports and EEPROM.
    RegisterFile& registers(uint32_t board) { return this->board(board).registers; }
    uint8_t* portBytes(uint32_t board, uint32_t port, uint32_t width);
    // A serial device by its key (SimI2c.h), with the width the device has.
    uint32_t readI2c(uint32_t board, uint32_t key, uint32_t address);
    void writeI2c(uint32_t board, uint32_t key, uint32_t address, uint32_t value);
    void reloadCalibration(uint32_t board);
    // Switches the analog inputs of the board, or of every board of the group it leads, to
    // a calibration mode's reference (kCalModeOff: back to the connectors).
    void setCalMode(uint32_t board, int32_t mode);
    void commitCalibration(uint32_t board);
    void persist(Board& board);

    void injectFault(const char* entry, uint32_t board);

    // The CAN buses of the board set, brought up to the present.
    CanNetwork& can();

private:
    explicit SimLibrary(Flavour flavour) : flavour_(flavour) {}
    std::optional<uint32_t> groupOf(uint32_t board) const;
    // The checks of view() without building the member list: 769 for a bad board, 259 for
    // a board that leads no group when group is set.
    void checkTarget(uint32_t board, bool group);
    // 515 unless a board of members has a registered channel.
    void requireChannels(const std::vector<uint32_t>& members);
    void checkAcquisitionParams(const Board& board) const;
    // Stops acquisitions under the lock; the callers' call() frees them after releasing it.
    void retire(std::map<uint32_t, std::unique_ptr<Acquisition>>::iterator run);
    void retireInvolving(uint32_t board, bool groupsOnly);
    void retireAll();

    struct ActiveFault {
        FaultDef def;
        uint32_t seen = 0;
        uint32_t failed = 0;
    };

    std::mutex mutex_;
    const Flavour flavour_;
    std::vector<std::unique_ptr<Board>> boards_;
    std::vector<Group> groups_;
    std::vector<ActiveFault> faults_;
    std::vector<OverflowDef> overflows_;
    Pacing pacing_;

    std::map<uint32_t, std::unique_ptr<Acquisition>> runs_; // by leading board
    std::vector<std::unique_ptr<Acquisition>> retired_;
    std::vector<std::unique_ptr<Board>> retiredBoards_;
    // Recordings by group master, until the stop entry takes them: one that ended with its
    // acquisition keeps the code it ended with for that entry.
    std::map<uint32_t, std::shared_ptr<StoreRecorder>> stores_;
    std::vector<std::shared_ptr<StoreRecorder>> retiredStores_;
    std::set<uint32_t> startingStores_; // groups whose recorder is being made
    StoreDef storeDef_;
    std::mutex fileMutex_; // taken after the library's lock, never before it
    std::unique_ptr<StoreFile> file_;
    ReaderWake blocksWritten_;
    std::unique_ptr<CanNetwork> can_;
    uint64_t runIds_ = 0;
};

// Argument checks shared by the entries.
template <class T> T& deref(T* p) {
    if (!p) throw SimFail{QlError::InvalidValue};
    return *p;
}

} // namespace sim

#define QL_EXPORT extern "C" __attribute__((visibility("default")))
