/*
 * Runs the bring-up checks on one board in the order BringUpChecks lists them and gathers their
 * results into one report. RunBringUp reads the board's records once into a shared context and
 * takes the serial, model and slot from whichever records it could read. It then runs, times and
 * hands each check to the callback in turn.
 */
#include "bringup/BringUp.h"

#include "acquisition/BoardKinds.h"
#include "bringup/BringUpChecks.h"

#include <chrono>
#include <exception>

QString CheckResultText(CheckResult result) {
    switch (result) {
    case CheckResult::Pass:
        return QStringLiteral("pass");
    case CheckResult::Fail:
        return QStringLiteral("fail");
    case CheckResult::Skipped:
        break;
    }
    return QStringLiteral("skipped");
}

// A single failure decides at once. Otherwise one pass among skips makes a pass, and an empty list
// of checks gives skipped.
CheckResult TBoardReport::result() const {
    bool anyPassed = false;
    for (const TCheck& check : checks) {
        if (check.result == CheckResult::Fail) return CheckResult::Fail;
        anyPassed |= check.result == CheckResult::Pass;
    }
    return anyPassed ? CheckResult::Pass : CheckResult::Skipped;
}

TBoardReport RunBringUp(Program program, uint32_t board, const TLimitsTable& limits,
                        const StopRequested& stop, const CheckDone& done) {
    const TBoardContext context = ReadBoardContext(program, board, limits, stop);
    TBoardReport report;
    report.board = board;
    if (context.ids) report.serial = SerialNoText(context.ids->MainBoard);
    if (context.spec) report.model = ModelName(program, context.spec->ModelNo);
    if (context.pci) report.slot = context.pci->SlotNo;

    for (const TCheckDef& def : BringUpChecks()) {
        TCheck check;
        const auto started = std::chrono::steady_clock::now();
        // Stop is asked once before each check, and the loop still goes through every definition,
        // so a stopped report still has one entry for each check, the rest marked skipped.
        if (stop()) {
            check.result = CheckResult::Skipped;
            check.detail = QStringLiteral("stopped before it ran");
        } else {
            // A check that throws fails alone; the next one still runs.
            try {
                check = def.run(context);
            } catch (const std::exception& e) {
                check = {};
                check.result = CheckResult::Fail;
                check.detail = QString::fromUtf8(e.what());
            }
        }
        check.name = QString::fromLatin1(def.name);
        check.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        report.checks.push_back(check);
        // The callback gets the report with this check already appended, so it can show progress
        // as checks done out of the list's size.
        if (done) done(report, report.checks.back());
    }
    return report;
}
