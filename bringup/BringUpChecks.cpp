/*
 * Holds the register and EEPROM checks of the bring-up test, the table that orders them with the
 * I/O, memory and bus checks, and the helpers they all share. ReadBoardContext reads the board's
 * capabilities, slot and identity block once, keeps the library's reason for each record it could
 * not read, and picks the limits of the board's model. The runner then passes that same context to
 * each check in table order. Checks that write a register read its value first and write it back
 * before returning, and each reports its problems in the failure's detail.
 */
#include "bringup/BringUpChecks.h"

#include "bringup/BringUpCommChecks.h"
#include "bringup/BringUpMemoryChecks.h"

#include "acquisition/BoardKinds.h"
#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "board/RegisterAccess.h"
#include "board/Registers.h"
#include "bringup/BringUpIoChecks.h"

#include <QStringList>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

// The digits pad to at least that width but never cut: Hex(0xABC, 4) gives "0x0ABC" and
// Hex(0x12345, 4) gives "0x12345". Only the number is upper-cased, never the "0x".
QString Hex(uint32_t value, int digits) {
    return QStringLiteral("0x") +
           QString::number(value, 16).rightJustified(digits, QLatin1Char('0')).toUpper();
}

// Reads the library's last recorded failure for this board, which is why every caller asks
// straight after the call that failed.
QString FailureReason(const TBoardContext& c) {
    if (const auto failure = LastCallFailure(c.program, int32_t(c.board)))
        return QString::fromStdString(failure->text);
    return QStringLiteral("the library gave no reason");
}

namespace {

QString RegisterName(uint32_t bar, uint32_t address) {
    return QStringLiteral("BAR%1 %2").arg(bar).arg(Hex(address, 3));
}

// The empty first member is the name, which RunBringUp fills in with the time.
TCheck Failed(QString measured, QString expected, QString detail) {
    return {{}, CheckResult::Fail, std::move(measured), std::move(expected), std::move(detail)};
}

// A fixed-size field need not end in a zero byte: strnlen stops at the field's size, and trimmed
// drops padding blanks around the text.
QString Latin1Field(const char* field, size_t size) {
    return QString::fromLatin1(field, qsizetype(strnlen(field, size))).trimmed();
}

// The library's records against what the board's own identity registers say.
TCheck Identity(const TBoardContext& c) {
    // With any of the three records missing there is nothing to compare against, so the check
    // fails with the reasons ReadBoardContext gathered.
    if (!c.spec || !c.pci || !c.ids)
        return Failed({}, QStringLiteral("the board's records"), c.recordFailure);
    const TSpecInfo& spec = *c.spec;
    const TQlBoardIdInfo& ids = *c.ids;
    const TQlBoardCalDate& date = ids.CalDate;
    TCheck check;
    const QString user = Latin1Field(ids.UserName, sizeof ids.UserName);
    check.measured =
        QStringLiteral("model %1 (%2), slot %3, serial %4, firmware %5.%6, calibrated %7")
            .arg(Hex(spec.ModelNo, 4), ModelName(c.program, spec.ModelNo))
            .arg(c.pci->SlotNo)
            .arg(SerialNoText(ids.MainBoard), Hex(spec.FpgaMainVer, 4), Hex(spec.FpgaSubVer, 4))
            .arg(QStringLiteral("%1-%2-%3")
                     .arg(date.Year, 4, 10, QLatin1Char('0'))
                     .arg(date.Month, 2, 10, QLatin1Char('0'))
                     .arg(date.Day, 2, 10, QLatin1Char('0'))) +
        (user.isEmpty() ? QString() : QStringLiteral(" by ") + user);
    check.expected = QStringLiteral("the identity registers agree with the records");

    struct Expected {
        const char* what;
        uint32_t address;
        uint32_t mask;
        uint32_t value;
    };
    // The board id is compared in its low 16 bits only. Firmware packs the main version over the
    // sub version, e.g. main 0x0102 and sub 0x0003 give 0x01020003. The serial packs board type
    // over sequence number the same way.
    const std::array<Expected, 3> registers{{
        {"board id", IdentityRegister::BoardId, 0xFFFF, spec.ModelNo & 0xFFFF},
        {"firmware", IdentityRegister::Firmware, 0xFFFFFFFF,
         uint32_t(spec.FpgaMainVer) << 16 | spec.FpgaSubVer},
        {"serial", IdentityRegister::Serial, 0xFFFFFFFF,
         uint32_t(ids.MainBoard.BoardType) << 16 | ids.MainBoard.SeqNo},
    }};
    QStringList mismatches;
    // Every register is read even after a mismatch, so the detail names all disagreements at once.
    for (const Expected& e : registers) {
        const TRegisterRead read =
            ReadRegister(c.program, c.board, IdentityRegister::Bar, e.address);
        if (read.error)
            mismatches << QStringLiteral("%1 register unreadable: %2")
                              .arg(QLatin1String(e.what), QString::fromStdString(*read.error));
        else if ((read.value & e.mask) != e.value)
            mismatches << QStringLiteral("%1 register %2, records say %3")
                              .arg(QLatin1String(e.what), Hex(read.value & e.mask), Hex(e.value));
    }
    if (!mismatches.isEmpty()) {
        check.result = CheckResult::Fail;
        check.detail = mismatches.join(QStringLiteral("; ")) +
                       QStringLiteral(": check the board's firmware and identity block");
    }
    return check;
}

// Every scratch register the board has, as (bar, address).
std::vector<std::pair<uint32_t, uint32_t>> ScratchRegisters(Program program) {
    const TFlashRegisters flash = FlashRegisters(program);
    std::vector<std::pair<uint32_t, uint32_t>> list;
    // Walks every word from First to Last on BARs 0 and 1 in 4-byte steps. The four flash
    // registers are left out only where they fall on kFlashBar.
    for (const uint32_t bar : {0u, 1u})
        for (uint32_t a = ScratchRegister::First; a <= ScratchRegister::Last; a += 4) {
            const bool isFlash = bar == kFlashBar && (a == flash.control || a == flash.checksum ||
                                                      a == flash.data || a == flash.size);
            if (!isFlash) list.emplace_back(bar, a);
        }
    return list;
}

// Thirty-four patterns: the 32 walking ones, each setting one bit alone, then two alternating
// patterns that give neighbouring bits opposite values in both phases.
std::vector<uint32_t> ScratchPatterns() {
    std::vector<uint32_t> patterns;
    for (int bit = 0; bit < 32; ++bit)
        patterns.push_back(1u << bit);
    patterns.push_back(0x55AA55AA);
    patterns.push_back(0xAA55AA55);
    return patterns;
}

// Writes each pattern into one register and reads it back, then puts the register's own value
// back; the first difference is returned.
QString ExerciseScratch(const TBoardContext& c, uint32_t bar, uint32_t address) {
    const TRegisterRead original = ReadRegister(c.program, c.board, bar, address);
    const QString name = RegisterName(bar, address);
    // If the original cannot be read, the register is never written, since there would be no value
    // to restore.
    if (original.error)
        return QStringLiteral("%1 unreadable: %2")
            .arg(name, QString::fromStdString(*original.error));
    QString problem;
    for (const uint32_t pattern : ScratchPatterns()) {
        if (!WriteRegister(c.program, c.board, bar, address, pattern)) {
            problem = QStringLiteral("%1 refused %2: %3").arg(name, Hex(pattern), FailureReason(c));
            break;
        }
        const uint32_t read = RegisterValue(c.program, c.board, bar, address);
        if (read != pattern) {
            problem = QStringLiteral("%1 wrote %2, read %3").arg(name, Hex(pattern), Hex(read));
            break;
        }
    }
    // Restoring runs whether or not a pattern failed, and is confirmed by a read back. A failed
    // restore is appended to any pattern problem, so both show in one string.
    const bool restored = WriteRegister(c.program, c.board, bar, address, original.value) &&
                          RegisterValue(c.program, c.board, bar, address) == original.value;
    if (!restored) {
        const QString lost =
            QStringLiteral("%1 could not be restored to %2").arg(name, Hex(original.value));
        problem = problem.isEmpty() ? lost : problem + QStringLiteral("; ") + lost;
    }
    return problem;
}

// The first few problems, then how many more: when a whole bus is dead, every register says
// the same and a report of each one hides the point.
QString SomeProblems(const QStringList& problems) {
    // With six problems the text shows the first four and ends "; and 2 more".
    constexpr qsizetype kShown = 4;
    QString text = problems.mid(0, kShown).join(QStringLiteral("; "));
    if (problems.size() > kShown)
        text += QStringLiteral("; and %1 more").arg(problems.size() - kShown);
    return text;
}

TCheck Scratch(const TBoardContext& c) {
    const auto registers = ScratchRegisters(c.program);
    TCheck check;
    check.expected = QStringLiteral("walking ones, 0x55AA55AA and 0xAA55AA55 read back as "
                                    "written; each register restored");
    QStringList problems;
    // Counts registers tried, so a stop shows as fewer done than listed.
    int done = 0;
    for (const auto& [bar, address] : registers) {
        if (c.stopped()) break;
        if (const QString problem = ExerciseScratch(c, bar, address); !problem.isEmpty())
            problems << problem;
        ++done;
    }
    check.measured = QStringLiteral("%1 of %2 registers kept every pattern")
                         .arg(done - problems.size())
                         .arg(registers.size());
    // A problem outranks a stop: a check that found a fault before it was stopped fails instead of
    // being skipped.
    if (!problems.isEmpty()) {
        check.result = CheckResult::Fail;
        check.detail = SomeProblems(problems) +
                       QStringLiteral(": check the register bus (stuck or shorted data lines)");
    } else if (done < int(registers.size())) {
        check.result = CheckResult::Skipped;
        check.detail = QStringLiteral("stopped after %1 registers").arg(done);
    }
    return check;
}

// Read-only registers read the same value every time, and without error.
TCheck ReadOnly(const TBoardContext& c) {
    const std::array<std::pair<uint32_t, uint32_t>, 8> registers{{
        {IdentityRegister::Bar, IdentityRegister::BoardId},
        {IdentityRegister::Bar, IdentityRegister::Firmware},
        {IdentityRegister::Bar, IdentityRegister::Serial},
        {DiagRegister::Bar, DiagRegister::First},
        {DiagRegister::Bar, DiagRegister::First + 4},
        {DiagRegister::Bar, DiagRegister::First + 8},
        {DiagRegister::Bar, DiagRegister::First + 12},
        {BoardConfig::Bar, BoardConfig::Address},
    }};
    // Each register is read once with error reporting, then three more times, and only the first
    // differing value is reported. So the number of problems is the number of unsteady or
    // unreadable registers, which the measured text relies on.
    constexpr int kReads = 4;
    QStringList problems;
    for (const auto& [bar, address] : registers) {
        const TRegisterRead first = ReadRegister(c.program, c.board, bar, address);
        if (first.error) {
            problems << QStringLiteral("%1 unreadable: %2")
                            .arg(RegisterName(bar, address), QString::fromStdString(*first.error));
            continue;
        }
        for (int i = 1; i < kReads; ++i) {
            const uint32_t again = RegisterValue(c.program, c.board, bar, address);
            if (again != first.value) {
                problems << QStringLiteral("%1 read %2, then %3")
                                .arg(RegisterName(bar, address), Hex(first.value), Hex(again));
                break;
            }
        }
    }
    TCheck check;
    check.measured = QStringLiteral("%1 of %2 registers steady over %3 reads")
                         .arg(registers.size() - size_t(problems.size()))
                         .arg(registers.size())
                         .arg(kReads);
    check.expected = QStringLiteral("every read gives the same value");
    if (!problems.isEmpty()) {
        check.result = CheckResult::Fail;
        check.detail = SomeProblems(problems) +
                       QStringLiteral(": check the register bus and the board's firmware");
    }
    return check;
}

// The diagnostic tick counter advances by no more than the host's own clock over a short wait.
TCheck TickCounterAdvances(const TBoardContext& c) {
    using namespace std::chrono;
    // The host time is taken before the first read, so elapsed also covers both reads and the
    // sleep, which makes the upper bound loose rather than tight.
    const auto before = steady_clock::now();
    const TRegisterRead first =
        ReadRegister(c.program, c.board, TickCounter::Bar, TickCounter::Address);
    std::this_thread::sleep_for(milliseconds(5));
    const TRegisterRead second =
        ReadRegister(c.program, c.board, TickCounter::Bar, TickCounter::Address);
    const auto elapsed = duration_cast<microseconds>(steady_clock::now() - before).count();
    TCheck check;
    // Slack for a host clock that ticks more coarsely than the board's.
    constexpr int64_t kSlackMicroseconds = 1000;
    check.expected = QStringLiteral("advances by 1 to %1 µs").arg(elapsed + kSlackMicroseconds);
    if (first.error || second.error) {
        check.result = CheckResult::Fail;
        check.detail = QStringLiteral("%1 unreadable: %2")
                           .arg(RegisterName(TickCounter::Bar, TickCounter::Address),
                                QString::fromStdString(first.error ? *first.error : *second.error));
        return check;
    }
    // E.g. a first value of 0xFFFFFFF0 and a second of 0x00000010 give 0x20, i.e. 32.
    const uint32_t advance = second.value - first.value; // wraps at 2^32 as the counter does
    check.measured = QStringLiteral("advanced by %1 µs in %2 µs").arg(advance).arg(elapsed);
    // Zero means the counter stands still. More than elapsed plus 1000 means it counts faster than
    // the host clock, e.g. a 5200 µs wait allows at most 6200.
    if (advance == 0 || int64_t(advance) > elapsed + kSlackMicroseconds) {
        check.result = CheckResult::Fail;
        check.detail = QStringLiteral("check the board's clock and its diagnostic counter");
    }
    return check;
}

// Both EEPROMs answer reads over the words the calibration and adjustment blocks start in.
TCheck EepromReadable(const TBoardContext& c) {
    constexpr uint32_t kWords = 64;
    TCheck check;
    check.expected = QStringLiteral("the first %1 words of each EEPROM read").arg(kWords);
    QStringList read;
    for (const uint32_t side : {0u, 1u}) {
        const QString name =
            side == 0 ? QStringLiteral("main board EEPROM") : QStringLiteral("sub-board EEPROM");
        uint32_t address = 0;
        uint16_t word = 0;
        // Reads word by word up to the first failure, so address ends as the number of words read.
        // A stop also ends the loop but is not counted as a failure.
        while (address < kWords && !c.stopped() && ReadEepromWord(c, side, address, word))
            ++address;
        if (address < kWords && !c.stopped()) {
            check.result = CheckResult::Fail;
            check.detail += QStringLiteral("%1 word %2 unreadable: %3; ")
                                .arg(name, Hex(address, 4), FailureReason(c));
        }
        read << QStringLiteral("%1: %2 words").arg(name).arg(address);
    }
    check.measured = read.join(QStringLiteral(", "));
    // A failure found before a stop stands; only a stop with no failure makes the check skipped.
    if (check.result == CheckResult::Fail)
        check.detail += QStringLiteral("check the EEPROM and its serial bus");
    else if (c.stopped()) {
        check.result = CheckResult::Skipped;
        check.detail = QStringLiteral("stopped while reading");
    }
    return check;
}

// std::to_array takes its size from the list, so adding a check here is one line.
constexpr auto kChecks = std::to_array<TCheckDef>({
    {"Identity", Identity},
    {"Scratch registers", Scratch},
    {"Read-only registers", ReadOnly},
    {"Diagnostic counter", TickCounterAdvances},
    {"EEPROM readable", EepromReadable},
    {"EEPROM blocks", EepromBlocks},
    {"Flash checksum", FlashChecksum},
    {"Counter on 10 MHz", TestTimebaseCounter},
    {"DO to DI loopback", DoDiLoopback},
    {"Calibration references", CalibrationReferences},
    {"RS-485", Rs485Answers},
    {"UART", UartAnswers},
    {"CAN", CanFramesCross},
});

} // namespace

TBoardContext ReadBoardContext(Program program, uint32_t board, const TLimitsTable& limits,
                               const StopRequested& stop) {
    TBoardContext c;
    c.program = program;
    c.board = board;
    c.stop = stop;
    TSpecInfo spec;
    TQlBoardPciInfo pci{};
    TQlBoardIdInfo ids{};
    QStringList failures;
    // Each record is read on its own, so one failure leaves the others usable, and each reason is
    // fetched right after its own call.
    if (QlGetSpecInfoExFor(program, board, spec))
        c.spec = spec;
    else
        failures << QStringLiteral("capabilities unreadable: ") + FailureReason(c);
    if (QlGetPciInfo(board, &pci))
        c.pci = pci;
    else
        failures << QStringLiteral("slot unreadable: ") + FailureReason(c);
    if (QlGetBoardInfo(board, &ids))
        c.ids = ids;
    else
        failures << QStringLiteral("identity block unreadable: ") + FailureReason(c);
    c.recordFailure = failures.join(QStringLiteral("; "));
    // Without capabilities the model is unknown, so the table's defaults apply.
    c.limits = c.spec ? limits.For(c.spec->ModelNo) : limits.defaults;
    return c;
}

bool WaitFor(const TBoardContext& c, std::chrono::milliseconds limit,
             const std::function<bool()>& ready) {
    // Ready is asked before the time or a stop, so a condition already met counts even with a zero
    // limit or a pending stop. Otherwise it is polled every 2 ms.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (c.stopped() || std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool ReadEepromWord(const TBoardContext& c, uint32_t side, uint32_t address, uint16_t& word) {
    uint32_t value = 0;
    // The two libraries take the side differently: the DSA call gets 0 for side 0 and 3 for any
    // other, while the DAQ call gets the side itself after a leading 1.
    const bool ok = isDsa(c.program)
                        ? QlReadEepromExDsa(c.board, side == 0 ? 0 : 3, 0, address, &value)
                        : QlReadEepromExDaq(c.board, 1, uint8_t(side), 0, address, &value);
    // Only the low 16 bits are kept, and word is written even when the read failed.
    word = uint16_t(value);
    return ok;
}

// A view of the static table, valid for the whole run of the program.
std::span<const TCheckDef> BringUpChecks() {
    return kChecks;
}
