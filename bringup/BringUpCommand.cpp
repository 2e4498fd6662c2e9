/*
 * Parses the bring-up command line, then loads the limits, the board library and the board list,
 * tests each requested board in turn and writes its reports. RunBringUpCommand parses first and
 * answers bad arguments or help before anything is loaded. RunTests does the loading and the loop,
 * and TestBoard opens one board, runs its checks with a stop callback that never stops, and closes
 * it. Failing to load, to find a board or to write a report returns kCouldNotRun at once. The
 * board library is unloaded after RunTests, whatever it returns.
 */
#include "bringup/BringUpCommand.h"

#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "bringup/BringUpReport.h"

#include <QSysInfo>

namespace {

constexpr int kAllPassed = 0;
constexpr int kSomeFailed = 1;
constexpr int kCouldNotRun = 2;

struct TOptions {
    bool help = false;
    // Unset means every board the library lists; set means only that one.
    std::optional<uint32_t> board;
    QString out;
    QString limits;
};

QString Usage(Program program) {
    return QStringLiteral(
               "Usage: %1 [--bring-up [--board N] [--out FOLDER] [--limits FILE]]\n"
               "\n"
               "Without options the program opens its window.\n"
               "\n"
               "  --bring-up     run the bring-up test without a window: every non-destructive\n"
               "                 check each board supports (identity, scratch and read-only\n"
               "                 registers, diagnostic counter, EEPROM words and blocks, flash\n"
               "                 checksum, counters on the 10 MHz test timebase, DO to DI\n"
               "                 loopback, analog inputs in each calibration mode, RS-485 and\n"
               "                 UART answers, CAN frames between the buses), one line per\n"
               "                 check and board, and per board a report\n"
               "                 <serial>-<yyyyMMdd-HHmmss>.json and .html\n"
               "  --board N      test only board N (0 is the first board the library lists)\n"
               "  --out FOLDER   write the reports into FOLDER (default: bring-up in the folder\n"
               "                 the program writes its files into)\n"
               "  --limits FILE  judge by the limits in FILE instead of the built-in ones: an\n"
               "                 ini file with a [default] section and one section per model\n"
               "                 (its name or number, e.g. [0x1120]); keys\n"
               "                 counter_tolerance_ppm (default 100), ai_tolerance_percent\n"
               "                 (default 1) and flash_checksum (hexadecimal; judged only\n"
               "                 when given)\n"
               "  --help         show this text\n"
               "\n"
               "Exit status: 0 every check passed or was skipped, 1 a check failed, 2 the test\n"
               "could not run (no board library, no board, bad arguments).\n")
        .arg(ProgramName(program));
}

// Empty on success, else what is wrong with the arguments.
QString Parse(const QStringList& arguments, TOptions& options) {
    bool bringUp = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A value-taking option reads the next argument and skips it; when there is none, --board
        // leaves ok false and so reports that it needs a number.
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            options.help = true;
        } else if (a == QLatin1String("--bring-up")) {
            bringUp = true;
        } else if (a == QLatin1String("--board")) {
            bool ok = false;
            // toUInt rejects signs and non-digits, so "--board -1" or "--board x" fails here.
            const uint32_t n = hasValue ? arguments[i + 1].toUInt(&ok) : 0;
            if (!ok) return QStringLiteral("--board needs a board number (0, 1, ...)");
            options.board = n;
            ++i;
        } else if (a == QLatin1String("--out")) {
            if (!hasValue || arguments[i + 1].isEmpty())
                return QStringLiteral("--out needs a folder");
            // Any non-empty next argument is taken as the folder, even one that looks like an
            // option.
            options.out = arguments[++i];
        } else if (a == QLatin1String("--limits")) {
            if (!hasValue || arguments[i + 1].isEmpty())
                return QStringLiteral("--limits needs a file");
            options.limits = arguments[++i];
        } else {
            return QStringLiteral("unknown option: %1").arg(a);
        }
    }
    // --help alone passes even with other options present; without --help, any argument list
    // lacking --bring-up is rejected, an empty list included.
    if (!bringUp && !options.help)
        return QStringLiteral("--board, --out and --limits need --bring-up");
    return {};
}

// One board, opened for the test and closed after it.
TBoardReport TestBoard(Program program, uint32_t board, const TLimitsTable& limits,
                       QTextStream& out) {
    // Passed to RunBringUp, so each check's line is printed as soon as that check finishes.
    const auto printCheck = [&out](const TBoardReport& report, const TCheck& check) {
        out << BringUpLine(report, check) << Qt::endl;
    };
    // A board that does not open gets a report of a single failing Open check, with the library's
    // reason for that board when it has one; QlClose is not called for it.
    if (!QlOpen(board)) {
        TBoardReport report;
        report.board = board;
        const auto failure = LastCallFailure(program, int32_t(board));
        TCheck open{QStringLiteral("Open"),
                    CheckResult::Fail,
                    {},
                    QStringLiteral("the board opens"),
                    failure ? QString::fromStdString(failure->text)
                            : QStringLiteral("the library gave no reason")};
        report.checks.push_back(open);
        printCheck(report, open);
        return report;
    }
    // The stop predicate always returns false, so an unattended run cannot be stopped midway.
    TBoardReport report = RunBringUp(
        program, board, limits, [] { return false; }, printCheck);
    QlClose(board);
    return report;
}

int RunTests(Program program, const TOptions& options, QTextStream& out, QTextStream& err) {
    // A default-constructed table holds the built-in limits used when --limits is not given.
    TLimitsTable limits;
    if (!options.limits.isEmpty()) {
        QString error;
        // The limits file is read before the board library loads, so a bad file fails without
        // touching any board.
        const auto loaded = LoadBringUpLimits(program, options.limits, error);
        if (!loaded) {
            err << error << Qt::endl;
            return kCouldNotRun;
        }
        limits = *loaded;
    }
    if (!LoadBoardLibrary(program)) {
        err << QString::fromStdString(BoardLibraryLoadFailure()) << Qt::endl;
        return kCouldNotRun;
    }
    // The boards must be initialised before the library can count them.
    if (!QlInitialBoards()) {
        const auto failure = LastCallFailure(program, 0);
        err << "no board: "
            << (failure ? QString::fromStdString(failure->text) : QStringLiteral("none found"))
            << Qt::endl;
        return kCouldNotRun;
    }
    const int32_t count = QlGetBoardCount();
    if (count <= 0) {
        err << "no board found" << Qt::endl;
        return kCouldNotRun;
    }
    // For example, with two boards, "--board 2" is refused with "0 to 1".
    if (options.board && *options.board >= uint32_t(count)) {
        err << QStringLiteral("no board %1: the library lists %2 board(s), 0 to %3")
                   .arg(*options.board)
                   .arg(count)
                   .arg(count - 1)
            << Qt::endl;
        return kCouldNotRun;
    }
    const QString folder = options.out.isEmpty() ? BringUpReportFolder() : options.out;
    // One run record, with the start time taken once, is shared by every board's reports.
    const TBringUpRun run{program, QDateTime::currentDateTime(), QSysInfo::machineHostName()};
    int status = kAllPassed;
    // With --board N, first and last are both N; otherwise they span 0 to count - 1, which the
    // count > 0 check above keeps from wrapping.
    const uint32_t first = options.board.value_or(0);
    const uint32_t last = options.board.value_or(uint32_t(count - 1));
    for (uint32_t board = first; board <= last; ++board) {
        const TBoardReport report = TestBoard(program, board, limits, out);
        QString error;
        // An empty path means the write failed; the loop then stops, the remaining boards go
        // untested and the status is 2 even if an earlier board failed.
        const QString written = WriteBringUpReports(folder, run, report, error);
        if (written.isEmpty()) {
            err << "cannot write the report: " << error << Qt::endl;
            return kCouldNotRun;
        }
        out << BoardResultLine(report, written) << Qt::endl;
        // Only a failing board result lowers the status; skipped checks leave it at kAllPassed.
        if (report.result() == CheckResult::Fail) status = kSomeFailed;
    }
    return status;
}

} // namespace

// The flags may appear anywhere in the list; arguments such as --board alone, without one of
// these, do not count.
bool IsBringUpCommand(const QStringList& arguments) {
    return arguments.contains(QLatin1String("--bring-up")) ||
           arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"));
}

int RunBringUpCommand(Program program, const QStringList& arguments, QTextStream& out,
                      QTextStream& err) {
    TOptions options;
    if (const QString problem = Parse(arguments, options); !problem.isEmpty()) {
        err << problem << "\n\n" << Usage(program);
        // Flushed before returning, so the message and usage are written out before the exit
        // status is returned.
        err.flush();
        return kCouldNotRun;
    }
    if (options.help) {
        out << Usage(program);
        out.flush();
        return kAllPassed;
    }
    const int status = RunTests(program, options, out, err);
    // Called for every status RunTests returns, including those returned before or because the
    // library failed to load.
    UnloadBoardLibrary();
    return status;
}
