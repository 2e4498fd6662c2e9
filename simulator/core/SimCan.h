#pragma once

// The CAN side of the substitute boards, as simulator/CanController.md describes it: two
// controllers per CAN board, each with its 128-byte register file, its mode and its error
// counters, on cables that join buses (by default bus 0 and bus 1 of the same board); the
// board's receive FIFO, the batches it hands the host at the polling time, and the bridge
// registers of BAR1 that reach the controllers' registers.
//
// Nothing runs by itself: every entry first brings the buses up to the present (catchUp), so
// frames, retries and polls happen at the times they would have happened. The present is
// the device clock (simulator/core/SimDeviceClock.h).
// Everything here runs under the library's lock.

#include "board/Records.h"
#include "simulator/core/SimConfig.h"
#include "simulator/core/SimRegisters.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace sim {

struct Board;

// Controller register addresses and bits (7-bit register space).
namespace CanReg {
inline constexpr uint8_t CanStat = 0x0E;
inline constexpr uint8_t CanCtrl = 0x0F;
inline constexpr uint8_t Tec = 0x1C;
inline constexpr uint8_t Rec = 0x1D;
inline constexpr uint8_t Cnf3 = 0x28;
inline constexpr uint8_t Cnf2 = 0x29;
inline constexpr uint8_t Cnf1 = 0x2A;
inline constexpr uint8_t CanIntE = 0x2B;
inline constexpr uint8_t CanIntF = 0x2C;
inline constexpr uint8_t Eflg = 0x2D;
inline constexpr uint8_t TxB0Ctrl = 0x30; // TXB1CTRL 0x40, TXB2CTRL 0x50
inline constexpr uint8_t RxB0Ctrl = 0x60;
inline constexpr uint8_t RxB1Ctrl = 0x70;

// Modes (REQOP / OPMOD, bits 7..5 of CANCTRL / CANSTAT).
inline constexpr uint8_t ModeNormal = 0;
inline constexpr uint8_t ModeSleep = 1;
inline constexpr uint8_t ModeLoopback = 2;
inline constexpr uint8_t ModeListenOnly = 3;
inline constexpr uint8_t ModeConfig = 4;

// EFLG
inline constexpr uint8_t Ewarn = 0x01, RxWar = 0x02, TxWar = 0x04, RxEp = 0x08, TxEp = 0x10,
                         TxBo = 0x20, Rx0Ovr = 0x40, Rx1Ovr = 0x80;
// CANINTF
inline constexpr uint8_t Rx0If = 0x01, Tx0If = 0x04, ErrIf = 0x20, MerrF = 0x80;
// TXBnCTRL
inline constexpr uint8_t TxReq = 0x08, TxErr = 0x10, Abtf = 0x40;
// CANCTRL
inline constexpr uint8_t Abat = 0x10;
} // namespace CanReg

inline constexpr uint32_t kCanBuses = 2;
inline constexpr uint32_t kCanTxBuffers = 3;
inline constexpr uint32_t kCanMinRate = 10000;
inline constexpr uint32_t kCanMaxRate = 1000000;
inline constexpr size_t kCanFifoFrames = 4096;  // on the board, between polls
inline constexpr size_t kCanHostFrames = 32768; // delivered, not yet read
inline constexpr size_t kCanReadFrames = 8192;  // at most per read

// A frame as the bus carries it.
struct CanFrame {
    uint32_t id = 0; // 11 or 29 bits
    bool extended = false;
    bool remote = false;
    uint8_t length = 0; // DLC, 0..8
    std::array<uint8_t, 8> data{};
};

// Microseconds on the CAN network's clock.
using CanTime = int64_t;

class CanController {
public:
    CanController();

    void reset();
    uint8_t read(uint8_t address) const;
    // A write from the bridge: what the controller lets the host change.
    void write(uint8_t address, uint8_t value);
    void bitModify(uint8_t address, uint8_t mask, uint8_t value);

    uint8_t mode() const { return uint8_t(regs_[CanReg::CanStat] >> 5); }
    void setMode(uint8_t mode);
    // Bit rate the CNF registers make; 0 while they hold no valid bit timing.
    double bitRate() const;
    // Sets CNF1..3 for the rate nearest `wanted` (configuration mode is entered and left).
    void setBitRate(uint32_t wanted);

    uint8_t tec() const { return regs_[CanReg::Tec]; }
    uint8_t rec() const { return regs_[CanReg::Rec]; }
    uint8_t eflg() const { return regs_[CanReg::Eflg]; }
    uint8_t intf() const { return regs_[CanReg::CanIntF]; }
    bool busOff() const { return (eflg() & CanReg::TxBo) != 0; }

    // Loads a free transmit buffer and requests it, keeping the order of the frames written;
    // false when all three are held.
    bool queue(const CanFrame& frame);
    // The buffer the controller offers the bus next, by its priority rules; none when idle.
    std::optional<uint32_t> nextBuffer() const;
    CanFrame bufferFrame(uint32_t buffer) const;

    // Outcomes of one attempt of buffer n.
    void transmitted(uint32_t buffer);
    void ackError(uint32_t buffer);
    void bitError(uint32_t buffer);
    void received(const CanFrame& frame);
    void receiveError();
    void overflowed();

    // Takes part on a cable: sends and receives (normal), or receives only (listen-only).
    bool onBus() const {
        return !busOff() && (mode() == CanReg::ModeNormal || mode() == CanReg::ModeListenOnly);
    }

private:
    void setTec(int value);
    void setRec(int value);
    void updateErrorFlags();

    std::array<uint8_t, 128> regs_{};
};

// One bus of a board: its controller and what the library keeps of it.
struct CanBus {
    CanController controller;
    TQlBoardCanProp prop{};
    bool busFault = false; // every frame it sends is destroyed
    bool silent = false;   // does not answer the bridge
    uint32_t board = 0;    // index of its CanBoard
    uint32_t number = 0;   // bus number on its board
};

// A frame on a cable: who sends it, from which buffer, and when it ends.
struct CanAttempt {
    uint32_t bus; // index into the network's bus list
    uint32_t buffer;
    CanTime end;
};

struct CanCable {
    std::vector<uint32_t> buses; // indexes into the network's bus list
    CanTime free = 0;            // the time the cable is idle from
    std::optional<CanAttempt> current;
};

// The CAN part of one board.
struct CanBoard {
    Board* board = nullptr;
    uint32_t firstBus = 0; // its buses in the network's list
    uint32_t busCount = 0; // 0: a board without CAN
    bool open = false;
    bool started = false;
    CanTime startTime = 0;
    CanTime nextPoll = 0;
    std::deque<TQlCanRawFrame> fifo;   // received, not yet polled
    std::deque<TQlCanRawFrame> host;   // polled, not yet read
    std::vector<TQlCanRawFrame> taken; // the last read's frames, valid until the next
    bool fifoFull = false;             // a frame was lost in the FIFO: the next read says 2306
    bool overwritten = false;          // the host queue dropped frames: the next read says 2308
    // Bridge.
    uint32_t command = 0;
    CanTime busyUntil = 0;
    bool busyForever = false;
};

class CanNetwork {
public:
    // `scansOf` gives the scans the acquisition a board takes part in has made, if any.
    CanNetwork(const SimConfig& config, std::vector<Board*> boards,
               std::function<std::optional<int64_t>(uint32_t)> scansOf);

    // Brings every cable, controller and poll up to the present.
    void catchUp();

    // The board's CAN part; 775 for a board without CAN.
    CanBoard& board(uint32_t boardNo);
    CanBus& bus(uint32_t boardNo, uint32_t bus);

    void open(uint32_t boardNo);
    void close(uint32_t boardNo);
    void start(uint32_t boardNo);
    void stop(uint32_t boardNo);
    TQlBoardCanProp getProp(uint32_t boardNo, uint32_t bus);
    void setProp(uint32_t boardNo, uint32_t bus, const TQlBoardCanProp& prop);
    // Frames written; 2306 when every transmit buffer is held.
    void write(uint32_t boardNo, const TQlBoardCanFrame& frame);
    // The frames the host has been handed and not read yet.
    std::vector<TQlCanRawFrame>& read(uint32_t boardNo, size_t most);
    uint32_t status(uint32_t boardNo, uint32_t bus);
    uint32_t errorCount(uint32_t boardNo, uint32_t bus);

    // Bridge registers.
    uint32_t bridgeRead(Board& board, uint32_t offset, uint32_t latch);
    uint32_t bridgeWrite(Board& board, uint32_t offset, uint32_t value);

private:
    CanBoard* find(const Board& board);
    void advanceTo(CanTime t);
    void advanceCable(CanCable& cable, CanTime t);
    void advanceBuses(CanTime t);
    void loopback(CanBus& bus);
    void finish(CanCable& cable, const CanAttempt& attempt);
    void deliver(CanBus& receiver, const CanFrame& frame, CanTime at);
    void poll(CanBoard& b);
    void applyProp(CanBus& bus, bool started);

    std::vector<CanBoard> boards_;
    std::vector<CanBus> buses_; // every bus of every CAN board, board by board
    std::vector<CanCable> cables_;
    CanTime done_ = 0; // the time the network has been brought up to
    std::function<std::optional<int64_t>(uint32_t)> scansOf_;
};

// Bits a frame occupies on the bus, interframe space included.
uint32_t canFrameBits(const CanFrame& frame);

// The handler of the bridge registers.
RegisterHandler& canBridgeHandler();

} // namespace sim
