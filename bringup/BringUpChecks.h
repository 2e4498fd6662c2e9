#pragma once

// The checks the bring-up test runs, in the order it runs them.

#include "acquisition/BoardInfo.h"
#include "board/Records.h"
#include "bringup/BringUp.h"
#include "bringup/BringUpLimits.h"

#include <chrono>
#include <functional>
#include <optional>
#include <span>

// What the checks share: the board and its records, read once before the first check.
struct TBoardContext {
    Program program = Program::Daq;
    uint32_t board = 0;
    StopRequested stop;
    std::optional<TSpecInfo> spec;
    std::optional<TQlBoardPciInfo> pci;
    std::optional<TQlBoardIdInfo> ids;
    QString recordFailure; // which record could not be read, and the library's reason
    TBringUpLimits limits; // those of the board's model

    bool stopped() const { return stop(); }
};

TBoardContext ReadBoardContext(Program program, uint32_t board, const TLimitsTable& limits,
                               const StopRequested& stop);

// A check fills result, measured, expected and detail; the caller names and times it.
struct TCheckDef {
    const char* name;
    TCheck (*run)(const TBoardContext& context);
};

std::span<const TCheckDef> BringUpChecks();

// Shared by the checks: "0x0000ABCD", and the library's reason for the call that just failed
// (or a plain statement that it gave none).
QString Hex(uint32_t value, int digits = 8);
QString FailureReason(const TBoardContext& c);
// Asks `ready` every few milliseconds until it says yes (true), or the time is up or a stop
// is asked (false).
bool WaitFor(const TBoardContext& c, std::chrono::milliseconds limit,
             const std::function<bool()>& ready);
// One word of the main board's (side 0) or the sub-board's (side 1) EEPROM.
bool ReadEepromWord(const TBoardContext& c, uint32_t side, uint32_t address, uint16_t& word);
