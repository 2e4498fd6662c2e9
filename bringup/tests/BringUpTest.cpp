// The bring-up test against the substitute boards: the default board sets, an injected fault,
// the reports and the command line.

#include "bringup/BringUp.h"
#include "board/BoardLibrary.h"
#include "board/CntAdjMap.h"
#include "board/RegisterAccess.h"
#include "board/Registers.h"
#include "bringup/BringUpCommand.h"
#include "bringup/BringUpReport.h"
#include "tests/SimulatorFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

std::string ProgramLabel(const ::testing::TestParamInfo<Program>& info) {
    return isDsa(info.param) ? "Dsa" : "Daq";
}

// Two boards of the program's first model, with counters and DI lines their outputs drive;
// `board1` adds keys to the second board (a hardware fault), `tail` adds sections.
std::string TwoBoards(Program program, const std::string& board1, const std::string& tail = {}) {
    const std::string model = isDsa(program) ? "0x1210" : "0x1120";
    const std::string board = "[board]\nmodel = " + model + "\nctr = 2\ndi = 1\ndio_out = 1\n";
    return board + "seq_no = 0x31\n" + board + "seq_no = 0x32\n" + board1 + tail;
}

// Every call of `entry` for board 1 fails.
std::string FaultOnBoard1(Program program, const std::string& entry) {
    return TwoBoards(program, {}, "[fault]\nentry = " + entry + "\nboard = 1\ncode = 775\n");
}

struct CommandRun {
    int status = -1;
    QString out;
    QString err;
};

CommandRun RunCommand(Program program, const QStringList& arguments) {
    CommandRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.status = RunBringUpCommand(program, arguments, out, err);
    return run;
}

// The boards' reports in a folder, by file name.
QStringList Reports(const QString& folder, const QString& extension) {
    return QDir(folder).entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name);
}

QJsonObject ReadJson(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

class BringUp : public ::testing::TestWithParam<Program> {
protected:
    Program program() const { return GetParam(); }

    // Opens every board of the set, hands it to `prepare` and runs the test on each; with
    // `checkRestore`, also that a scratch register keeps the board's own value through it.
    std::vector<TBoardReport> RunAll(bool checkRestore = true, const TLimitsTable& limits = {},
                                     const std::function<void(uint32_t)>& prepare = {}) {
        std::vector<TBoardReport> reports;
        EXPECT_TRUE(LoadBoardLibrary(program()));
        EXPECT_TRUE(QlInitialBoards());
        const int32_t count = QlGetBoardCount();
        EXPECT_GT(count, 1);
        for (uint32_t board = 0; board < uint32_t(count); ++board) {
            EXPECT_TRUE(QlOpen(board));
            if (prepare) prepare(board);
            if (checkRestore) {
                EXPECT_TRUE(
                    WriteRegister(program(), board, 0, ScratchRegister::First + 8, 0x1234567));
            }
            reports.push_back(RunBringUp(program(), board, limits, [] { return false; }));
            if (checkRestore) {
                EXPECT_EQ(RegisterValue(program(), board, 0, ScratchRegister::First + 8),
                          0x1234567u);
            }
        }
        UnloadBoardLibrary();
        return reports;
    }

    // Every register write to board 1 is refused.
    std::string WriteFaultOnBoard1() const {
        return FaultOnBoard1(program(), isDsa(program()) ? "QlWriteDwordEx" : "QlWriteDword");
    }

    QTemporaryDir out;
};

// Every board of the default set passes each check, or skips it saying why, and gets its
// identity from its records.
TEST_P(BringUp, DefaultBoardsPassOrSkipWithAReason) {
    SimulatorEnvironment sim;
    for (const TBoardReport& report : RunAll()) {
        EXPECT_FALSE(report.serial.isEmpty());
        EXPECT_FALSE(report.model.isEmpty());
        EXPECT_GT(report.slot, 0);
        ASSERT_FALSE(report.checks.empty());
        for (const TCheck& check : report.checks) {
            EXPECT_NE(check.result, CheckResult::Fail)
                << report.serial.toStdString() << " " << check.name.toStdString() << ": "
                << check.detail.toStdString();
            if (check.result == CheckResult::Skipped) {
                EXPECT_FALSE(check.detail.isEmpty());
            }
            EXPECT_FALSE(check.measured.isEmpty()) << check.name.toStdString();
        }
        EXPECT_EQ(report.result(), CheckResult::Pass);
    }
}

// Two boards with every port, EEPROM block, counter and DI line the checks look at, of two
// models so that limits can single out board 1. `board1` adds keys to board 1's section (a
// hardware fault), `tail` adds sections.
std::string CapableBoards(Program program, const std::string& board1 = {},
                          const std::string& tail = {}) {
    const std::string kinds = isDsa(program) ? "uart = 1\n" : "";
    const std::string model = isDsa(program) ? "0x429" : "0x419";
    const std::string common =
        "can = 2\nrs485 = 1\nctr_adj = 1\nctr = 2\ndi = 1\ndio_out = 1\n" + kinds;
    return "[board]\nmodel = " + model + "0\nseq_no = 0x31\n" + common +
           "[board]\nmodel = " + model + "1\nseq_no = 0x32\n" + common + board1 + tail;
}

// One word of a counter-adjustment block, k in record order.
struct TWordWrite {
    TAdjUnit unit;
    uint32_t k;
    uint16_t value;
};

std::vector<TWordWrite> WholeBlock(TAdjUnit unit, uint16_t value) {
    std::vector<TWordWrite> writes;
    for (uint32_t k = 0; k < CntAdjMap::WordCount(unit); ++k)
        writes.push_back({unit, k, value});
    return writes;
}

// Each injected fault on board 1 fails exactly its checks there; every other check of that
// board still runs and ends as on the healthy board 0, where nothing fails.
TEST_P(BringUp, AnInjectedFaultFailsOnlyItsCheck) {
    const Program p = program();
    struct Case {
        const char* what;
        std::string board1; // keys of board 1
        std::string tail;   // sections after the boards
        std::vector<std::string> checks;
        const char* detail;                    // in the first failed check's detail
        std::optional<uint32_t> flashChecksum; // the limits' expected one for board 1's model
        std::vector<TWordWrite> eeprom = {};   // written into board 1's EEPROM before its test
    };
    const auto fault = [](const std::string& entry) {
        return "[fault]\nentry = " + entry + "\nboard = 1\ncode = 775\n";
    };
    std::vector<Case> cases{
        {"register writes refused",
         {},
         fault(isDsa(p) ? "QlWriteDwordEx" : "QlWriteDword"),
         {"Scratch registers", "Flash checksum"},
         "refused",
         {}},
        {"identity unreadable", {}, fault("QlGetBoardInfo"), {"Identity"}, "identity block", {}},
        {"EEPROM unreadable",
         {},
         fault("QlReadEepromEx"),
         {"EEPROM readable", "EEPROM blocks"},
         "unreadable",
         {}},
        {"main counter-adjustment block erased",
         {},
         {},
         {"EEPROM blocks"},
         "main counter-adjustment block looks erased (every word 0xFFFF): restore it",
         {},
         WholeBlock(TAdjUnit::Main, 0xFFFF)},
        {"expansion counter-adjustment block zeroed",
         {},
         {},
         {"EEPROM blocks"},
         "expansion counter-adjustment block looks zeroed",
         {},
         WholeBlock(TAdjUnit::Expansion, 0)},
        {"input limits swapped",
         {},
         {},
         {"EEPROM blocks"},
         "main counter-adjustment block: MinInputVlotage 100 is not below MaxInputVlotage 60",
         {},
         {{TAdjUnit::Main, 0, 100}}},
        {"flash checksum not the expected one",
         {},
         {},
         {"Flash checksum"},
         "differs from the expected",
         0x12345678},
        {"RS-485 device silent",
         "rs485_device = none\n",
         {},
         {"RS-485"},
         "main line: no answer",
         {}},
        {"CAN cable pulled",
         {},
         "[cable]\nbuses = 1.0\n",
         {"CAN"},
         "bus 1 did not receive the frame of bus 0",
         {}},
        // The source switch stuck on the 20 MHz test timebase.
        {"counter source wrong",
         "ctr_source_stuck = 11\n",
         {},
         {"Counter on 10 MHz"},
         "source selection",
         {}},
        {"DI line stuck", "di_stuck_low = 0x1000\n", {}, {"DO to DI loopback"}, "DIO 12", {}},
    };
    if (isDsa(p))
        cases.push_back({"calibration reference 5 % high",
                         "cal_ref_error_ppm = 50000\n",
                         {},
                         {"Calibration references"},
                         "reference",
                         {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatorEnvironment sim(CapableBoards(p, c.board1, c.tail));
        TLimitsTable limits;
        if (c.flashChecksum)
            limits.byModel[isDsa(p) ? 0x4291 : 0x4191].flashChecksum = c.flashChecksum;
        const std::vector<TBoardReport> reports = RunAll(false, limits, [&](uint32_t board) {
            if (board != 1) return;
            for (const TWordWrite& w : c.eeprom) {
                const uint32_t address = CntAdjMap::Address(w.unit, w.k);
                const bool main = w.unit == TAdjUnit::Main;
                EXPECT_TRUE(isDsa(p) ? QlWriteEepromExDsa(1, main ? 0 : 3, 0, address, w.value)
                                     : QlWriteEepromExDaq(1, 1, main ? 0 : 1, 0, address, w.value));
            }
        });
        ASSERT_EQ(reports.size(), 2u);
        const TBoardReport& healthy = reports[0];
        const TBoardReport& faulty = reports[1];
        for (const TCheck& check : healthy.checks)
            EXPECT_NE(check.result, CheckResult::Fail)
                << check.name.toStdString() << ": " << check.detail.toStdString();
        EXPECT_EQ(healthy.result(), CheckResult::Pass);
        ASSERT_EQ(faulty.checks.size(), healthy.checks.size());
        QStringList expected;
        for (const std::string& name : c.checks)
            expected << QString::fromStdString(name);
        QStringList failed;
        for (size_t i = 0; i < faulty.checks.size(); ++i) {
            const TCheck& check = faulty.checks[i];
            if (check.result == CheckResult::Fail) failed << check.name;
            if (check.name == expected.value(0)) {
                EXPECT_TRUE(check.detail.contains(QLatin1String(c.detail)))
                    << check.detail.toStdString();
            }
            if (!expected.contains(check.name)) {
                EXPECT_EQ(check.result, healthy.checks[i].result)
                    << check.name.toStdString() << ": " << check.detail.toStdString();
            }
        }
        EXPECT_EQ(failed, expected);
    }
}

// The port checks put back what they change, also when they fail or are stopped: the RS-485
// line's rate and route, the UART's rate, both CAN buses' settings. A port found open stays open (a
// terminal holds it), one the check opened is closed again.
TEST_P(BringUp, ThePortChecksPutBackWhatTheyChange) {
    const Program p = program();
    const bool dsa = isDsa(p);
    struct Case {
        const char* what;
        std::string faults;
        CheckResult result;
        bool stopOnChange = false; // stop once the RS-485 check changed the line's settings
    };
    const std::vector<Case> cases{
        {"passing", {}, CheckResult::Pass},
        {"failing", "rs485_device = none\nuart_device = none\n[cable]\nbuses = 0.0\n",
         CheckResult::Fail},
        {"stopped", {}, CheckResult::Skipped, true},
    };
    const auto same = [](const TQlBoardCanProp& a, const TQlBoardCanProp& b) {
        return a.Enabled == b.Enabled && a.ListenOnly == b.ListenOnly && a.BaudRate == b.BaudRate &&
               a.InternalClock == b.InternalClock && a.SyncAI == b.SyncAI;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A model whose RS-485 line reaches a sub-board too.
        SimulatorEnvironment sim(std::string("[board]\nmodel = ") + (dsa ? "0x2420" : "0x2110") +
                                 "\nsub_board_type = 0x0103\nsub_seq_no = 4\ncan = 2\nrs485 = 1\n" +
                                 (dsa ? "uart = 1\n" : "") + c.faults);
        ASSERT_TRUE(LoadBoardLibrary(p));
        ASSERT_TRUE(QlInitialBoards());
        ASSERT_TRUE(QlOpen(0));
        // RS-485 closed, on the main line at 57600 baud (the check asks the sub-board last);
        // the UART open at 115200.
        const dsa::TQlBoardRs485Prop rs485Dsa{3, 0, {}};
        ASSERT_TRUE(dsa ? QlSetPropRS485Dsa(0, rs485Dsa)
                        : QlSetPropRS485Daq(0, daq::TQlBoardRs485Prop{0}));
        if (dsa) {
            ASSERT_TRUE(QlOpenUart(0));
            ASSERT_TRUE(QlSetPropUart(0, dsa::TQlBoardUartProp{4}));
        }
        // CAN open with settings of its own on each bus.
        ASSERT_TRUE(QlOpenCAN(0));
        std::array<TQlBoardCanProp, 2> can{};
        can[0].BaudRate = 250000;
        can[0].ListenOnly = 1;
        can[1].Enabled = 1;
        can[1].BaudRate = 125000;
        can[1].InternalClock = 1;
        for (uint32_t bus = 0; bus < 2; ++bus)
            ASSERT_TRUE(dsa ? QlSetPropCANDsa(0, bus, can[bus])
                            : QlSetPropCANDaq(0, bus, &can[bus]));
        std::array<TQlBoardCanProp, 2> before{};
        for (uint32_t bus = 0; bus < 2; ++bus)
            ASSERT_TRUE(QlGetPropCAN(0, bus, &before[bus]));

        const auto rs485Changed = [dsa] {
            if (dsa) {
                dsa::TQlBoardRs485Prop now{};
                return QlGetPropRS485Dsa(0, &now) && now.BaudRate != 3;
            }
            daq::TQlBoardRs485Prop now{};
            return QlGetPropRS485Daq(0, &now) && now.SelSubBoard != 0;
        };
        bool stopped = false; // a stop, once asked, stays asked
        const TBoardReport report = RunBringUp(p, 0, TLimitsTable{}, [&] {
            return stopped = stopped || (c.stopOnChange && rs485Changed());
        });
        for (const TCheck& check : report.checks) {
            if (check.name == QLatin1String("RS-485") || check.name == QLatin1String("CAN") ||
                (dsa && check.name == QLatin1String("UART"))) {
                EXPECT_EQ(check.result, c.result)
                    << check.name.toStdString() << ": " << check.detail.toStdString();
            }
        }

        uint8_t none = 0;
        EXPECT_LT(QlReadRS485(0, &none, 0), 0) << "the RS-485 port is closed again";
        if (dsa) {
            dsa::TQlBoardRs485Prop rs485{};
            EXPECT_TRUE(QlGetPropRS485Dsa(0, &rs485));
            EXPECT_EQ(rs485.BaudRate, 3);
            EXPECT_EQ(rs485.SelSubBoard, 0);
            EXPECT_GE(QlReadUart(0, &none, 0), 0) << "the UART stays open";
            dsa::TQlBoardUartProp uart{};
            EXPECT_TRUE(QlGetPropUart(0, &uart));
            EXPECT_EQ(uart.BaudRate, 4);
        } else {
            daq::TQlBoardRs485Prop rs485{};
            EXPECT_TRUE(QlGetPropRS485Daq(0, &rs485));
            EXPECT_EQ(rs485.SelSubBoard, 0);
        }
        for (uint32_t bus = 0; bus < 2; ++bus) {
            TQlBoardCanProp after{};
            EXPECT_TRUE(QlGetPropCAN(0, bus, &after)) << "CAN stays open";
            EXPECT_TRUE(same(after, before[bus])) << "bus " << bus;
        }
        UnloadBoardLibrary();
    }
}

// Once stopped, the checks not yet run are skipped, saying so.
TEST_P(BringUp, AStopSkipsTheChecksLeft) {
    SimulatorEnvironment sim;
    ASSERT_TRUE(LoadBoardLibrary(program()));
    ASSERT_TRUE(QlInitialBoards());
    ASSERT_TRUE(QlOpen(0));
    bool stop = false;
    const TBoardReport report = RunBringUp(
        program(), 0, TLimitsTable{}, [&stop] { return stop; },
        [&stop](const TBoardReport&, const TCheck&) { stop = true; });
    UnloadBoardLibrary();
    ASSERT_GT(report.checks.size(), 1u);
    EXPECT_EQ(report.checks[0].result, CheckResult::Pass);
    for (size_t i = 1; i < report.checks.size(); ++i) {
        EXPECT_EQ(report.checks[i].result, CheckResult::Skipped);
        EXPECT_EQ(report.checks[i].detail, QStringLiteral("stopped before it ran"));
    }
}

// The command line's exit status and files: 0 all passed, 1 a check failed, 2 could not run.
TEST_P(BringUp, CommandLineExitStatus) {
    struct Case {
        const char* what;
        std::string config; // empty: the default board set
        QStringList arguments;
        int status;
        int reports;
        const char* err = ""; // what standard error says
    };
    const std::string noBoards = "# no boards\n";
    const QString folder = out.path();
    QTemporaryDir limits;
    int files = 0;
    const auto limitsFile = [&](const std::string& text) {
        const QString path = limits.filePath(QStringLiteral("limits%1.ini").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.c_str());
        return path;
    };
    // Counters that count the 20 MHz test timebase: twice what they should.
    const std::string stuckCounter = TwoBoards(program(), "ctr_source_stuck = 11\n");
    const std::string model = isDsa(program()) ? "0x1210" : "0x1120";
    const std::vector<Case> cases{
        {"help", {}, {QStringLiteral("--help")}, 0, 0},
        {"all boards",
         {},
         {QStringLiteral("--bring-up"), QStringLiteral("--out"), folder},
         0,
         isDsa(program()) ? 5 : 4},
        {"one board",
         {},
         {QStringLiteral("--bring-up"), QStringLiteral("--board"), QStringLiteral("1"),
          QStringLiteral("--out"), folder},
         0,
         1},
        {"a failed check",
         WriteFaultOnBoard1(),
         {QStringLiteral("--bring-up"), QStringLiteral("--out"), folder},
         1,
         2},
        {"no such board",
         {},
         {QStringLiteral("--bring-up"), QStringLiteral("--board"), QStringLiteral("9"),
          QStringLiteral("--out"), folder},
         2,
         0},
        {"bad board number",
         {},
         {QStringLiteral("--bring-up"), QStringLiteral("--board"), QStringLiteral("x")},
         2,
         0},
        {"unknown option", {}, {QStringLiteral("--bring-up"), QStringLiteral("--fast")}, 2, 0},
        {"limits without a file",
         {},
         {QStringLiteral("--bring-up"), QStringLiteral("--limits")},
         2,
         0},
        {"a bad limits file",
         {},
         {QStringLiteral("--bring-up"), QStringLiteral("--out"), folder, QStringLiteral("--limits"),
          limitsFile("[default]\n\ncounter_tolerance_ppm = wide\n")},
         2,
         0,
         "limits1.ini, line 3: counter_tolerance_ppm needs a positive number: wide"},
        {"a missing limits file",
         {},
         {QStringLiteral("--bring-up"), QStringLiteral("--limits"),
          QStringLiteral("/nonexistent/l.ini")},
         2,
         0},
        // A counter on the wrong source, judged by the built-in limits, then by a file that
        // lets the model's counters be a whole timebase off.
        {"a faulty counter",
         stuckCounter,
         {QStringLiteral("--bring-up"), QStringLiteral("--out"), folder},
         1,
         2},
        {"a faulty counter the limits allow",
         stuckCounter,
         {QStringLiteral("--bring-up"), QStringLiteral("--out"), folder, QStringLiteral("--limits"),
          limitsFile("[" + model + "]\ncounter_tolerance_ppm = 1000001\n")},
         0,
         2},
        {"no board",
         noBoards,
         {QStringLiteral("--bring-up"), QStringLiteral("--out"), folder},
         2,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatorEnvironment sim(c.config);
        QDir(folder).removeRecursively();
        const CommandRun run = RunCommand(program(), c.arguments);
        EXPECT_EQ(run.status, c.status) << run.out.toStdString() << run.err.toStdString();
        const QStringList json = Reports(folder, QStringLiteral("json"));
        EXPECT_EQ(json.size(), c.reports);
        EXPECT_EQ(Reports(folder, QStringLiteral("html")).size(), json.size());
        // One line per check and board, then one per board naming its report.
        for (const QString& name : json)
            EXPECT_TRUE(run.out.contains(name)) << run.out.toStdString();
        if (c.status == 2) {
            EXPECT_FALSE(run.err.isEmpty());
        }
        EXPECT_TRUE(run.err.contains(QLatin1String(c.err))) << run.err.toStdString();
    }
    EXPECT_FALSE(BoardLibraryLoaded()) << "the command unloads the library it loaded";
}

// Without its library the command cannot run.
TEST_P(BringUp, CommandLineWithoutTheLibrary) {
    SimulatorEnvironment sim;
    ::setenv("QL_BOARD_LIBRARY", "/nonexistent/board-library.so", 1);
    const CommandRun run = RunCommand(program(), {QStringLiteral("--bring-up")});
    ::unsetenv("QL_BOARD_LIBRARY");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QLatin1String("board-library.so"))) << run.err.toStdString();
}

// The fields of a JSON value and their types, one "path:type" each, sorted; an array's
// elements share the path "name[]".
QStringList FieldsOf(const QJsonValue& value, const QString& path = {}) {
    static const char* const types[] = {"null", "bool", "number", "string", "array", "object"};
    QStringList fields;
    if (!path.isEmpty()) fields << path + u':' + QLatin1String(types[int(value.type())]);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            fields << FieldsOf(it.value(), path.isEmpty() ? it.key() : path + u'.' + it.key());
    }
    if (value.isArray())
        for (const QJsonValue& element : value.toArray())
            fields << FieldsOf(element, path + QStringLiteral("[]"));
    fields.removeDuplicates();
    fields.sort();
    return fields;
}

// The example of a JSON report the README gives.
QJsonObject ReadmeExample() {
    QFile readme(QStringLiteral(QL_README));
    EXPECT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf(QLatin1String("## Bring-up test"));
    const qsizetype begin = text.indexOf(QLatin1String("```json\n"), section);
    const qsizetype end = text.indexOf(QLatin1String("\n```"), begin + 1);
    EXPECT_TRUE(section >= 0 && begin > section && end > begin);
    QJsonParseError error{};
    const QJsonDocument example =
        QJsonDocument::fromJson(text.mid(begin + 8, end - begin - 8).toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return example.object();
}

// A board's reports with a failed check: the JSON holds exactly the fields the README
// documents, under a name of serial and start time; the HTML page names the failed check and
// what to look at before its table.
TEST_P(BringUp, ReportsOfAFailedCheck) {
    SimulatorEnvironment sim(WriteFaultOnBoard1());
    const CommandRun run =
        RunCommand(program(), {QStringLiteral("--bring-up"), QStringLiteral("--board"),
                               QStringLiteral("1"), QStringLiteral("--out"), out.path()});
    ASSERT_EQ(run.status, 1) << run.out.toStdString() << run.err.toStdString();
    const QStringList json = Reports(out.path(), QStringLiteral("json"));
    ASSERT_EQ(json.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^01010032-\\d{8}-\\d{6}\\.json$"))
                    .match(json[0])
                    .hasMatch())
        << json[0].toStdString();

    const QJsonObject root = ReadJson(QDir(out.path()).filePath(json[0]));
    EXPECT_EQ(FieldsOf(root), FieldsOf(ReadmeExample()));
    EXPECT_EQ(root[QLatin1String("program")].toString(), ProgramName(program()));
    EXPECT_FALSE(root[QLatin1String("version")].toString().isEmpty());
    EXPECT_TRUE(
        QDateTime::fromString(root[QLatin1String("started")].toString(), Qt::ISODate).isValid());
    const QJsonArray boards = root[QLatin1String("boards")].toArray();
    ASSERT_EQ(boards.size(), 1);
    const QJsonObject board = boards[0].toObject();
    EXPECT_EQ(board[QLatin1String("serial")].toString(), QStringLiteral("01010032"));
    EXPECT_EQ(board[QLatin1String("result")].toString(), QStringLiteral("fail"));
    QStringList results;
    QString failedDetail;
    for (const QJsonValue& value : board[QLatin1String("checks")].toArray()) {
        const QJsonObject check = value.toObject();
        const QString result = check[QLatin1String("result")].toString();
        EXPECT_TRUE(QStringList({"pass", "fail", "skipped"}).contains(result));
        results << check[QLatin1String("name")].toString() + QLatin1Char('=') + result;
        if (check[QLatin1String("name")].toString() == QLatin1String("Scratch registers"))
            failedDetail = check[QLatin1String("detail")].toString();
    }
    EXPECT_TRUE(results.contains(QStringLiteral("Scratch registers=fail")))
        << results.join(u' ').toStdString();
    ASSERT_FALSE(failedDetail.isEmpty());

    QFile html(QDir(out.path()).filePath(QFileInfo(json[0]).completeBaseName() + ".html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    const qsizetype lookAt = page.indexOf(QLatin1String("<h2>To look at</h2>"));
    EXPECT_GE(lookAt, 0);
    EXPECT_LT(lookAt, page.indexOf(QLatin1String("<h2>Checks</h2>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<li><b>Scratch registers</b>: ") +
                              failedDetail.toHtmlEscaped()))
        << page.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, BringUp, ::testing::Values(Program::Daq, Program::Dsa),
                         ProgramLabel);

// A second report of the same board and second gets a name of its own.
TEST(BringUpReport, NeverOverwritesAnEarlierReport) {
    QTemporaryDir out;
    TBoardReport board;
    board.serial = QStringLiteral("01020003");
    board.checks.push_back({QStringLiteral("Identity"), CheckResult::Pass, {}, {}, {}, 0});
    const TBringUpRun run{Program::Daq, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)),
                          QStringLiteral("bench")};
    QStringList written;
    for (int i = 0; i < 3; ++i) {
        QString error;
        written << QFileInfo(WriteBringUpReports(out.path(), run, board, error)).fileName();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    EXPECT_EQ(written, (QStringList{"01020003-20260304-050607", "01020003-20260304-050607-2",
                                    "01020003-20260304-050607-3"}));
    EXPECT_EQ(Reports(out.path(), QStringLiteral("html")).size(), 3);
}

} // namespace
