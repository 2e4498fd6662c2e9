/*
 * Implements the simulated board library: it loads a board set from configuration and keeps its
 * boards, groups, injected faults, running acquisitions and recordings. Each method here expects
 * the caller to hold mutex_ and reports failure by throwing SimFail with a QlError code.
 * Acquisitions, replaced boards and dropped recorders are never destroyed under the lock. retire()
 * and initialBoards() only move them to the retired_ lists, which the caller frees after
 * unlocking. Group-wide calls turn a board or group into its member list through view(). Group
 * channel indices run across the members in that order, master first.
 */
#include "simulator/core/SimLibrary.h"

#include "simulator/core/SimAdjust.h"
#include "simulator/core/SimDeviceClock.h"
#include "simulator/core/SimEvents.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace sim {
namespace {

// Kept in the static TLS block (a few bytes of glibc's reserve for loaded libraries): the
// thread sanitizer's handling of __tls_get_addr for a loaded library's dynamic TLS aborts
// depending on where the block lands, and the last error is read on every failed call.
thread_local int32_t tLastError [[gnu::tls_model("initial-exec")]] = 0;
// Set once by claimInstanceLock(). It stays false when the lock file cannot be opened or when
// flock fails for a reason other than EWOULDBLOCK.
std::atomic<bool> gLoadedElsewhere{false};

// One process at a time holds the lock of each library; the others know they are not first.
void claimInstanceLock(Flavour flavour) {
    static std::once_flag once;
    // Only the first initialBoards() of the process tries the lock, so loading a new set neither
    // rechecks nor drops it.
    std::call_once(once, [flavour] {
        std::error_code ec;
        // The error is ignored: if the folder is missing, open() fails and the flag stays false.
        std::filesystem::create_directories(stateFolder(), ec);
        const auto file = stateFolder() / (flavour == Flavour::Daq ? "daq.lock" : "dsa.lock");
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // LOCK_NB makes flock return at once when another process holds the lock, instead of
        // blocking the load.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            gLoadedElsewhere = errno == EWOULDBLOCK;
            ::close(fd);
        }
        // On success the descriptor stays open, holding the lock for the life of the process.
    });
}

// The only selector bits updateParams accepts. Any other bit, or no bit at all, fails with
// InvalidValue.
constexpr uint32_t kUpdateSelectors = QlUpdate::ClockOutputs | QlUpdate::ExtClock |
                                      QlUpdate::Counters | QlUpdate::AiChannelProps |
                                      QlUpdate::TriggerLevelDacs;
constexpr uint32_t kMaxScanSize = 1u << 20;
constexpr uint32_t kMinBlocks = 2;
constexpr uint32_t kMaxBlocks = 1024;
// 2^32.
constexpr double kMaxClockDivisor = 4294967296.0;

} // namespace

// Master first, then slaves in the order they were added. This order fixes how group channel
// numbers map to boards.
std::vector<uint32_t> Group::boards() const {
    std::vector<uint32_t> all{master};
    all.insert(all.end(), slaves.begin(), slaves.end());
    return all;
}

SimLibrary& SimLibrary::instance() {
    // Built on first use with the flavour this library reports.
    static SimLibrary library(libraryFlavour());
    return library;
}

SimLibrary::~SimLibrary() {
    // Declared before the locked block so the retired acquisitions are destroyed only after the
    // lock is released; stopping one may wait on a clock thread that wants the lock.
    std::vector<std::unique_ptr<Acquisition>> ended;
    {
        std::lock_guard lock(mutex_);
        retireAll();
        ended.swap(retired_);
    }
}

bool SimLibrary::loadedByAnotherProcess() {
    return gLoadedElsewhere;
}

int32_t SimLibrary::lastError() {
    // Per thread: each thread sees only the code of its own last failed call.
    return tLastError;
}
void SimLibrary::setLastError(int32_t code) {
    tLastError = code;
}

void SimLibrary::injectFault(const char* entry, uint32_t board) {
    if (!entry) return; // the later steps of an entry that was looked at already
    // Every fault matching the entry and board counts the call. It lets the first `skip` calls
    // pass, then fails until `count` failures, or forever when count is unset. Example: skip 2,
    // count 1 passes calls 1 and 2, fails call 3 and passes from call 4 on. The first fault that
    // fires ends the loop, so faults listed after it do not count that call.
    for (ActiveFault& f : faults_) {
        if (f.def.entry != entry || (f.def.board && *f.def.board != board)) continue;
        if (++f.seen <= f.def.skip) continue;
        if (f.def.count && f.failed >= *f.def.count) continue;
        ++f.failed;
        throw SimFail{f.def.code};
    }
}

void SimLibrary::initialBoards() {
    claimInstanceLock(flavour_);
    SimConfig config;
    bool loaded = true;
    try {
        config = loadSimConfig(flavour_);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        loaded = false;
    }
    // The previous set goes either way; a set that failed to load leaves no boards behind.
    // What their flashes hold is stored before the new set reads it.
    retireAll();
    // Flash contents are stored before the boards are moved away, so a board of the new set that
    // reads them finds what the old one wrote.
    for (const auto& b : boards_)
        b->keepFlash();
    // Boards move to retiredBoards_ rather than being destroyed, so value() frees them after the
    // lock and after the ended acquisitions.
    std::move(boards_.begin(), boards_.end(), std::back_inserter(retiredBoards_));
    for (auto& [master, store] : stores_)
        retiredStores_.push_back(std::move(store));
    stores_.clear();
    boards_.clear();
    can_.reset();
    groups_.clear();
    faults_.clear();
    // This comes after the clearing, so a failed load leaves zero boards, no faults and no CAN
    // network.
    if (!loaded) throw SimFail{QlError::BoardNotFound};
    overflows_ = config.overflows;
    pacing_ = config.pacing;
    deviceClock().restart(pacing_);
    storeDef_ = config.store;
    for (const BoardDef& def : config.boards) {
        boards_.push_back(std::make_unique<Board>(flavour_, def));
        // Each board's flash is configured by its index in the configured list.
        boards_.back()->flash.configure(config.flashOf(uint32_t(boards_.size() - 1)));
    }
    for (const FaultDef& def : config.faults)
        faults_.push_back(ActiveFault{def});
    std::vector<Board*> members;
    for (const auto& b : boards_)
        members.push_back(b.get());
    // The network asks through this callback for the clocked scan count of the acquisition a board
    // takes part in. It gets nullopt when that board is idle.
    can_ = std::make_unique<CanNetwork>(config, members, [this](uint32_t no) {
        const Acquisition* run = acquisitionOf(no);
        return run ? std::optional<int64_t>(run->scans(Position::Clocked)) : std::nullopt;
    });
    // Runs after the new set is in place, with the faults just loaded. A fault on QlInitialBoards
    // therefore fails the entry but leaves the new set loaded.
    injectFault("QlInitialBoards", 0);
}

SerialPort& SimLibrary::serialPort(uint32_t no, PortKind kind) {
    const std::unique_ptr<SerialPort>& port =
        kind == PortKind::Rs485 ? board(no).rs485 : board(no).uart;
    if (!port) throw SimFail{QlError::NotSupported};
    // Ports are brought up to the device clock only when fetched, so the caller sees everything up
    // to now.
    port->advanceTo(deviceClock().now());
    return *port;
}

void SimLibrary::advanceTime(int64_t microseconds) {
    deviceClock().advance(microseconds);
    // The buses deliver what fell in that time now, as they would have on their own.
    if (can_) can_->catchUp();
}

CanNetwork& SimLibrary::can() {
    // Null before the first load or after a failed one.
    if (!can_) throw SimFail{QlError::InvalidBoardNo};
    can_->catchUp();
    return *can_;
}

Board& SimLibrary::board(uint32_t no) {
    if (no >= boards_.size()) throw SimFail{QlError::InvalidBoardNo};
    return *boards_[no];
}

void SimLibrary::open(uint32_t no) {
    board(no).open = true;
}
void SimLibrary::close(uint32_t no) {
    board(no).open = false;
    // groupsOnly is false: both single-board and group acquisitions involving the board stop.
    retireInvolving(no, false);
}

uint32_t SimLibrary::getParam(uint32_t no, uint32_t id) {
    // Answered before the board lookup, so even an invalid board number returns the calling
    // thread's last error.
    if (id == QlParam::LastError) return uint32_t(tLastError);
    Board& b = board(no);
    // Counts the boards of the board's group, master included, or 0 when it is ungrouped. This
    // applies only when the board's parameters know the id; otherwise the stored value is
    // returned.
    if (id == QlParam::GroupStatus && b.params.known(id)) {
        const auto g = groupOf(no);
        return g ? uint32_t(groups_[*g].boards().size()) : 0;
    }
    // The CAN controllers' own registers.
    for (uint32_t bus = 0; bus < kCanBuses; ++bus) {
        // Only buses the board has (def.can of them) are read from the network. A higher bus falls
        // through to the stored parameter.
        if (id == QlParam::CanStatus(bus) && b.def.can > bus) return can().status(no, bus);
        if (id == QlParam::CanErrorCount(bus) && b.def.can > bus) return can().errorCount(no, bus);
    }
    return b.params.get(id);
}

void SimLibrary::setParam(uint32_t no, uint32_t id, uint32_t value) {
    Board& b = board(no);
    b.params.set(id, value);
    b.keepSettings();
    // Kept as a pending counter index; updateParams with the Counters selector applies it.
    if (id == QlParam::ResetCounter) b.counterReset = value;
}

void SimLibrary::syncSetParam(uint32_t master, uint32_t id, uint32_t value) {
    // A counter reset names the group's counter: only its board takes the request.
    if (id == QlParam::ResetCounter && board(master).params.known(id)) {
        const ChannelRef ref = channel(master, true, ChannelKind::CTR, value);
        setParam(ref.boardNo, id, ref.local);
        return;
    }
    // All boards take the value or none does.
    const std::vector<uint32_t> members = group(master).boards();
    // Copies are changed first, so a set() that throws for any member leaves every board as it
    // was.
    std::vector<ParamStore> updated;
    for (uint32_t no : members) {
        updated.push_back(board(no).params);
        updated.back().set(id, value);
    }
    for (size_t i = 0; i < members.size(); ++i) {
        board(members[i]).params = updated[i];
        board(members[i]).keepSettings();
    }
}

void SimLibrary::updateParams(uint32_t no, uint32_t selector) {
    Board& b = board(no);
    if (selector == 0 || (selector & ~kUpdateSelectors)) throw SimFail{QlError::InvalidValue};
    // An out-of-range pending index resets nothing, but the pending request is dropped either way.
    if ((selector & QlUpdate::Counters) && b.counterReset) {
        if (*b.counterReset < b.ctr.size()) b.ctr[*b.counterReset].requestReset();
        b.counterReset.reset();
    }
    // Loads the amplifier boards' shift-register chain: the ICP current follows the settings.
    if (selector & QlUpdate::AiChannelProps)
        for (AiChannel& c : b.ai)
            c.icpCurrent = c.currentOnOff == 0;
    // Loads the threshold DACs and AC/DC switches of the comparator pins from the record.
    if (selector & QlUpdate::TriggerLevelDacs) b.loadedAdjustment = b.adjustment;
}

void SimLibrary::syncUpdateParams(uint32_t master, uint32_t selector) {
    for (uint32_t no : group(master).boards())
        updateParams(no, selector);
}

std::optional<uint32_t> SimLibrary::groupOf(uint32_t no) const {
    for (size_t i = 0; i < groups_.size(); ++i) {
        const Group& g = groups_[i];
        if (g.master == no || std::find(g.slaves.begin(), g.slaves.end(), no) != g.slaves.end())
            return uint32_t(i);
    }
    return std::nullopt;
}

void SimLibrary::syncClear() {
    for (auto it = runs_.begin(); it != runs_.end();) {
        // The iterator moves on before retire() erases the entry it pointed to.
        auto here = it++;
        if (here->second->group()) retire(here);
    }
    // Single-board acquisitions keep running; only group runs and the groups themselves go.
    groups_.clear();
}

void SimLibrary::syncSetMaster(uint32_t no, bool slaveMaster) {
    // Called only to check the number; an invalid board throws InvalidBoardNo.
    board(no);
    retireInvolving(no, true);
    // A board leads or serves one group at a time: taking it out of another group first.
    if (const auto g = groupOf(no)) {
        Group& old = groups_[*g];
        // If the board mastered another group, that group is dissolved and its slaves become
        // ungrouped.
        if (old.master == no)
            groups_.erase(groups_.begin() + *g);
        else
            std::erase(old.slaves, no);
    }
    // Appended last. syncAddSlave always adds to the last group, so slaves join the most recently
    // set master.
    groups_.push_back(Group{no, slaveMaster, {}});
}

void SimLibrary::syncAddSlave(uint32_t no) {
    board(no);
    if (groups_.empty()) throw SimFail{QlError::MasterNotExists};
    // A board already in a group is refused, including the master of the last group itself.
    if (groupOf(no)) throw SimFail{QlError::InvalidValue};
    if (acquisitionOf(no) || acquisitionOf(groups_.back().master))
        throw SimFail{QlError::AlreadyStarted};
    groups_.back().slaves.push_back(no);
}

void SimLibrary::syncClose(uint32_t master) {
    const auto it = std::find_if(groups_.begin(), groups_.end(),
                                 [master](const Group& g) { return g.master == master; });
    if (it == groups_.end()) throw SimFail{QlError::MasterNotExists};
    retireInvolving(master, true);
    groups_.erase(it);
}

Group& SimLibrary::group(uint32_t master) {
    // Checked first, so an invalid number fails with InvalidBoardNo rather than MasterNotExists.
    board(master);
    for (Group& g : groups_)
        if (g.master == master) return g;
    throw SimFail{QlError::MasterNotExists};
}

void SimLibrary::checkTarget(uint32_t no, bool isGroup) {
    if (isGroup)
        group(no);
    else
        board(no);
}

std::vector<uint32_t> SimLibrary::view(uint32_t no, bool isGroup) {
    if (isGroup) return group(no).boards();
    board(no);
    return {no};
}

uint32_t SimLibrary::maxChannels(uint32_t no, bool isGroup, ChannelKind kind) {
    uint32_t total = 0;
    for (uint32_t member : view(no, isGroup))
        total += board(member).channelCount(kind);
    return total;
}

ChannelRef SimLibrary::channel(uint32_t no, bool isGroup, ChannelKind kind, uint32_t index) {
    // Example: for a master with 8 AI channels and a slave with 8, index 10 is the slave's local
    // channel 2. An index at or beyond the total fails with InvalidChannelNo.
    for (uint32_t member : view(no, isGroup)) {
        Board& b = board(member);
        if (index < b.channelCount(kind)) return ChannelRef{b, member, index};
        index -= b.channelCount(kind);
    }
    throw SimFail{QlError::InvalidChannelNo};
}

void SimLibrary::addChannel(uint32_t no, bool isGroup, ChannelKind kind, uint32_t index) {
    const ChannelRef ref = channel(no, isGroup, kind, index);
    auto& list = ref.board.registeredOf(kind);
    // A channel registered twice is kept once, in the order of its first registration.
    if (std::find(list.begin(), list.end(), ref.local) == list.end()) list.push_back(ref.local);
}

void SimLibrary::clearChannels(uint32_t no, bool isGroup, ChannelKind kind) {
    for (uint32_t member : view(no, isGroup))
        board(member).registeredOf(kind).clear();
}

int32_t SimLibrary::channelCount(uint32_t no, bool isGroup, ChannelKind kind) {
    size_t total = 0;
    for (uint32_t member : view(no, isGroup))
        total += board(member).registeredOf(kind).size();
    return int32_t(total);
}

// Returns the k-th registered channel across the members as a group-wide index. Example: master
// with 8 channels and registered {3}, slave with registered {1, 5}; k = 2 gives 8 + 5 = 13.
// Returns -1 when k is past all lists.
int32_t SimLibrary::channelNo(uint32_t no, bool isGroup, ChannelKind kind, uint32_t k) {
    uint32_t offset = 0;
    for (uint32_t member : view(no, isGroup)) {
        Board& b = board(member);
        const auto& list = b.registeredOf(kind);
        if (k < list.size()) return int32_t(offset + list[k]);
        k -= uint32_t(list.size());
        offset += b.channelCount(kind);
    }
    return -1;
}

void SimLibrary::requireChannels(const std::vector<uint32_t>& members) {
    size_t channels = 0;
    for (uint32_t member : members)
        for (const auto& list : board(member).registered)
            channels += list.size();
    if (channels == 0) throw SimFail{QlError::NoChannels};
}

void SimLibrary::checkAcquisitionParams(const Board& b) const {
    const double rate = b.params.rate();
    if (rate < b.def.minRate || rate > b.def.maxRate) throw SimFail{QlError::InvalidValue};
    // Keeps the counters' pulse arithmetic within 64 bits.
    if (b.params.clockDivisor() > kMaxClockDivisor) throw SimFail{QlError::InvalidValue};
    const uint32_t scans = b.params.raw(QlParam::ScanSize);
    if (scans == 0 || scans > kMaxScanSize) throw SimFail{QlError::InvalidValue};
    const uint32_t blocks = b.params.raw(QlParam::DmaBlockCount);
    if (blocks < kMinBlocks || blocks > kMaxBlocks) throw SimFail{QlError::InvalidBlockCount};
}

// Configuring a running board stops its acquisition first, freeing its buffers.
void SimLibrary::configure(uint32_t no, bool isGroup) {
    const std::vector<uint32_t> members = view(no, isGroup);
    // Running acquisitions stop before any check. A configure that then fails has still stopped
    // them.
    for (uint32_t member : members)
        retireInvolving(member, false);
    requireChannels(members);
    for (uint32_t member : members)
        checkAcquisitionParams(board(member));
    // Boards are marked only when every member passed. A failed configure does not clear an
    // earlier mark.
    for (uint32_t member : members)
        board(member).configured = true;
}

void SimLibrary::start(uint32_t no, bool isGroup) {
    const std::vector<uint32_t> members = view(no, isGroup);
    // Fails if any member is acquiring, alone or in another group.
    for (uint32_t member : members)
        if (acquisitionOf(member)) throw SimFail{QlError::AlreadyStarted};
    requireChannels(members);
    for (uint32_t member : members)
        if (!board(member).configured) throw SimFail{QlError::CannotStart};

    // Every board runs on the leader's clock, scan size and ring size.
    const Board& lead = board(no);
    // Only the leader's parameters are range-checked. The other members only have to follow its
    // clock divisor.
    checkAcquisitionParams(lead);
    for (uint32_t member : members)
        if (member != no && !board(member).params.followsClock(lead.params.clockDivisor()))
            throw SimFail{QlError::CannotStart};
    AcquisitionSetup setup;
    setup.leader = no;
    setup.group = isGroup;
    setup.clock =
        SampleClock{uint64_t(lead.params.timebase()), uint64_t(lead.params.clockDivisor())};
    setup.shape =
        RingShape{lead.params.raw(QlParam::ScanSize), lead.params.raw(QlParam::DmaBlockCount)};
    setup.skip = lead.params.raw(QlParam::AiSkipBlockCount);
    setup.pacing = pacing_;
    for (const OverflowDef& o : overflows_)
        if (!setup.overflow && (!o.board || *o.board == no)) setup.overflow = o;
    for (uint32_t member : members) {
        Board& b = board(member);
        setup.members.emplace_back(member, &b);
        // One signal per block, also where several boards were handed the same event.
        const int handle = int(b.params.raw(QlParam::EventHandle));
        const bool known = std::count(setup.events.begin(), setup.events.end(), handle) != 0;
        // Handles are deduplicated, and only those isEventHandle accepts are signalled.
        if (!known && isEventHandle(uint32_t(handle))) setup.events.push_back(handle);
    }
    // Ids only grow. awaitBlocks and attachDataStore compare them to tell a restarted run from the
    // one they started with.
    auto run = std::make_unique<Acquisition>(++runIds_, std::move(setup), mutex_, blocksWritten_);
    const auto it = runs_.emplace(no, std::move(run)).first;
    try {
        it->second->startClock();
    } catch (const std::system_error&) {
        // If starting the clock throws std::system_error, the run is retired again and the entry
        // fails with CannotStart.
        retire(it);
        throw SimFail{QlError::CannotStart};
    }
}

void SimLibrary::stop(uint32_t no, bool isGroup) {
    acquisition(no, isGroup);
    retire(runs_.find(no));
}

Acquisition& SimLibrary::acquisition(uint32_t no, bool isGroup) {
    checkTarget(no, isGroup);
    const auto it = runs_.find(no);
    // The mode must match how the run was started: a group run is not found through the
    // single-board calls, nor the reverse.
    if (it == runs_.end() || it->second->group() != isGroup) throw SimFail{QlError::NotStarted};
    return *it->second;
}

Acquisition& SimLibrary::awaitBlocks(uint32_t no, bool isGroup, uint32_t blocks) {
    Acquisition* run = &acquisition(no, isGroup);
    // Valid counts are 1 up to the run's block count. The deadline uses the calling board's
    // ReadTimeout in milliseconds.
    if (blocks == 0 || blocks > run->blockCount()) throw SimFail{QlError::InvalidBlockCount};
    const uint64_t id = run->id;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(board(no).params.raw(QlParam::ReadTimeout));
    for (;;) {
        std::unique_lock wake(blocksWritten_.mutex);
        // Checked under the waiters' mutex, so a block written between this test and the wait
        // still wakes this thread.
        if (run->ready() >= blocks) return *run;
        run->check();
        // The library's lock is free while this thread sleeps; the clock does not need it.
        mutex_.unlock();
        const bool timedOut =
            blocksWritten_.written.wait_until(wake, deadline) == std::cv_status::timeout;
        // The waiters' mutex is dropped before mutex_ is taken again. This keeps the lock order
        // mutex_ then waiters' mutex, which retire() also follows when it notifies.
        wake.unlock();
        mutex_.lock();
        // Stopped, or stopped and started again, while this thread waited.
        const auto it = runs_.find(no);
        if (it == runs_.end() || it->second->id != id) throw SimFail{QlError::NotStarted};
        // The old pointer cannot be reused: another thread may have retired the run and freed it
        // once its lock was released.
        run = it->second.get();
        // A timeout fails only if the blocks are still short. Blocks that arrived at the deadline
        // are returned on the next pass.
        if (timedOut && run->ready() < blocks) {
            run->check();
            throw SimFail{QlError::Timeout};
        }
    }
}

Acquisition* SimLibrary::acquisitionOf(uint32_t no) {
    // Finds the run whether the board leads it or is a member.
    for (auto& [leader, run] : runs_)
        if (run->involves(no)) return run.get();
    return nullptr;
}

void SimLibrary::advance(uint32_t no, uint32_t blocks) {
    board(no);
    const auto it = runs_.find(no);
    // Only the leader's number finds the run.
    if (it == runs_.end()) throw SimFail{QlError::NotStarted};
    if (!it->second->manual()) throw SimFail{QlError::NotSupported};
    it->second->produce(blocks);
}

SimLibrary::StorePlan SimLibrary::planDataStore(uint32_t no, const char* path) {
    constexpr size_t kPathBuffer = 1024; // with its terminating zero
    if (!path) throw SimFail{QlError::InvalidValue};
    // The length is bounded, so at most 1024 bytes are read. A path of 1024 or more characters
    // fits no terminated buffer and is rejected.
    const size_t length = strnlen(path, kPathBuffer);
    if (length == 0 || length == kPathBuffer) throw SimFail{QlError::InvalidValue};
    Acquisition& run = acquisition(no, true);
    run.check();
    // startingStores_ marks a start in progress until attachDataStore or abandonDataStore clears
    // it.
    if (run.recording() || startingStores_.count(no)) throw SimFail{QlError::AlreadyStarted};
    {
        // Recording over the file being played back would cut it under its reader.
        const std::lock_guard lock(fileMutex_);
        if (file_ && file_->sameFile(path)) throw SimFail{QlError::InvalidValue};
    }
    const AcquisitionSetup& setup = run.setup();
    startingStores_.insert(no);
    return StorePlan{run.id,
                     describeStore(flavour_, setup.members, run.storeParts(), setup.shape.scanSize,
                                   float(board(no).params.rate())),
                     storeDef_};
}

void SimLibrary::attachDataStore(uint32_t no, uint64_t runId,
                                 const std::shared_ptr<StoreRecorder>& store) {
    // The mark is cleared first, so it goes even when the attach fails.
    startingStores_.erase(no);
    const auto it = runs_.find(no);
    // Stopped, or stopped and started again, while the recorder was made.
    if (it == runs_.end() || it->second->id != runId) throw SimFail{QlError::NotStarted};
    it->second->check();
    it->second->attachStore(store);
    // A recording this master left behind is released after the lock, not here.
    if (auto& previous = stores_[no]) retiredStores_.push_back(std::move(previous));
    stores_[no] = store;
}

void SimLibrary::abandonDataStore(uint32_t no) {
    startingStores_.erase(no);
}

std::shared_ptr<StoreRecorder> SimLibrary::takeDataStore(uint32_t no) {
    board(no);
    const auto it = stores_.find(no);
    if (it == stores_.end()) throw SimFail{QlError::NotStarted};
    auto store = std::move(it->second);
    stores_.erase(it);
    // A recording can be taken after its run has ended; a run still going stops writing to it.
    if (const auto run = runs_.find(no); run != runs_.end()) run->second->detachStore();
    return store;
}

void SimLibrary::retire(std::map<uint32_t, std::unique_ptr<Acquisition>>::iterator run) {
    run->second->stop();
    retired_.push_back(std::move(run->second));
    runs_.erase(run);
    // Wakes awaitBlocks waiters, which then find the run gone and fail with NotStarted.
    blocksWritten_.notify();
}

void SimLibrary::retireAll() {
    while (!runs_.empty())
        retire(runs_.begin());
}

void SimLibrary::retireInvolving(uint32_t no, bool groupsOnly) {
    for (auto it = runs_.begin(); it != runs_.end();) {
        auto here = it++;
        if (here->second->involves(no) && (!groupsOnly || here->second->group())) retire(here);
    }
}

void SimLibrary::setBlockCount(uint32_t no, bool isGroup, uint32_t blocks) {
    // Same range as checkAcquisitionParams, applied to every member.
    if (blocks < kMinBlocks || blocks > kMaxBlocks) throw SimFail{QlError::InvalidBlockCount};
    for (uint32_t member : view(no, isGroup))
        board(member).params.set(QlParam::DmaBlockCount, blocks);
}

double SimLibrary::possibleRate(uint32_t no, double wanted) {
    const Board& b = board(no);
    // Written negated so that NaN fails as well as zero and negative values.
    if (!(wanted > 0)) throw SimFail{QlError::InvalidValue};
    const double clamped = std::clamp(wanted, double(b.def.minRate), double(b.def.maxRate));
    return b.params.rateFor(clamped);
}

uint8_t* SimLibrary::portBytes(uint32_t no, uint32_t port, uint32_t width) {
    Board& b = board(no);
    // Example: with 16 port bytes and width 4, ports 0 to 12 are accepted.
    if (port > b.ports.size() - width) throw SimFail{QlError::InvalidValue};
    return b.ports.data() + port;
}

namespace {

const I2cDevice& fittedDevice(Flavour flavour, const Board& b, uint32_t key, uint32_t address) {
    const I2cDevice* d = findI2cDevice(flavour, key);
    // A device is fitted when it is Always fitted, or when PxiOnly matches the PxiVariant bit of
    // the board's configuration latch. NotPxi is fitted only when that bit is clear. An unknown
    // key fails like an unfitted device.
    const bool fitted = d && (d->fitted == Fitted::Always ||
                              (d->fitted == Fitted::PxiOnly) ==
                                  bool(b.registers.latch(BoardConfig::Bar, BoardConfig::Address) &
                                       BoardConfig::PxiVariant));
    // Nothing acknowledges the transfer.
    if (!fitted) throw SimFail{QlError::Timeout};
    if (address >= d->addresses) throw SimFail{QlError::InvalidValue};
    return *d;
}

uint32_t widthMask(const I2cDevice& d) {
    // The 32-bit case is separate because shifting by 32 is undefined. A width of 16 gives 0xFFFF.
    return d.bits == 32 ? 0xFFFFFFFF : (1u << d.bits) - 1;
}

} // namespace

uint32_t SimLibrary::readI2c(uint32_t no, uint32_t key, uint32_t address) {
    Board& b = board(no);
    const I2cDevice& d = fittedDevice(flavour_, b, key, address);
    if (d.reading) return d.reading(b);
    if (d.persisted) {
        const auto dev = b.eeprom.find(key);
        // Unwritten EEPROM words read 0xFFFF; unwritten registers read 0.
        if (dev == b.eeprom.end()) return 0xFFFF; // erased
        const auto word = dev->second.find(address);
        return word == dev->second.end() ? 0xFFFF : word->second;
    }
    const auto dev = b.i2cRegisters.find(key);
    if (dev == b.i2cRegisters.end()) return 0;
    const auto reg = dev->second.find(address);
    return reg == dev->second.end() ? 0 : reg->second;
}

void SimLibrary::writeI2c(uint32_t no, uint32_t key, uint32_t address, uint32_t value) {
    Board& b = board(no);
    const I2cDevice& d = fittedDevice(flavour_, b, key, address);
    if (d.readOnly) throw SimFail{QlError::InvalidValue};
    if (!d.persisted) {
        // Masked to the device's width: 0x1234 written to an 8-bit device keeps 0x34.
        b.i2cRegisters[key][address] = value & widthMask(d);
        return;
    }
    // The whole EEPROM map is copied so that a failed save restores it and rethrows
    // CannotUpdateCalInfo. Words are stored as 16 bits.
    const auto previous = b.eeprom;
    b.eeprom[key][address] = uint16_t(value);
    try {
        persist(b);
    } catch (const SimFail&) {
        b.eeprom = previous;
        throw;
    }
}

void SimLibrary::reloadCalibration(uint32_t no) {
    Board& b = board(no);
    // The working caches go back to the stored calibration. commitCalibration copies the other way
    // and saves.
    b.calDacCache = b.calDac;
    b.calAdjCache = b.calAdj;
    b.calDacDsaCache = b.calDacDsa;
}

void SimLibrary::setCalMode(uint32_t no, int32_t mode) {
    // Only the dynamic-signal boards keep calibration per mode.
    if (flavour_ == Flavour::Daq) throw SimFail{QlError::NotSupported};
    const auto g = groupOf(no);
    const std::vector<uint32_t> members =
        g && groups_[*g].master == no ? groups_[*g].boards() : std::vector<uint32_t>{no};
    for (uint32_t m : members) {
        const Board& b = board(m);
        // Valid modes are kCalModeOff or 0 up to calModeCount(b) - 1. Every member is checked
        // before any changes, so the switch is all or none.
        if (mode < kCalModeOff || (mode != kCalModeOff && uint32_t(mode) >= calModeCount(b)))
            throw SimFail{QlError::InvalidValue};
        // The streams take the inputs when they start.
        if (acquisitionOf(m)) throw SimFail{QlError::AlreadyStarted};
    }
    for (uint32_t m : members)
        board(m).calMode = mode;
}

void SimLibrary::commitCalibration(uint32_t no) {
    Board& b = board(no);
    b.calDac = b.calDacCache;
    b.calAdj = b.calAdjCache;
    b.calDacDsa = b.calDacDsaCache;
    persist(b);
}

void SimLibrary::persist(Board& b) {
    if (!b.saveState()) throw SimFail{QlError::CannotUpdateCalInfo};
}

} // namespace sim
