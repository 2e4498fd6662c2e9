#pragma once

// The bring-up test of one board: every non-destructive check the board supports, one after
// another, each with its own result so that one failure never hides the others.

#include "board/Program.h"
#include "bringup/BringUpLimits.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

enum class CheckResult { Pass, Fail, Skipped };

// "pass", "fail" or "skipped", as the reports write them.
QString CheckResultText(CheckResult result);

struct TCheck {
    QString name;
    CheckResult result = CheckResult::Pass;
    QString measured;
    QString expected;
    QString detail; // for a failure: what to look at; for a skip: why
    double seconds = 0;
};

struct TBoardReport {
    uint32_t board = 0;
    QString serial;
    QString model;
    int slot = 0;
    std::vector<TCheck> checks;

    // Fail when any check failed, skipped when every check was skipped, else pass.
    CheckResult result() const;
};

// Called after each check, on the thread that runs the bring-up.
using CheckDone = std::function<void(const TBoardReport&, const TCheck&)>;
// Asked between checks and inside long ones: true ends the test early.
using StopRequested = std::function<bool()>;

// Runs the checks on an opened board, judged by the limits of its model. Meant for a worker thread:
// every wait is bounded, and once `stop` is set the checks not yet run are reported as skipped.
// Registers and settings a check changes are put back before it ends, also when it fails.
TBoardReport RunBringUp(Program program, uint32_t board, const TLimitsTable& limits,
                        const StopRequested& stop, const CheckDone& done = {});
