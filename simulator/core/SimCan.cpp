/*
 * Simulates the CAN side of the boards: a register-level controller per bus, cables joining buses,
 * and per-board receive FIFOs the host reads. CanController holds one register bank and handles
 * mode changes, bit timing, transmit buffer priorities and error counters. CanNetwork builds buses
 * and cables from the board definitions and the config. advanceTo plays the network forward in
 * device-clock microseconds: on each cable it picks the arbitration winner, finishes the attempt
 * once its end time passes, and delivers frames into board FIFOs. Polls, spaced by the
 * polling-time parameter, move those frames into host queues. Host calls and the bridge register
 * handler drive it, and the bridge catches up to the device clock before each access.
 */
#include "simulator/core/SimCan.h"

#include "simulator/core/SimBoard.h"
#include "simulator/core/SimDeviceClock.h"
#include "simulator/core/SimLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {
namespace {

using namespace CanReg;

// The bit rate is oscillator / (2 * prescaler * quanta), with 8 to 25 quanta per bit and
// prescalers 1 to 64; two rates count as equal within 1 % of the first.
constexpr double kOscillatorHz = 16e6;
constexpr uint32_t kMinQuanta = 8, kMaxQuanta = 25, kMaxPrescaler = 64;
constexpr double kRateTolerance = 0.01;
constexpr uint8_t kTxpMask = 0x03;
constexpr uint8_t kRxAny = 0x60; // RXM = 11: every frame, filters off
// An error counter at or above 128 makes a controller error-passive, and one at or above 96 sets
// the warning flags.
constexpr int kPassive = 128;
constexpr int kWarning = 96;
constexpr uint32_t kErrorFrameBits = 14; // error flag and delimiter
constexpr uint32_t kSuspendBits = 8;     // an error-passive sender waits this long more
// Times are in microseconds: one SPI byte through the bridge takes one, and a reset takes ten.
constexpr CanTime kBridgeByteMicros = 1; // one SPI byte
constexpr CanTime kResetMicros = 10;

// Transmit buffers lie 0x10 register addresses apart from TxB0Ctrl, so buffer 2 starts at TxB0Ctrl
// + 0x20.
uint8_t txBase(uint32_t buffer) {
    return uint8_t(TxB0Ctrl + 0x10 * buffer);
}

// A bus address of the controller: CANSTAT and CANCTRL appear at the end of every row.
uint8_t canonical(uint8_t address) {
    // Only seven address bits exist; a low nibble equal to CanStat's or CanCtrl's maps to that one
    // register, whatever row it was addressed in.
    address &= 0x7F;
    if ((address & 0x0F) == CanStat) return CanStat;
    if ((address & 0x0F) == CanCtrl) return CanCtrl;
    return address;
}

// Identifier, length and data as the buffer registers from `at` (SIDH) on hold them.
void storeFrame(uint8_t* at, const CanFrame& f) {
    // Extended identifiers split into an 11-bit base and an 18-bit extension; the extension's top
    // two bits go into the low bits of SIDL next to the 0x08 extended flag. E.g. standard id 0x123
    // gives SIDH 0x24 and SIDL 0x60.
    const uint32_t sid = f.extended ? f.id >> 18 : f.id;
    const uint32_t eid = f.extended ? f.id & 0x3FFFF : 0;
    at[0] = uint8_t(sid >> 3);
    at[1] = uint8_t((sid & 7) << 5 | (f.extended ? 0x08 : 0) | (eid >> 16 & 3));
    at[2] = uint8_t(eid >> 8);
    at[3] = uint8_t(eid);
    // The length byte carries the remote bit 0x40 with the length below it; all eight data bytes
    // are copied whatever the length.
    at[4] = uint8_t((f.remote ? 0x40 : 0) | f.length);
    std::memcpy(at + 5, f.data.data(), 8);
}

CanFrame loadFrame(const uint8_t* at) {
    CanFrame f;
    // The inverse of storeFrame. The length is capped at 8, so a register holding 9 to 15 never
    // reads past the data array.
    const uint32_t sid = uint32_t(at[0]) << 3 | at[1] >> 5;
    f.extended = (at[1] & 0x08) != 0;
    const uint32_t eid = uint32_t(at[1] & 3) << 16 | uint32_t(at[2]) << 8 | at[3];
    f.id = f.extended ? sid << 18 | eid : sid;
    f.remote = (at[4] & 0x40) != 0;
    f.length = uint8_t(std::min(at[4] & 0x0F, 8));
    std::memcpy(f.data.data(), at + 5, 8);
    return f;
}

// Lower wins arbitration: the bits on the wire in order, identifier first; a standard frame
// beats an extended one of the same base identifier, a data frame a remote one.
uint32_t arbitrationKey(const CanFrame& f) {
    // A standard frame puts its id at bits 21 and up and RTR at bit 20. An extended frame puts two
    // ones at bits 19 and 20, then the 18-bit extension, then RTR at bit 0. E.g. standard 0x100
    // gives 0x20000000, and an extended frame with base 0x100 gives at least 0x20180000, so the
    // standard frame wins.
    const uint32_t sid = f.extended ? f.id >> 18 : f.id;
    if (!f.extended) return sid << 21 | uint32_t(f.remote) << 20;
    return sid << 21 | 3u << 19 | (f.id & 0x3FFFF) << 1 | uint32_t(f.remote);
}

bool ratesMatch(double a, double b) {
    // A zero rate on either side never matches, so an unconfigured controller cannot decode. E.g.
    // 500000 and 504000 differ by 4000, within 5000, so they match.
    return a > 0 && b > 0 && std::abs(a - b) <= a * kRateTolerance;
}

CanTime bitsToMicros(uint64_t bits, double rate) {
    // Rounds up, so a frame never ends earlier than its bits take; e.g. 111 bits at 125000 bit/s
    // take 888 µs.
    return CanTime(std::ceil(double(bits) * 1e6 / rate));
}

} // namespace

uint32_t canFrameBits(const CanFrame& frame) {
    // Counts the frame bits with no stuffing: 47 overhead bits for a standard frame, 67 for an
    // extended one, plus eight per data byte unless the frame is remote. An 8-byte standard frame
    // is 47 + 64 = 111 bits.
    const uint32_t data = frame.remote ? 0 : 8u * frame.length;
    return (frame.extended ? 67u : 47u) + data;
}

// ---- the controller ----

CanController::CanController() {
    reset();
}

// Reset clears every register and leaves the controller in configuration mode; CanCtrl also gets
// 0x07 in its low bits.
void CanController::reset() {
    regs_.fill(0);
    regs_[CanStat] = ModeConfig << 5;
    regs_[CanCtrl] = ModeConfig << 5 | 0x07;
}

uint8_t CanController::read(uint8_t address) const {
    return regs_[canonical(address)];
}

void CanController::write(uint8_t address, uint8_t value) {
    address = canonical(address);
    // The host cannot write CanStat or either error counter; writes to them are dropped.
    if (address == CanStat || address == Tec || address == Rec) return;
    if (address == CanCtrl) {
        // The abort bit is never stored. Writing it marks every pending transmit buffer aborted
        // (TxReq cleared, Abtf set), and then the requested mode is applied.
        regs_[CanCtrl] = value & ~Abat;
        if (value & Abat)
            for (uint32_t n = 0; n < kCanTxBuffers; ++n)
                if (regs_[txBase(n)] & TxReq) regs_[txBase(n)] = (regs_[txBase(n)] & ~TxReq) | Abtf;
        setMode(value >> 5);
        return;
    }
    // The bit-timing registers change only in configuration mode; the range test needs Cnf3 to lie
    // at the lowest address of the three.
    if (address >= Cnf3 && address <= Cnf1) {
        if (mode() == ModeConfig) regs_[address] = value;
        return;
    }
    if (address == Eflg) {
        // Only the overflow flags are the host's to clear.
        regs_[Eflg] &= uint8_t(value | ~(Rx0Ovr | Rx1Ovr));
        return;
    }
    // A control write keeps the controller's own status bits and clears abort and error when a new
    // request is made. Withdrawing a pending request marks the buffer aborted. Identifier and data
    // bytes change only while the buffer is not pending.
    if (address >= TxB0Ctrl && address < RxB0Ctrl) {
        const uint32_t n = (address - TxB0Ctrl) / 0x10;
        const uint8_t base = txBase(n);
        const uint8_t offset = address - base;
        if (offset == 0) {
            const bool wasPending = regs_[base] & TxReq;
            uint8_t kept = regs_[base] & (Abtf | 0x20 | TxErr);
            if (value & TxReq) kept &= ~(Abtf | TxErr);
            if (wasPending && !(value & TxReq)) kept |= Abtf;
            regs_[base] = kept | (value & (TxReq | kTxpMask));
        } else if (offset <= 13 && !(regs_[base] & TxReq)) {
            regs_[address] = value;
        }
        return;
    }
    if (address == RxB0Ctrl || address == RxB1Ctrl) {
        // Only the bits in 0x64 of a receive control register are the host's; the rest keep the
        // controller's values.
        regs_[address] = (regs_[address] & ~0x64) | (value & 0x64);
        return;
    }
    // The receive buffers are the controller's.
    if ((address > RxB0Ctrl && address <= RxB0Ctrl + 13) ||
        (address > RxB1Ctrl && address <= RxB1Ctrl + 13))
        return;
    regs_[address] = value;
}

void CanController::bitModify(uint8_t address, uint8_t mask, uint8_t value) {
    // Goes through write(), so the same write rules apply; e.g. mask 0x0F and value 0x05 on 0xA3
    // give 0xA5.
    write(address, uint8_t((read(address) & ~mask) | (value & mask)));
}

void CanController::setMode(uint8_t requested) {
    // Mode numbers above ModeConfig are ignored. The mode lives in the top three bits of both
    // CanStat and CanCtrl, which are kept in step.
    if (requested > ModeConfig) return;
    // Entering configuration aborts what waits to be sent.
    if (requested == ModeConfig && mode() != ModeConfig)
        for (uint32_t n = 0; n < kCanTxBuffers; ++n)
            if (regs_[txBase(n)] & TxReq) regs_[txBase(n)] = (regs_[txBase(n)] & ~TxReq) | Abtf;
    regs_[CanStat] = uint8_t((regs_[CanStat] & 0x1F) | requested << 5);
    regs_[CanCtrl] = uint8_t((regs_[CanCtrl] & 0x1F) | requested << 5);
}

double CanController::bitRate() const {
    // All three registers at zero means no timing was set and gives 0, which start refuses for an
    // enabled bus. E.g. CNF1 1 and every segment field 7 give prescaler 2 and 1 + 8 + 8 + 8 = 25
    // quanta: 16 MHz / 100 = 160 kbit/s.
    const uint8_t c1 = regs_[Cnf1], c2 = regs_[Cnf2], c3 = regs_[Cnf3];
    if (c1 == 0 && c2 == 0 && c3 == 0) return 0;
    const uint32_t prescaler = (c1 & 0x3F) + 1u;
    const uint32_t quanta = 1 + ((c2 & 7) + 1u) + ((c2 >> 3 & 7) + 1u) + ((c3 & 7) + 1u);
    return kOscillatorHz / (2.0 * prescaler * quanta);
}

void CanController::setBitRate(uint32_t wanted) {
    // Tries every quanta count from 25 down and every prescaler from 1 up, keeping the smallest
    // rate error. On a tie the first one found wins, so more quanta per bit are preferred. E.g.
    // 500000 is hit exactly with prescaler 1 and 16 quanta.
    uint32_t bestPrescaler = 1, bestQuanta = kMaxQuanta;
    double bestError = 1e300;
    for (uint32_t q = kMaxQuanta; q >= kMinQuanta; --q)
        for (uint32_t p = 1; p <= kMaxPrescaler; ++p) {
            const double error = std::abs(kOscillatorHz / (2.0 * p * q) - wanted);
            if (error < bestError) {
                bestError = error;
                bestPrescaler = p;
                bestQuanta = q;
            }
        }
    // Sample point near 75 %; every segment 1..8 quanta.
    uint32_t phase2 = std::clamp((bestQuanta + 2) / 4, 2u, 8u);
    const uint32_t rest = bestQuanta - 1 - phase2;
    uint32_t phase1 = std::min(8u, (rest + 1) / 2);
    const uint32_t propagation = std::min(8u, rest - phase1);
    phase1 = std::min(8u, rest - propagation);
    phase2 = bestQuanta - 1 - propagation - phase1;
    // The CNF registers are set directly, but the mode is switched to configuration and back
    // around them. When the controller was not already in configuration, that switch aborts its
    // pending frames.
    const uint8_t previous = mode();
    setMode(ModeConfig);
    regs_[Cnf1] = uint8_t(bestPrescaler - 1);
    regs_[Cnf2] = uint8_t(0x80 | (phase1 - 1) << 3 | (propagation - 1));
    regs_[Cnf3] = uint8_t(phase2 - 1);
    setMode(previous);
}

// Takes the lowest free buffer and refuses the frame when none is free. Pending buffers are sorted
// by priority, highest first and the higher buffer first on ties. E.g. pending buffers at 3 and 2
// give the new frame 1. If the lowest is already 0, the pending buffers are renumbered 3, 2 and so
// on in sending order, and the new frame takes the next level down.
bool CanController::queue(const CanFrame& frame) {
    std::vector<uint32_t> pending;
    std::optional<uint32_t> free;
    for (uint32_t n = 0; n < kCanTxBuffers; ++n) {
        if (regs_[txBase(n)] & TxReq)
            pending.push_back(n);
        else if (!free)
            free = n;
    }
    if (!free) return false;
    // Frames leave in the order written: each new one gets a lower priority than those
    // waiting, which move up when the levels run out.
    std::sort(pending.begin(), pending.end(), [this](uint32_t a, uint32_t b) {
        const int pa = regs_[txBase(a)] & kTxpMask, pb = regs_[txBase(b)] & kTxpMask;
        return pa != pb ? pa > pb : a > b;
    });
    // With nothing pending, the frame takes the top priority, 3.
    int priority = 3;
    if (!pending.empty()) priority = (regs_[txBase(pending.back())] & kTxpMask) - 1;
    if (priority < 0) {
        priority = 3;
        for (uint32_t n : pending)
            regs_[txBase(n)] = uint8_t((regs_[txBase(n)] & ~kTxpMask) | priority--);
    }
    storeFrame(&regs_[txBase(*free) + 1], frame);
    regs_[txBase(*free)] = uint8_t(TxReq | priority);
    return true;
}

// The >= makes later buffers win ties, the same order as the sort in queue.
std::optional<uint32_t> CanController::nextBuffer() const {
    std::optional<uint32_t> best;
    for (uint32_t n = 0; n < kCanTxBuffers; ++n) {
        if (!(regs_[txBase(n)] & TxReq)) continue;
        // Equal priorities: the higher buffer goes first.
        if (!best || (regs_[txBase(n)] & kTxpMask) >= (regs_[txBase(*best)] & kTxpMask)) best = n;
    }
    return best;
}

CanFrame CanController::bufferFrame(uint32_t buffer) const {
    return loadFrame(&regs_[txBase(buffer) + 1]);
}

// A sent frame clears the request and error bits, raises that buffer's flag (one bit per buffer
// from Tx0If) and lowers the transmit count by one; setTec keeps it at zero or above.
void CanController::transmitted(uint32_t buffer) {
    regs_[txBase(buffer)] &= ~(TxReq | TxErr);
    regs_[CanIntF] |= uint8_t(Tx0If << buffer);
    setTec(tec() - 1);
}

void CanController::ackError(uint32_t buffer) {
    regs_[txBase(buffer)] |= TxErr;
    regs_[CanIntF] |= MerrF;
    // An error-passive sender that only misses the acknowledgement counts no further.
    if (tec() < kPassive) setTec(tec() + 8);
}

// A bit error always costs eight, so a faulty bus drives the sender past 255 into bus-off.
void CanController::bitError(uint32_t buffer) {
    regs_[txBase(buffer)] |= TxErr;
    regs_[CanIntF] |= MerrF;
    setTec(tec() + 8);
}

// Only receive buffer 0 is used, so a newer frame overwrites an unread one. For a standard remote
// frame, SIDL bit 0x10 is set. On success a receive count above 127 drops to 127; otherwise it
// falls by one.
void CanController::received(const CanFrame& frame) {
    storeFrame(&regs_[RxB0Ctrl + 1], frame);
    regs_[RxB0Ctrl + 2] |= uint8_t(frame.extended ? 0 : (frame.remote ? 0x10 : 0));
    regs_[RxB0Ctrl] = uint8_t((regs_[RxB0Ctrl] & ~0x08) | (frame.remote ? 0x08 : 0));
    regs_[CanIntF] |= Rx0If;
    setRec(rec() > 127 ? 127 : rec() - 1);
}

// Receive errors saturate at 128, so they can make a node error-passive but never bus-off.
void CanController::receiveError() {
    regs_[CanIntF] |= MerrF;
    setRec(std::min(rec() + 1, kPassive));
}

// The error interrupt is raised only when the overflow flag was not already set.
void CanController::overflowed() {
    const uint8_t before = regs_[Eflg];
    regs_[Eflg] |= Rx0Ovr;
    if (before != regs_[Eflg]) regs_[CanIntF] |= ErrIf;
}

void CanController::setTec(int value) {
    // Past 255 the counter stays at 255 and bus-off latches in Eflg. updateErrorFlags and host
    // writes keep TxBo, so only reset clears it.
    if (value > 255) {
        regs_[Tec] = 255;
        regs_[Eflg] |= TxBo;
    } else {
        regs_[Tec] = uint8_t(std::max(value, 0));
    }
    updateErrorFlags();
}

void CanController::setRec(int value) {
    regs_[Rec] = uint8_t(std::clamp(value, 0, 255));
    updateErrorFlags();
}

void CanController::updateErrorFlags() {
    const uint8_t before = regs_[Eflg];
    // The flags are rebuilt from the counters each time; only the overflow and bus-off bits carry
    // over, and any change raises ErrIf.
    uint8_t flags = before & (Rx0Ovr | Rx1Ovr | TxBo);
    if (tec() >= kWarning) flags |= TxWar | Ewarn;
    if (rec() >= kWarning) flags |= RxWar | Ewarn;
    if (tec() >= kPassive) flags |= TxEp;
    if (rec() >= kPassive) flags |= RxEp;
    regs_[Eflg] = flags;
    if (flags != before) regs_[CanIntF] |= ErrIf;
}

// ---- the network ----

CanNetwork::CanNetwork(const SimConfig& config, std::vector<Board*> boards,
                       std::function<std::optional<int64_t>(uint32_t)> scansOf)
    : scansOf_(std::move(scansOf)) {
    // Each board gets consecutive network bus indexes from firstBus, at most kCanBuses of them.
    // E.g. boards with 2 and 0 buses give the first indexes 0 and 1, and the second firstBus 2
    // with no buses.
    for (Board* board : boards) {
        CanBoard b;
        b.board = board;
        b.firstBus = uint32_t(buses_.size());
        b.busCount = std::min(board->def.can, kCanBuses);
        for (uint32_t n = 0; n < b.busCount; ++n) {
            CanBus bus;
            bus.board = uint32_t(boards_.size());
            bus.number = n;
            buses_.push_back(bus);
        }
        boards_.push_back(std::move(b));
    }
    const auto indexOf = [this](uint32_t board, uint32_t bus) -> std::optional<uint32_t> {
        if (board >= boards_.size() || bus >= boards_[board].busCount) return std::nullopt;
        return boards_[board].firstBus + bus;
    };
    // A bus joins only the first configured cable that names it. Bad board or bus numbers are
    // skipped, and a cable left with no bus is dropped.
    std::vector<bool> cabled(buses_.size(), false);
    for (const CableDef& def : config.cables) {
        CanCable cable;
        for (const auto& [board, bus] : def.buses)
            if (const auto i = indexOf(board, bus); i && !cabled[*i]) {
                cabled[*i] = true;
                cable.buses.push_back(*i);
            }
        if (!cable.buses.empty()) cables_.push_back(std::move(cable));
    }
    // The default cable joins a board's two buses; a bus on a configured cable leaves its
    // partner on a cable of its own.
    for (const CanBoard& b : boards_) {
        CanCable own;
        for (uint32_t n = 0; n < b.busCount; ++n)
            if (!cabled[b.firstBus + n]) own.buses.push_back(b.firstBus + n);
        // E.g. when bus 1 of a two-bus board is on a configured cable, bus 0 gets a cable of its
        // own; with neither configured, both share one cable.
        const bool whole = own.buses.size() == b.busCount;
        if (whole && !own.buses.empty()) {
            cables_.push_back(std::move(own));
            continue;
        }
        for (uint32_t i : own.buses)
            cables_.push_back(CanCable{{i}, 0, std::nullopt});
    }
    // Silent makes the bridge hang for that bus; busFault makes its sends end in bit errors.
    for (const CanFaultDef& f : config.canFaults)
        if (const auto i = indexOf(f.board, f.bus))
            (f.silent ? buses_[*i].silent : buses_[*i].busFault) = true;
}

void CanNetwork::catchUp() {
    advanceTo(deviceClock().now());
}

CanBoard& CanNetwork::board(uint32_t boardNo) {
    // Unknown board numbers and boards without CAN are refused before any bus is looked up.
    if (boardNo >= boards_.size()) throw SimFail{QlError::InvalidBoardNo};
    CanBoard& b = boards_[boardNo];
    if (b.busCount == 0) throw SimFail{QlError::NotSupported};
    return b;
}

CanBus& CanNetwork::bus(uint32_t boardNo, uint32_t busNo) {
    CanBoard& b = board(boardNo);
    if (busNo >= b.busCount) throw SimFail{QlError::InvalidChannelNo};
    return buses_[b.firstBus + busNo];
}

// Null for boards not in the network or without buses; the bridge calls then return 0.
CanBoard* CanNetwork::find(const Board& board) {
    for (CanBoard& b : boards_)
        if (b.board == &board) return b.busCount ? &b : nullptr;
    return nullptr;
}

// Repeatedly finds the started board whose poll falls due earliest by t, runs every cable up to
// that moment and polls it. A poll therefore sees exactly the frames delivered before it. Time
// never moves back: a t at or before done_ does nothing.
void CanNetwork::advanceTo(CanTime t) {
    if (t <= done_) return;
    for (;;) {
        CanBoard* next = nullptr;
        for (CanBoard& b : boards_)
            if (b.started && b.nextPoll <= t && (!next || b.nextPoll < next->nextPoll)) next = &b;
        if (!next) break;
        advanceBuses(next->nextPoll);
        poll(*next);
        // The interval is the CanPollingTime parameter in milliseconds, at least 1; e.g. 10 gives
        // 10000 µs.
        const CanTime interval =
            CanTime(std::max(1u, next->board->params.raw(QlParam::CanPollingTime))) * 1000;
        // Nothing on the way: the polls up to t find nothing either.
        const bool quiet = std::all_of(cables_.begin(), cables_.end(),
                                       [](const CanCable& c) { return !c.current; });
        next->nextPoll += interval;
        // E.g. nextPoll 10000, interval 10000 and t 55000: nextPoll becomes 20000, then jumps by
        // 30000 to 50000, and that poll still runs since it lies before t.
        if (quiet && next->nextPoll < t)
            next->nextPoll += (t - next->nextPoll) / interval * interval;
    }
    advanceBuses(t);
}

// Loopback controllers are drained first, then each cable runs to t. done_ records how far the
// network has run, and new frames start from it.
void CanNetwork::advanceBuses(CanTime t) {
    if (t < done_) return;
    for (CanBus& b : buses_)
        if (b.controller.mode() == ModeLoopback) loopback(b);
    for (CanCable& c : cables_)
        advanceCable(c, t);
    done_ = t;
}

// A controller in loopback mode receives what it sends at once, off the cable.
void CanNetwork::loopback(CanBus& bus) {
    // Sends every pending buffer in priority order without arbitration or timing, and delivers
    // each frame stamped with done_.
    while (const auto n = bus.controller.nextBuffer()) {
        const CanFrame frame = bus.controller.bufferFrame(*n);
        bus.controller.transmitted(*n);
        deliver(bus, frame, done_);
    }
}

// Alternates between finishing the frame on the wire once its end is reached and starting the next
// one. Among normal-mode controllers on the bus with a frame waiting, the lowest arbitration key
// wins. Returns when the current frame ends after t, the cable is free only after t, or nothing
// waits.
void CanNetwork::advanceCable(CanCable& cable, CanTime t) {
    for (;;) {
        if (cable.current) {
            if (cable.current->end > t) return;
            const CanAttempt attempt = *cable.current;
            cable.current.reset();
            finish(cable, attempt);
            continue;
        }
        // A frame written now starts now; the cable may have been idle long before.
        const CanTime start = std::max(cable.free, done_);
        if (start > t) return;
        std::optional<CanAttempt> winner;
        uint32_t best = 0;
        for (uint32_t i : cable.buses) {
            const CanController& c = buses_[i].controller;
            if (!c.onBus() || c.mode() != ModeNormal) continue;
            const auto n = c.nextBuffer();
            if (!n) continue;
            const uint32_t key = arbitrationKey(c.bufferFrame(*n));
            if (!winner || key < best) {
                best = key;
                winner = CanAttempt{i, *n, 0};
            }
        }
        if (!winner) return;
        const CanBus& sender = buses_[winner->bus];
        winner->end =
            start + bitsToMicros(canFrameBits(sender.controller.bufferFrame(winner->buffer)),
                                 sender.controller.bitRate());
        // free marks the start here; finish moves it past the frame and any error frame.
        cable.free = start;
        cable.current = winner;
    }
}

void CanNetwork::finish(CanCable& cable, const CanAttempt& attempt) {
    CanBus& sender = buses_[attempt.bus];
    CanController& tx = sender.controller;
    cable.free = attempt.end;
    // Aborted while on the wire, or the sender left the bus: the frame is gone.
    if (!(tx.read(txBase(attempt.buffer)) & TxReq) || !tx.onBus()) return;
    const CanFrame frame = tx.bufferFrame(attempt.buffer);
    const double rate = tx.bitRate();
    std::vector<CanBus*> decoding, garbled;
    bool acknowledged = false;
    // Listeners at the sender's rate, within 1 %, decode the frame, and any one in normal mode
    // acknowledges it; listen-only ones decode without acknowledging. Listeners at other rates
    // count a receive error.
    for (uint32_t i : cable.buses) {
        CanBus& rx = buses_[i];
        if (i == attempt.bus || !rx.controller.onBus()) continue;
        if (ratesMatch(rate, rx.controller.bitRate())) {
            decoding.push_back(&rx);
            acknowledged |= rx.controller.mode() == ModeNormal;
        } else {
            garbled.push_back(&rx);
        }
    }
    for (CanBus* rx : garbled)
        rx->controller.receiveError();
    // Success needs a fault-free sending bus and at least one acknowledger; every decoding
    // listener then gets the frame, stamped with its end time.
    if (!sender.busFault && acknowledged) {
        tx.transmitted(attempt.buffer);
        for (CanBus* rx : decoding)
            deliver(*rx, frame, attempt.end);
        return;
    }
    // The counter and flags from before the error tell whether this retry changed anything.
    const uint8_t tecBefore = tx.tec();
    const uint8_t intfBefore = tx.intf();
    if (sender.busFault) {
        tx.bitError(attempt.buffer);
        for (CanBus* rx : decoding)
            rx->controller.receiveError();
    } else {
        tx.ackError(attempt.buffer);
    }
    // The error frame keeps the cable busy 14 bits, plus 8 suspend bits once the sender is
    // error-passive.
    const uint32_t errorBits = kErrorFrameBits + (tx.tec() >= kPassive ? kSuspendBits : 0);
    cable.free = attempt.end + bitsToMicros(errorBits, rate);
    // Retries that change nothing any more (an error-passive sender nobody answers) repeat
    // alike until something else happens: skip them up to the present.
    const bool settled = !sender.busFault && tx.tec() == tecBefore && tx.intf() == intfBefore &&
                         std::all_of(garbled.begin(), garbled.end(),
                                     [](CanBus* rx) { return rx->controller.rec() >= kPassive; });
    const CanTime present = deviceClock().now();
    // E.g. at 500 kbit/s an unacknowledged 8-byte standard frame takes 111 + 14 + 8 = 133 bits, or
    // 266 µs, per round, and free jumps by whole rounds to just before the device clock.
    if (settled && cable.free < present) {
        const CanTime period = bitsToMicros(canFrameBits(frame) + errorBits, rate);
        cable.free += (present - cable.free) / period * period;
    }
}

// The controller always takes the frame, but only a started board records it. The stamp is the AI
// scan count with SyncAI, else 10 µs ticks since start with InternalClock, else 0; only its low 24
// bits are kept.
void CanNetwork::deliver(CanBus& receiver, const CanFrame& frame, CanTime at) {
    receiver.controller.received(frame);
    CanBoard& b = boards_[receiver.board];
    if (!b.started) return;
    uint32_t stamp = 0;
    if (receiver.prop.SyncAI)
        stamp = uint32_t(scansOf_(uint32_t(receiver.board)).value_or(0));
    else if (receiver.prop.InternalClock)
        stamp = uint32_t((at - b.startTime) / 10); // 100 kHz
    TQlCanRawFrame raw{};
    // Bit 31 holds the bus number, bit 30 extended, bit 29 remote, and standard ids are shifted
    // into the top 11 of the 29 id bits. E.g. standard 0x123 on bus 1 gives 0x848C0000.
    const uint32_t id = frame.extended ? frame.id : frame.id << 18;
    raw.IdWord =
        receiver.number << 31 | uint32_t(frame.extended) << 30 | uint32_t(frame.remote) << 29 | id;
    // The receive error count, capped at 15, takes the top four bits, then the length, then the
    // stamp.
    raw.InfoWord = uint32_t(std::min<uint8_t>(receiver.controller.rec(), 15)) << 28 |
                   uint32_t(frame.length) << 24 | (stamp & 0xFFFFFF);
    std::memcpy(raw.Data, frame.data.data(), 8);
    // A full FIFO drops the frame, sets fifoFull for the next read and flags an overflow on that
    // controller.
    if (b.fifo.size() >= kCanFifoFrames) {
        b.fifoFull = true;
        receiver.controller.overflowed();
        return;
    }
    b.fifo.push_back(raw);
}

// Moves the FIFO into the host queue; past kCanHostFrames the oldest frames are dropped and
// overwritten is set for the next read.
void CanNetwork::poll(CanBoard& b) {
    b.host.insert(b.host.end(), b.fifo.begin(), b.fifo.end());
    b.fifo.clear();
    if (b.host.size() > kCanHostFrames) {
        b.host.erase(b.host.begin(), b.host.begin() + ptrdiff_t(b.host.size() - kCanHostFrames));
        b.overwritten = true;
    }
}

// Needs the board itself open, and opening again does nothing. Otherwise every bus is reset into
// configuration mode, accepting all frames, with cleared properties, empty queues and an idle
// bridge.
void CanNetwork::open(uint32_t boardNo) {
    CanBoard& b = board(boardNo);
    if (!b.board->open) throw SimFail{QlError::CannotOpenBoard};
    if (b.open) return;
    for (uint32_t n = 0; n < b.busCount; ++n) {
        CanBus& bus = buses_[b.firstBus + n];
        bus.controller.reset();
        bus.controller.write(RxB0Ctrl, kRxAny);
        bus.controller.write(RxB1Ctrl, kRxAny);
        bus.prop = TQlBoardCanProp{};
    }
    b.fifo.clear();
    b.host.clear();
    b.fifoFull = b.overwritten = false;
    b.command = 0;
    b.busyUntil = 0;
    b.busyForever = false;
    b.open = true;
}

void CanNetwork::close(uint32_t boardNo) {
    CanBoard& b = board(boardNo);
    if (b.started) stop(boardNo);
    b.open = false;
}

// A bus runs only while the board is started and the bus enabled, and listen-only wins over
// normal.
void CanNetwork::applyProp(CanBus& bus, bool started) {
    const uint8_t mode = !started || !bus.prop.Enabled ? ModeConfig
                         : bus.prop.ListenOnly         ? ModeListenOnly
                                                       : ModeNormal;
    bus.controller.setMode(mode);
}

// An enabled bus with no bit timing makes start fail for the whole board before anything changes.
// The start time and first poll come from done_, the network's time.
void CanNetwork::start(uint32_t boardNo) {
    CanBoard& b = board(boardNo);
    if (!b.open) throw SimFail{QlError::CannotStart};
    if (b.started) throw SimFail{QlError::AlreadyStarted};
    for (uint32_t n = 0; n < b.busCount; ++n) {
        const CanBus& bus = buses_[b.firstBus + n];
        if (bus.prop.Enabled && bus.controller.bitRate() == 0) throw SimFail{QlError::CannotStart};
    }
    b.fifo.clear();
    b.host.clear();
    b.fifoFull = b.overwritten = false;
    b.startTime = done_;
    b.nextPoll = done_ + CanTime(std::max(1u, b.board->params.raw(QlParam::CanPollingTime))) * 1000;
    b.started = true;
    for (uint32_t n = 0; n < b.busCount; ++n) {
        CanBus& bus = buses_[b.firstBus + n];
        // Writing 0 clears all interrupt flags at start.
        bus.controller.write(CanIntF, 0);
        applyProp(bus, true);
    }
}

void CanNetwork::stop(uint32_t boardNo) {
    CanBoard& b = board(boardNo);
    if (!b.started) throw SimFail{QlError::NotStarted};
    // What the FIFO holds still reaches the host.
    poll(b);
    b.started = false;
    for (uint32_t n = 0; n < b.busCount; ++n)
        applyProp(buses_[b.firstBus + n], false);
}

TQlBoardCanProp CanNetwork::getProp(uint32_t boardNo, uint32_t busNo) {
    if (!board(boardNo).open) throw SimFail{QlError::NotStarted};
    const CanBus& b = bus(boardNo, busNo);
    TQlBoardCanProp p = b.prop;
    // BaudRate reports the rate the registers give, rounded, which can differ from the value asked
    // for.
    p.BaudRate = int32_t(std::lround(b.controller.bitRate()));
    return p;
}

void CanNetwork::setProp(uint32_t boardNo, uint32_t busNo, const TQlBoardCanProp& prop) {
    CanBoard& owner = board(boardNo);
    if (!owner.open) throw SimFail{QlError::NotStarted};
    CanBus& b = bus(boardNo, busNo);
    // 0 leaves the bit timing as it is.
    if (prop.BaudRate != 0 &&
        (prop.BaudRate < int32_t(kCanMinRate) || prop.BaudRate > int32_t(kCanMaxRate)))
        throw SimFail{QlError::InvalidValue};
    b.prop.Enabled = prop.Enabled != 0;
    b.prop.ListenOnly = prop.ListenOnly != 0;
    b.prop.InternalClock = prop.InternalClock != 0;
    b.prop.SyncAI = prop.SyncAI != 0;
    if (prop.BaudRate != 0) b.controller.setBitRate(uint32_t(prop.BaudRate));
    // Takes effect at once: on a started board, disabling a bus returns it to configuration mode,
    // which aborts its pending frames.
    applyProp(b, owner.started);
}

// Identifiers may have at most 11 bits (0x7FF) or 29 bits. Only normal or loopback controllers
// take frames, so a listen-only or stopped bus refuses. With every transmit buffer busy, the call
// fails with FifoFull.
void CanNetwork::write(uint32_t boardNo, const TQlBoardCanFrame& f) {
    if (!board(boardNo).open) throw SimFail{QlError::NotStarted};
    CanBus& b = bus(boardNo, f.CanNo);
    const uint32_t limit = f.IsExtended ? 0x1FFFFFFF : 0x7FF;
    if (f.DataLength > 8 || f.ArbitrationId > limit) throw SimFail{QlError::InvalidValue};
    const uint8_t mode = b.controller.mode();
    if (mode != ModeNormal && mode != ModeLoopback) throw SimFail{QlError::NotStarted};
    CanFrame frame;
    frame.id = f.ArbitrationId;
    frame.extended = f.IsExtended != 0;
    frame.remote = f.IsRemote != 0;
    frame.length = f.DataLength;
    std::copy_n(f.Data, f.DataLength, frame.data.begin());
    if (!b.controller.queue(frame)) throw SimFail{QlError::FifoFull};
    // A loopback controller has it back at once.
    if (mode == ModeLoopback) loopback(b);
}

// Each call reports at most one overflow condition and clears it, leaving the frames queued.
// Otherwise frames come from the front of the host queue. The returned vector belongs to the board
// and is replaced by the next read.
std::vector<TQlCanRawFrame>& CanNetwork::read(uint32_t boardNo, size_t most) {
    CanBoard& b = board(boardNo);
    if (!b.open) throw SimFail{QlError::NotStarted};
    if (std::exchange(b.fifoFull, false)) throw SimFail{QlError::FifoFull};
    if (std::exchange(b.overwritten, false)) throw SimFail{QlError::BufferOverwrite};
    const size_t n = std::min(most, b.host.size());
    b.taken.assign(b.host.begin(), b.host.begin() + ptrdiff_t(n));
    b.host.erase(b.host.begin(), b.host.begin() + ptrdiff_t(n));
    return b.taken;
}

uint32_t CanNetwork::status(uint32_t boardNo, uint32_t busNo) {
    const CanController& c = bus(boardNo, busNo).controller;
    // Status packs EFLG above CANINTF.
    return uint32_t(c.eflg()) << 8 | c.intf();
}

uint32_t CanNetwork::errorCount(uint32_t boardNo, uint32_t busNo) {
    const CanController& c = bus(boardNo, busNo).controller;
    // Reports the larger of the transmit and receive counts.
    return std::max(c.tec(), c.rec());
}

// Command reads back the last command with the busy bit in bit 0 and bit 1 cleared. The interrupt
// status words pack CANSTAT, CANINTE, EFLG and CANINTF from high to low, and other offsets return
// the latch unchanged.
uint32_t CanNetwork::bridgeRead(Board& board, uint32_t offset, uint32_t latch) {
    CanBoard* b = find(board);
    if (!b) return 0;
    catchUp();
    if (offset == CanBridge::Command) {
        const bool busy = b->busyForever || done_ < b->busyUntil;
        return (b->command & ~3u) | (busy ? 1u : 0u);
    }
    if (offset == CanBridge::IntStatus0 || offset == CanBridge::IntStatus1) {
        const uint32_t n = offset == CanBridge::IntStatus0 ? 0 : 1;
        if (n >= b->busCount) return 0;
        const CanController& c = buses_[b->firstBus + n].controller;
        return uint32_t(c.read(CanStat)) << 24 | uint32_t(c.read(CanIntE)) << 16 |
               uint32_t(c.eflg()) << 8 | c.intf();
    }
    return latch;
}

// A command while busy is refused. Bits 0-1 give the op (1 read, 3 write, 2 bit-modify), bits 4-5
// the length minus one, bits 8-14 the address and bit 15 the bus; any higher bit or op 0 is
// refused. E.g. 0x8A21 reads three bytes from address 0x0A of bus 1.
uint32_t CanNetwork::bridgeWrite(Board& board, uint32_t offset, uint32_t value) {
    CanBoard* b = find(board);
    if (!b) return 0;
    if (offset != CanBridge::Command) return value;
    catchUp();
    if (b->busyForever || done_ < b->busyUntil) throw SimFail{QlError::InvalidValue};
    if (value == CanBridge::ResetAll) {
        for (uint32_t n = 0; n < b->busCount; ++n) {
            CanBus& bus = buses_[b->firstBus + n];
            // A silent bus keeps the bridge busy for good; only open clears busyForever.
            if (bus.silent) b->busyForever = true;
            bus.controller.reset();
        }
        b->command = value;
        b->busyUntil = done_ + kResetMicros;
        return value;
    }
    const uint32_t op = value & 3;
    if ((value >> 16) != 0 || op == 0) throw SimFail{QlError::InvalidValue};
    const uint32_t n = value >> 15 & 1;
    const uint8_t address = uint8_t(value >> 8 & 0x7F);
    const uint32_t length = (value >> 4 & 3) + 1;
    b->command = value;
    // Each command keeps the bridge busy for 2 + length byte times, e.g. 5 µs for three bytes.
    b->busyUntil = done_ + kBridgeByteMicros * CanTime(2 + length);
    if (n >= b->busCount || buses_[b->firstBus + n].silent) {
        b->busyForever = true;
        return value;
    }
    CanController& c = buses_[b->firstBus + n].controller;
    // Writes take their bytes from the data register's latch, and bit-modify takes its mask from
    // the low byte and its value from the next. Reads put back up to four bytes, the lowest
    // address in the low byte.
    const uint32_t data = board.registers.latch(CanBridge::Bar, CanBridge::Data);
    if (op == 1) {
        uint32_t read = 0;
        for (uint32_t i = 0; i < length; ++i)
            read |= uint32_t(c.read(uint8_t(address + i))) << 8 * i;
        board.registers.set(CanBridge::Bar, CanBridge::Data, read);
    } else if (op == 3) {
        for (uint32_t i = 0; i < length; ++i)
            c.write(uint8_t(address + i), uint8_t(data >> 8 * i));
    } else {
        c.bitModify(address, uint8_t(data), uint8_t(data >> 8));
    }
    return value;
}

namespace {

// Routes the bridge registers of every board to the library's single CAN network.
struct CanBridgeHandler final : RegisterHandler {
    uint32_t read(Board& b, uint32_t offset, uint32_t latch) override {
        return SimLibrary::instance().can().bridgeRead(b, offset, latch);
    }
    uint32_t write(Board& b, uint32_t offset, uint32_t value) override {
        return SimLibrary::instance().can().bridgeWrite(b, offset, value);
    }
};

} // namespace

RegisterHandler& canBridgeHandler() {
    static CanBridgeHandler handler;
    return handler;
}

} // namespace sim
