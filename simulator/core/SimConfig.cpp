/*
 * Turns the substitute-board configuration text into a SimConfig, or builds built-in boards when
 * no file is named. parseSimConfig reads line by line and drops everything after '#'. Each
 * bracketed heading is matched against kSections; its open function appends a fresh record, except
 * for [clock] and [store]. Each following key = value line goes to that section's setter, which
 * for list sections edits the record just appended. Every error throws runtime_error naming the
 * offending line. loadSimConfig reads the file named by QLSIM_CONFIG, or falls back to
 * defaultSimConfig.
 */
#include "simulator/core/SimConfig.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace sim {
namespace {

using Field =
    std::variant<uint32_t BoardDef::*, int32_t BoardDef::*, uint16_t BoardDef::*, bool BoardDef::*>;

// Ties a key in the text to the BoardDef member it sets; the variant holds a pointer to member, so
// one table covers fields of four types.
struct Key {
    const char* name;
    Field field;
};

// Searched linearly by setBoard; a name must match exactly, since case and spacing are not folded.
const Key kBoardKeys[] = {
    {"model", &BoardDef::model},
    {"board_type", &BoardDef::boardType},
    {"seq_no", &BoardDef::seqNo},
    {"sub_board_type", &BoardDef::subBoardType},
    {"sub_seq_no", &BoardDef::subSeqNo},
    {"slot", &BoardDef::slot},
    {"bus", &BoardDef::bus},
    {"mode", &BoardDef::mode},
    {"master", &BoardDef::master},
    {"term", &BoardDef::term},
    {"fpga_main", &BoardDef::fpgaMain},
    {"fpga_sub", &BoardDef::fpgaSub},
    {"ai", &BoardDef::ai},
    {"ctr", &BoardDef::ctr},
    {"sub_ctr", &BoardDef::subCtr},
    {"di", &BoardDef::di},
    {"can", &BoardDef::can},
    {"max_rate", &BoardDef::maxRate},
    {"min_rate", &BoardDef::minRate},
    {"resolution", &BoardDef::resolution},
    {"input_range", &BoardDef::inputRange},
    {"timebase", &BoardDef::timebase},
    {"rs485", &BoardDef::rs485},
    {"uart", &BoardDef::uart},
    {"ext_trigger", &BoardDef::extTrigger},
    {"ext_clock", &BoardDef::extClock},
    {"ctr_clk_out", &BoardDef::ctrClkOut},
    {"ctr_shared_di", &BoardDef::ctrSharedDi},
    {"multiplex", &BoardDef::multiplex},
    {"extra_ctr", &BoardDef::extraCtr},
    {"ctr_adj", &BoardDef::ctrAdj},
    {"sub_ctr_support", &BoardDef::subCtrSupport},
    {"ai_amp", &BoardDef::aiAmp},
    {"ext_pll", &BoardDef::extPll},
    {"di32", &BoardDef::di32},
    {"ctr_filter", &BoardDef::ctrFilter},
    {"di_filter", &BoardDef::diFilter},
    {"dio_out", &BoardDef::dioOut},
    {"ai_pair", &BoardDef::aiPair},
    {"packed", &BoardDef::packed},
    {"pxi", &BoardDef::pxi},
    {"ctr_preset", &BoardDef::ctrPreset},
    {"variant", &BoardDef::variant},
    {"ctr_source_stuck", &BoardDef::ctrSourceStuck},
    {"di_stuck_low", &BoardDef::diStuckLow},
    {"cal_ref_error_ppm", &BoardDef::calRefErrorPpm},
};

// Strips spaces, tabs and carriage returns at both ends; an all-blank string becomes empty.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

[[noreturn]] void fail(int line, const std::string& what) {
    throw std::runtime_error("substitute board configuration, line " + std::to_string(line) + ": " +
                             what);
}

// Decimal, or hexadecimal with 0x; a full match is required.
int64_t number(int line, const std::string& text) {
    // Empty text is refused before strtoll, which would otherwise read it as 0.
    if (text.empty()) fail(line, "a number is missing");
    errno = 0;
    char* end = nullptr;
    // Base 0 lets strtoll take 0x for hexadecimal; a leading 0 reads as octal, so 010 gives 8.
    const long long v = std::strtoll(text.c_str(), &end, 0);
    // errno catches values beyond long long, and *end catches trailing text such as "12x".
    if (errno || *end) fail(line, "not a number: " + text);
    return v;
}

// The value is parsed before the member's type is known; each type then checks it on its own.
void setField(BoardDef& b, const Field& field, int line, const std::string& value) {
    const int64_t v = number(line, value);
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(b.*member)>;
            // A bool takes only 0 or 1. Other types must fit their own limits: 70000 fails for a
            // uint16_t field, and -1 fails for a uint32_t one.
            if constexpr (std::is_same_v<T, bool>) {
                if (v != 0 && v != 1) fail(line, "expected 0 or 1: " + value);
                b.*member = v == 1;
            } else {
                if (v < int64_t(std::numeric_limits<T>::min()) ||
                    v > int64_t(std::numeric_limits<T>::max()))
                    fail(line, "out of range: " + value);
                b.*member = T(v);
            }
        },
        field);
}

void setFault(FaultDef& f, int line, const std::string& key, const std::string& value) {
    if (key == "entry")
        f.entry = value;
    else if (key == "board")
        f.board = uint32_t(number(line, value));
    else if (key == "code")
        f.code = int32_t(number(line, value));
    else if (key == "skip")
        f.skip = uint32_t(number(line, value));
    else if (key == "count")
        f.count = uint32_t(number(line, value));
    else
        fail(line, "unknown fault key: " + key);
}

// "realtime", "manual", or a positive multiple of real time.
Pacing pacing(int line, const std::string& value) {
    // Pacing{} is real time; "manual" sets the manual flag with a speed of 1.
    if (value == "realtime") return Pacing{};
    if (value == "manual") return Pacing{true, 1.0};
    errno = 0;
    char* end = nullptr;
    const double speed = std::strtod(value.c_str(), &end);
    // Empty text, trailing characters, infinity, NaN, zero and negatives are refused; "2.5" runs
    // at two and a half times real time.
    if (value.empty() || errno || *end || !std::isfinite(speed) || speed <= 0)
        fail(line, "expected realtime, manual or a multiple of real time: " + value);
    return Pacing{false, speed};
}

void setClock(SimConfig& c, int line, const std::string& key, const std::string& value) {
    if (key == "pacing")
        c.pacing = pacing(line, value);
    else
        fail(line, "unknown clock key: " + key);
}

void setOverflow(OverflowDef& o, int line, const std::string& key, const std::string& value) {
    if (key == "code") {
        o.code = int32_t(number(line, value));
        // Only the codes for a full board FIFO and an overwritten host buffer are accepted.
        if (o.code != QlError::FifoFull && o.code != QlError::BufferOverwrite)
            fail(line, "expected 2306 or 2308: " + value);
    } else if (key == "board") {
        o.board = uint32_t(number(line, value));
    } else if (key == "after") {
        const int64_t v = number(line, value);
        if (v < 0) fail(line, "out of range: " + value);
        o.after = uint64_t(v);
    } else {
        fail(line, "unknown overflow key: " + key);
    }
}

void setFlash(FlashDef& f, int line, const std::string& key, const std::string& value) {
    const int64_t v = number(line, value);
    // Checks that the value lies in [low, high] and returns it as uint32_t, failing otherwise.
    const auto inRange = [&](int64_t low, int64_t high) {
        if (v < low || v > high) fail(line, "out of range: " + value);
        return uint32_t(v);
    };
    // Limits for the timing keys, in microseconds.
    constexpr int64_t kMaxUs = 600000000; // ten minutes
    if (key == "board") {
        f.board = inRange(0, UINT32_MAX);
    } else if (key == "size") {
        // Sizes run from 256 bytes to 0x10000000 and must be whole multiples of 256.
        f.size = inRange(256, 0x10000000);
        if (f.size % 256) fail(line, "not a multiple of 256: " + value);
    } else if (key == "erase_us") {
        f.eraseUs = inRange(0, kMaxUs);
    } else if (key == "page_us") {
        f.pageUs = inRange(0, kMaxUs);
    } else if (key == "checksum_us") {
        f.checksumUs = inRange(0, kMaxUs);
    } else if (key == "stuck_erase") {
        f.stuckErase = inRange(0, 1) == 1;
    } else if (key == "stuck_page") {
        f.stuckPage = inRange(0, UINT32_MAX);
    } else if (key == "flip_byte") {
        f.flipByte = inRange(0, UINT32_MAX);
    } else if (key == "flip_bit") {
        f.flipBit = inRange(0, 7);
    } else {
        fail(line, "unknown flash key: " + key);
    }
}

// "board.bus" pairs separated by blanks: "0.0 1.1".
void setCable(CableDef& c, int line, const std::string& key, const std::string& value) {
    // A repeated buses line in one [cable] section appends to the same cable instead of replacing
    // it.
    if (key != "buses") fail(line, "unknown cable key: " + key);
    std::istringstream words(value);
    std::string word;
    // Words are separated by any whitespace; each must hold a dot, and only bus 0 or 1 is
    // accepted. "0.0 1.1" joins bus 0 of board 0 to bus 1 of board 1.
    while (words >> word) {
        const auto dot = word.find('.');
        if (dot == std::string::npos) fail(line, "expected board.bus: " + word);
        const int64_t board = number(line, word.substr(0, dot));
        const int64_t bus = number(line, word.substr(dot + 1));
        if (board < 0 || bus < 0 || bus > 1) fail(line, "out of range: " + word);
        c.buses.emplace_back(uint32_t(board), uint32_t(bus));
    }
    // Checked after the loop, so a blank value is refused.
    if (c.buses.empty()) fail(line, "a cable needs buses");
}

void setCanFault(CanFaultDef& f, int line, const std::string& key, const std::string& value) {
    if (key == "board") {
        f.board = uint32_t(number(line, value));
    } else if (key == "bus") {
        const int64_t bus = number(line, value);
        if (bus < 0 || bus > 1) fail(line, "out of range: " + value);
        f.bus = uint32_t(bus);
    } else if (key == "kind") {
        // "silent" sets silent, and "bus" clears it.
        if (value != "bus" && value != "silent") fail(line, "expected bus or silent: " + value);
        f.silent = value == "silent";
    } else {
        fail(line, "unknown can fault key: " + key);
    }
}

void setStore(StoreDef& d, int line, const std::string& key, const std::string& value) {
    // The value is parsed before the key is looked at, so a non-number fails as "not a number"
    // even under an unknown key.
    const int64_t v = number(line, value);
    // An unknown key and a value out of range share one message.
    if (key == "queue_blocks" && v >= 1 && v <= 1 << 20)
        d.queueBlocks = uint32_t(v);
    else if (key == "stall" && (v == 0 || v == 1))
        d.stall = v != 0;
    else
        fail(line, "unknown store key or value out of range: " + key);
}

} // namespace

// The last entry that names no board, or names this board, wins. With entries [no board] and
// [board 2], board 2 gets the second and board 1 the first; with no match, a default FlashDef is
// returned.
FlashDef SimConfig::flashOf(uint32_t board) const {
    FlashDef found;
    for (const FlashDef& f : flashes)
        if (!f.board || *f.board == board) found = f;
    return found;
}

namespace {

void setBoard(BoardDef& b, int line, const std::string& key, const std::string& value) {
    // "param.N" sets raw parameter N. N may be any 32-bit id, and the value may be anything from
    // INT32_MIN to 0xFFFFFFFF, stored as uint32_t, so -1 becomes 0xFFFFFFFF.
    if (key.rfind("param.", 0) == 0) {
        const int64_t id = number(line, key.substr(6));
        const int64_t v = number(line, value);
        if (id < 0 || id > 0xFFFFFFFFll || v < INT32_MIN || v > 0xFFFFFFFFll)
            fail(line, "out of range: " + key + " = " + value);
        b.params[uint32_t(id)] = uint32_t(v);
    } else if (key == "rs485_device" || key == "uart_device") {
        if (value != "responder" && value != "loopback" && value != "fpga" && value != "pty" &&
            value != "none")
            fail(line, "expected responder, loopback, fpga, pty or none: " + value);
        (key == "rs485_device" ? b.rs485Device : b.uartDevice) = value;
    } else {
        const Key* k = nullptr;
        for (const Key& candidate : kBoardKeys)
            if (key == candidate.name) k = &candidate;
        if (!k) fail(line, "unknown board key: " + key);
        setField(b, k->field, line, value);
    }
}

// A section of the text: its heading, what the heading opens, and what each key of it sets.
// A heading that repeats adds another entry to its list (boards, faults, ...); [clock] and
// [store] set one record.
struct Section {
    // Compared with the whole trimmed line, so "[ board ]" is an unknown section.
    const char* heading;
    // Runs at each occurrence of the heading, before any of its keys.
    void (*open)(SimConfig& c);
    void (*set)(SimConfig& c, int line, const std::string& key, const std::string& value);
};

// List is a pointer to a vector member of SimConfig; each heading appends one default record.
template <auto List> void addEntry(SimConfig& c) {
    (c.*List).emplace_back();
}

template <auto List, auto Set>
void setLast(SimConfig& c, int line, const std::string& key, const std::string& value) {
    // back() is never on an empty list here, because a section is set only after its open function
    // has appended a record.
    Set((c.*List).back(), line, key, value);
}

void noEntry(SimConfig&) {}

void setStoreOf(SimConfig& c, int line, const std::string& key, const std::string& value) {
    setStore(c.store, line, key, value);
}

// Maps each heading to its open and set functions; parseSimConfig searches it linearly by heading.
const Section kSections[] = {
    {"[board]", addEntry<&SimConfig::boards>, setLast<&SimConfig::boards, setBoard>},
    {"[fault]", addEntry<&SimConfig::faults>, setLast<&SimConfig::faults, setFault>},
    {"[clock]", noEntry, setClock},
    {"[overflow]", addEntry<&SimConfig::overflows>, setLast<&SimConfig::overflows, setOverflow>},
    {"[flash]", addEntry<&SimConfig::flashes>, setLast<&SimConfig::flashes, setFlash>},
    {"[cable]", addEntry<&SimConfig::cables>, setLast<&SimConfig::cables, setCable>},
    {"[can fault]", addEntry<&SimConfig::canFaults>, setLast<&SimConfig::canFaults, setCanFault>},
    {"[store]", noEntry, setStoreOf},
};

} // namespace

SimConfig parseSimConfig(const std::string& text) {
    SimConfig config;
    const Section* section = nullptr;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        // A '#' anywhere ends the line's content, including inside a value.
        const std::string s = trim(raw.substr(0, raw.find('#')));
        if (s.empty()) continue;
        if (s.front() == '[') {
            // Cleared before the lookup; an unknown heading fails at once, so keys never reach the
            // previous section.
            section = nullptr;
            for (const Section& candidate : kSections)
                if (s == candidate.heading) section = &candidate;
            if (!section) fail(line, "unknown section: " + s);
            section->open(config);
            continue;
        }
        // The first '=' splits key from value, so the value may contain further '=' signs.
        const auto eq = s.find('=');
        // A line without '=' is reported before one that lies outside any section.
        if (eq == std::string::npos) fail(line, "expected key = value");
        if (!section) fail(line, "key outside a section");
        section->set(config, line, trim(s.substr(0, eq)), trim(s.substr(eq + 1)));
    }
    // Checked only after every line, because a fault's entry key may follow its other keys.
    for (const FaultDef& f : config.faults)
        if (f.entry.empty())
            throw std::runtime_error("substitute board configuration: a fault names no entry");
    return config;
}

// The data-acquisition flavour gets a chain of four boards in slots 3..6; any other flavour gets
// six boards in slots 3..8. In each chain the first board is the master and the last terminates
// the chain.
SimConfig defaultSimConfig(Flavour flavour) {
    SimConfig c;
    if (flavour == Flavour::Daq) {
        // The master of a chain: counters with clock outputs, DI, CAN and RS-485.
        BoardDef master;
        master.model = 0x1120;
        master.seqNo = 0x0001;
        master.slot = 3;
        master.mode = QlBoardMode::Master;
        master.master = true;
        master.ai = 16;
        master.ctr = 4;
        master.di = 1;
        master.di32 = true;
        master.can = 2;
        master.rs485 = true;
        master.ctrClkOut = true;
        master.ctrSharedDi = true;
        master.multiplex = true;
        master.extraCtr = true;
        master.aiPair = true;
        master.maxRate = 100000;
        master.timebase = 80000000;
        c.boards.push_back(master);

        // A 5 MHz board with analog-input DAC set-up and firmware download.
        BoardDef fast;
        fast.model = 0x4190;
        fast.seqNo = 0x0002;
        fast.slot = 4;
        fast.mode = QlBoardMode::Slave;
        fast.ai = 8;
        fast.maxRate = 5000000;
        fast.timebase = 80000000;
        fast.inputRange = 5; // the programs scale these models by 5 V per full scale
        fast.fpgaMain = 0x210;
        fast.ctrAdj = true; // the counter-adjustment circuit of the 5 MHz boards
        c.boards.push_back(fast);

        // Counter adjustment on an expansion module (model bit 4) and sub-counters.
        BoardDef adj;
        adj.model = 0x1110;
        adj.seqNo = 0x0003;
        adj.subBoardType = 0x0102;
        adj.subSeqNo = 0x0003;
        adj.slot = 5;
        adj.mode = QlBoardMode::Slave;
        adj.ai = 16;
        adj.ctr = 8;
        adj.subCtr = 4;
        adj.subCtrSupport = true;
        adj.ctrAdj = true;
        adj.di = 1;
        adj.dioOut = true;
        adj.maxRate = 100000;
        adj.timebase = 80000000;
        c.boards.push_back(adj);

        // The last slave of the chain, terminating it; its RS-485 line reaches a sub-board too
        // (model bit 0x2000).
        BoardDef slave;
        slave.model = 0x2110;
        slave.seqNo = 0x0004;
        slave.subBoardType = 0x0103;
        slave.subSeqNo = 0x0004;
        slave.slot = 6;
        slave.mode = QlBoardMode::SlaveTerm;
        slave.term = true;
        slave.ai = 32;
        slave.rs485 = true;
        slave.maxRate = 100000;
        slave.timebase = 80000000;
        c.boards.push_back(slave);
    } else {
        // A standard board: counters, DI, CAN, RS-485 and UART.
        BoardDef standard;
        standard.model = 0x1210;
        standard.boardType = 0x0201;
        standard.seqNo = 0x0001;
        standard.slot = 3;
        standard.mode = QlBoardMode::Master;
        standard.master = true;
        standard.ai = 16;
        standard.ctr = 4;
        standard.di = 1;
        standard.can = 2;
        standard.rs485 = true;
        standard.uart = true;
        standard.ctrClkOut = true;
        standard.dioOut = true;
        standard.extPll = true;
        standard.maxRate = 204800;
        standard.resolution = 24;
        standard.timebase = 26214400;
        standard.variant = 0x40; // ten calibration modes
        c.boards.push_back(standard);

        // An older model with the older clock-output layout.
        BoardDef older;
        older.model = 0x121B;
        older.boardType = 0x0201;
        older.seqNo = 0x0002;
        older.slot = 4;
        older.mode = QlBoardMode::Slave;
        older.ai = 16;
        older.ctr = 2;
        older.maxRate = 102400;
        older.resolution = 24;
        older.timebase = 26214400;
        c.boards.push_back(older);

        // Input amplifiers (ICP, AC coupling) and the shift-register control.
        BoardDef amp;
        // Counter adjustment on the main board (bit 14) and on an expansion module (bit 7).
        amp.model = 0x4290;
        amp.boardType = 0x0201;
        amp.seqNo = 0x0003;
        amp.slot = 5;
        amp.mode = QlBoardMode::SlaveMaster;
        amp.ai = 8;
        amp.aiAmp = true;
        amp.packed = true;
        amp.ctr = 2;
        amp.ctrAdj = true;
        amp.subCtr = 2;
        amp.subCtrSupport = true;
        amp.maxRate = 204800;
        amp.resolution = 24;
        amp.timebase = 26214400;
        c.boards.push_back(amp);

        // A model with bit 15 and input amplifiers: fewer counter pins, no DIO output, the
        // narrow form of the shift-register control.
        BoardDef b15;
        b15.model = 0x8210;
        b15.boardType = 0x0201;
        b15.seqNo = 0x0004;
        b15.slot = 6;
        b15.mode = QlBoardMode::Slave;
        b15.ai = 4;
        b15.aiAmp = true;
        b15.ctr = 2;
        b15.di = 1;
        b15.ctrAdj = true; // the smaller main-board circuit of these models
        b15.maxRate = 204800;
        b15.resolution = 24;
        b15.timebase = 26214400;
        c.boards.push_back(b15);

        // The last slave of the chain, terminating it: counter clock outputs that take effect
        // (its configuration word lacks the variant bit that makes a board keep its outputs)
        // and an RS-485 line that reaches a sub-board too (model bit 0x2000).
        BoardDef last;
        last.model = 0x2420;
        last.boardType = 0x0201;
        last.seqNo = 0x0005;
        last.subBoardType = 0x0203;
        last.subSeqNo = 0x0005;
        last.slot = 7;
        last.mode = QlBoardMode::SlaveTerm;
        last.term = true;
        last.ai = 32;
        last.ctr = 4;
        last.di = 1;
        last.ctrClkOut = true;
        last.rs485 = true;
        last.maxRate = 204800;
        last.resolution = 24;
        last.timebase = 26214400;
        c.boards.push_back(last);
    }
    return c;
}

SimConfig loadSimConfig(Flavour flavour) {
    // An unset or empty variable selects the built-in boards; a named file that cannot be opened
    // throws instead of falling back.
    const char* path = std::getenv("QLSIM_CONFIG");
    if (!path || !*path) return defaultSimConfig(flavour);
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(std::string("cannot read substitute board configuration ") + path);
    std::ostringstream text;
    // The whole file is read into memory first, so parse errors give line numbers within the file.
    text << in.rdbuf();
    return parseSimConfig(text.str());
}

} // namespace sim
