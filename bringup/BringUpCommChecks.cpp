#include "bringup/BringUpCommChecks.h"

#include "board/BoardLibrary.h"
#include "board/LibraryHandles.h"
#include "board/ModelBits.h"
#include "board/ParamIds.h"

#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace {

using std::chrono::milliseconds;

// Runs `undo` when the check leaves, also when it fails part way or throws.
template <class Undo> class PutBack {
public:
    explicit PutBack(Undo undo) : FUndo(std::move(undo)) {}
    ~PutBack() { FUndo(); }
    PutBack(const PutBack&) = delete;
    PutBack& operator=(const PutBack&) = delete;

private:
    Undo FUndo;
};

TCheck Skipped(QString measured, QString detail) {
    return {{}, CheckResult::Skipped, std::move(measured), {}, std::move(detail)};
}

// A skip when the board's capabilities are unknown or it lacks `what`.
std::optional<TCheck> Lacks(const TBoardContext& c, bool TSpecInfo::*capability,
                            const QString& what) {
    if (!c.spec) return Skipped(QStringLiteral("capabilities unknown"), c.recordFailure);
    if (!(*c.spec.*capability))
        return Skipped(QStringLiteral("no ") + what, QStringLiteral("the board has no ") + what);
    return std::nullopt;
}

// ---- Serial ports ----

// A query line-oriented devices answer, and a loopback returns as it is.
constexpr char kQuery[] = "*IDN?\r\n";
constexpr int kQueryBytes = sizeof kQuery - 1;
// The rate the check talks at: 9600 baud, the bench devices' rate (index 0).
constexpr int32_t kRate9600 = 0;
// The query, a device's time to think and an answer of a few dozen characters at 9600 baud.
constexpr milliseconds kAnswerTime{300};
// An answer longer than this is not a line a device would give.
constexpr int kMaxAnswer = 1024;

struct TSerialEntries {
    decltype(QlOpenRS485)& open;
    decltype(QlWriteRS485)& write;
    decltype(QlReadRS485)& read;
};

// A port's rate (index) and whether the line goes to the sub-board.
struct TLineSetting {
    int32_t rate = kRate9600;
    bool subBoard = false;
};

struct TPortSettings {
    std::function<std::optional<TLineSetting>()> get;
    std::function<bool(const TLineSetting&)> set;
    bool canRoute = false; // the line can be routed to the sub-board
};

struct TAnswer {
    QByteArray bytes;
    QString error; // the port refused a write or a read
};

// Sends the query and collects what comes back up to a line end, within the answer time.
TAnswer Ask(const TBoardContext& c, const TSerialEntries& port) {
    TAnswer answer;
    std::array<uint8_t, 256> buffer{};
    // Bytes left from before are not the answer.
    for (int i = 0; i < 16 && port.read(c.board, buffer.data(), buffer.size()) > 0; ++i) {
    }
    if (!port.write(c.board, reinterpret_cast<const uint8_t*>(kQuery), kQueryBytes)) {
        answer.error = QStringLiteral("the port refused the query: ") + FailureReason(c);
        return answer;
    }
    WaitFor(c, kAnswerTime, [&] {
        const int32_t n = port.read(c.board, buffer.data(), buffer.size());
        if (n < 0) {
            answer.error = QStringLiteral("the port refused a read: ") + FailureReason(c);
            return true;
        }
        answer.bytes.append(reinterpret_cast<const char*>(buffer.data()), n);
        return answer.bytes.contains('\n') || answer.bytes.size() > kMaxAnswer;
    });
    return answer;
}

bool IsTextLine(const QByteArray& bytes) {
    if (!bytes.endsWith('\n')) return false;
    for (const char ch : bytes)
        if ((ch < ' ' || ch > '~') && ch != '\r' && ch != '\n') return false;
    return true;
}

// What one route's answer says, or the problem with it.
QString JudgeAnswer(const TAnswer& answer, QString& problem) {
    if (!answer.error.isEmpty()) {
        problem = answer.error;
        return QStringLiteral("no exchange");
    }
    if (answer.bytes.isEmpty()) {
        problem = QStringLiteral("no answer within %1 ms").arg(kAnswerTime.count());
        return QStringLiteral("no answer");
    }
    if (answer.bytes == QByteArray(kQuery, kQueryBytes)) return QStringLiteral("loopback");
    if (!IsTextLine(answer.bytes)) {
        problem = QStringLiteral("the answer is no line of text: %1")
                      .arg(QString::fromLatin1(answer.bytes.toHex(' ')));
        return QStringLiteral("garbled answer");
    }
    return QStringLiteral("answer \"%1\"").arg(QString::fromLatin1(answer.bytes.trimmed()));
}

// Opens the port, asks on the main line and, where the board has one, the sub-board's, and
// puts the port's settings back and closes it whatever happens.
template <class Handle>
TCheck SerialCheck(const TBoardContext& c, const TSerialEntries& port,
                   const TPortSettings& settings) {
    TCheck check;
    check.expected = QStringLiteral("an answer to *IDN? within %1 ms at 9600 baud, or the query "
                                    "back from a loopback")
                         .arg(kAnswerTime.count());
    // A port a terminal holds open stays open; one the check opens, it closes. Reading no
    // bytes tells them apart: a closed port refuses every read.
    uint8_t none = 0;
    std::optional<Handle> opened;
    if (port.read(c.board, &none, 0) < 0) {
        if (!port.open(c.board)) {
            check.result = CheckResult::Fail;
            check.measured = QStringLiteral("port not opened");
            check.detail = QStringLiteral("the port could not be opened: %1: check the board's "
                                          "driver")
                               .arg(FailureReason(c));
            return check;
        }
        opened.emplace(c.board);
    }
    const std::optional<TLineSetting> original = settings.get();
    const PutBack restore([&] {
        if (original) settings.set(*original);
    });

    std::vector<std::pair<QString, TLineSetting>> routes{
        {QStringLiteral("main line"), {kRate9600, false}}};
    if (settings.canRoute) routes.push_back({QStringLiteral("sub-board"), {kRate9600, true}});
    QStringList measured, problems;
    for (const auto& [name, setting] : routes) {
        if (c.stopped()) break;
        QString problem;
        QString result;
        if (!settings.set(setting)) {
            problem = QStringLiteral("the port refused its settings: ") + FailureReason(c);
            result = QStringLiteral("not set");
        } else {
            const TAnswer answer = Ask(c, port);
            // A wait a stop cut short proves nothing.
            if (c.stopped()) break;
            result = JudgeAnswer(answer, problem);
        }
        measured << name + QStringLiteral(": ") + result;
        if (!problem.isEmpty()) problems << name + QStringLiteral(": ") + problem;
    }
    check.measured = measured.join(QStringLiteral("; "));
    if (!problems.isEmpty()) {
        check.result = CheckResult::Fail;
        check.detail = problems.join(QStringLiteral("; ")) +
                       QStringLiteral(": check the cable, the device's power and its rate");
    } else if (measured.size() < int(routes.size())) {
        check.result = CheckResult::Skipped;
        check.detail = QStringLiteral("stopped before every line was asked");
    }
    return check;
}

TPortSettings Rs485Settings(const TBoardContext& c) {
    TPortSettings s;
    s.canRoute = (c.spec->ModelNo & ModelBit::SubBoard) != 0;
    if (isDsa(c.program)) {
        s.get = [&c]() -> std::optional<TLineSetting> {
            dsa::TQlBoardRs485Prop p{};
            if (!QlGetPropRS485Dsa(c.board, &p)) return std::nullopt;
            return TLineSetting{p.BaudRate, p.SelSubBoard != 0};
        };
        s.set = [&c](const TLineSetting& line) {
            dsa::TQlBoardRs485Prop p{};
            p.BaudRate = line.rate;
            p.SelSubBoard = line.subBoard;
            return QlSetPropRS485Dsa(c.board, p);
        };
    } else {
        // The data-acquisition boards' line always runs at 9600 baud.
        s.get = [&c]() -> std::optional<TLineSetting> {
            daq::TQlBoardRs485Prop p{};
            if (!QlGetPropRS485Daq(c.board, &p)) return std::nullopt;
            return TLineSetting{kRate9600, p.SelSubBoard != 0};
        };
        s.set = [&c](const TLineSetting& line) {
            return QlSetPropRS485Daq(c.board, daq::TQlBoardRs485Prop{uint8_t(line.subBoard)});
        };
    }
    return s;
}

// ---- CAN ----

constexpr int32_t kCanRate = 500000;
// The board moves received frames to the host every polling time (10 ms at power-on).
constexpr milliseconds kFrameTime{250};
constexpr uint32_t kCanId = 0x5A0; // bus b sends kCanId + b

bool SetCanProp(const TBoardContext& c, uint32_t bus, const TQlBoardCanProp& prop) {
    return isDsa(c.program) ? QlSetPropCANDsa(c.board, bus, prop)
                            : QlSetPropCANDaq(c.board, bus, &prop);
}

bool IsFrameFrom(const TQlCanRawFrame& raw, uint32_t receiver, const TQlBoardCanFrame& sent) {
    constexpr uint32_t kExtended = 1u << 30, kRemote = 1u << 29;
    return raw.IdWord >> 31 == receiver && !(raw.IdWord & (kExtended | kRemote)) &&
           ((raw.IdWord >> 18) & 0x7FF) == sent.ArbitrationId &&
           ((raw.InfoWord >> 24) & 0xF) == sent.DataLength && raw.Data[0] == sent.Data[0] &&
           raw.Data[1] == sent.Data[1];
}

// Sends one frame from `from` and waits for the other bus to receive it.
QString SendAcross(const TBoardContext& c, uint32_t from) {
    const uint32_t to = 1 - from;
    TQlBoardCanFrame frame{};
    frame.CanNo = uint8_t(from);
    frame.ArbitrationId = kCanId + from;
    frame.DataLength = 2;
    frame.Data[0] = 0xB0;
    frame.Data[1] = uint8_t(from);
    if (QlWriteCAN(c.board, &frame, 1) < 0)
        return QStringLiteral("bus %1 could not send: %2").arg(from).arg(FailureReason(c));
    const bool arrived = WaitFor(c, kFrameTime, [&] {
        const TQlCanRawFrame* frames = nullptr;
        const int32_t n = QlReadCANRawFrame(c.board, &frames);
        for (int32_t i = 0; i < n; ++i)
            if (IsFrameFrom(frames[i], to, frame)) return true;
        return false;
    });
    if (arrived) return {};
    return QStringLiteral("bus %1 did not receive the frame of bus %2 within %3 ms")
        .arg(to)
        .arg(from)
        .arg(kFrameTime.count());
}

} // namespace

TCheck Rs485Answers(const TBoardContext& c) {
    if (auto skip = Lacks(c, &TSpecInfo::SupportRs485, QStringLiteral("RS-485 port"))) return *skip;
    return SerialCheck<Rs485PortHandle>(c, {QlOpenRS485, QlWriteRS485, QlReadRS485},
                                        Rs485Settings(c));
}

TCheck UartAnswers(const TBoardContext& c) {
    if (auto skip = Lacks(c, &TSpecInfo::SupportUart, QStringLiteral("UART port"))) return *skip;
    TPortSettings settings;
    settings.get = [&c]() -> std::optional<TLineSetting> {
        dsa::TQlBoardUartProp p{};
        if (!QlGetPropUart(c.board, &p)) return std::nullopt;
        return TLineSetting{p.BaudRate, false};
    };
    settings.set = [&c](const TLineSetting& line) {
        return QlSetPropUart(c.board, dsa::TQlBoardUartProp{line.rate});
    };
    return SerialCheck<UartPortHandle>(c, {QlOpenUart, QlWriteUart, QlReadUart}, settings);
}

TCheck CanFramesCross(const TBoardContext& c) {
    if (auto skip = Lacks(c, &TSpecInfo::SupportCAN, QStringLiteral("CAN buses"))) return *skip;
    TCheck check;
    check.expected = QStringLiteral("a frame each way between bus 0 and bus 1 at %1 kbit/s; "
                                    "error counters 0 afterwards")
                         .arg(kCanRate / 1000);
    const auto failed = [&check](QString measured, QString detail) {
        check.result = CheckResult::Fail;
        check.measured = std::move(measured);
        check.detail = std::move(detail);
        return check;
    };
    // CAN a terminal holds open stays open (its settings answer only while it is); CAN the
    // check opens, it closes.
    std::array<TQlBoardCanProp, 2> original{};
    std::optional<CanPortHandle> opened;
    if (!QlGetPropCAN(c.board, 0, &original[0])) {
        if (!QlOpenCAN(c.board))
            return failed(QStringLiteral("CAN not opened"),
                          QStringLiteral("CAN could not be opened: ") + FailureReason(c));
        opened.emplace(c.board);
    }
    const bool haveOriginal =
        QlGetPropCAN(c.board, 0, &original[0]) && QlGetPropCAN(c.board, 1, &original[1]);
    const PutBack restore([&] {
        if (haveOriginal)
            for (uint32_t bus = 0; bus < 2; ++bus)
                SetCanProp(c, bus, original[bus]);
    });
    for (uint32_t bus = 0; bus < 2; ++bus) {
        TQlBoardCanProp prop{};
        prop.Enabled = 1;
        prop.BaudRate = kCanRate;
        if (!SetCanProp(c, bus, prop))
            return failed(QStringLiteral("bus %1 not set").arg(bus),
                          QStringLiteral("bus %1 refused %2 bit/s: %3")
                              .arg(bus)
                              .arg(kCanRate)
                              .arg(FailureReason(c)));
    }
    if (!QlStartCAN(c.board))
        return failed(QStringLiteral("CAN not started"),
                      QStringLiteral("CAN could not be started: ") + FailureReason(c));
    const PutBack stopCan([&c] { QlStopCAN(c.board); });

    QStringList measured, problems;
    for (const uint32_t from : {0u, 1u}) {
        if (c.stopped()) break;
        const QString problem = SendAcross(c, from);
        if (c.stopped()) break; // a wait a stop cut short proves nothing
        measured << QStringLiteral("bus %1 to bus %2: %3")
                        .arg(from)
                        .arg(1 - from)
                        .arg(problem.isEmpty() ? QStringLiteral("received")
                                               : QStringLiteral("not received"));
        if (!problem.isEmpty()) problems << problem;
    }
    const bool stopped = measured.size() < 2;
    for (uint32_t bus = 0; bus < 2 && !stopped; ++bus) {
        uint32_t count = 0;
        if (!QlGetParam(c.board, QlParam::CanErrorCount(bus), &count)) {
            problems << QStringLiteral("error counter of bus %1 unreadable: %2")
                            .arg(bus)
                            .arg(FailureReason(c));
            continue;
        }
        measured << QStringLiteral("bus %1 error counter %2").arg(bus).arg(count);
        if (count != 0) problems << QStringLiteral("bus %1 counted %2 errors").arg(bus).arg(count);
    }
    check.measured = measured.join(QStringLiteral("; "));
    if (!problems.isEmpty()) {
        check.result = CheckResult::Fail;
        check.detail = problems.join(QStringLiteral("; ")) +
                       QStringLiteral(": check the CAN cable between the two buses and its "
                                      "termination");
    } else if (stopped) {
        check.result = CheckResult::Skipped;
        check.detail = QStringLiteral("stopped before a frame went each way");
    }
    return check;
}
