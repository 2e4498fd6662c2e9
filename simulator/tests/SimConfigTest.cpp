/*
 * Checks that parseSimConfig turns an INI-like text into board, fault, clock and overflow
 * definitions, and that defaultSimConfig yields usable board sets for each flavour. Each test
 * feeds a literal text and compares the parsed SimConfig field by field. Bad input must throw
 * std::runtime_error whose message names the offending line.
 */
#include "simulator/core/SimConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace sim;

TEST(SimConfig, ReadsBoardsAndFaults) {
    // Keys may be written with or without spaces around the equals sign, and a hash starts a
    // comment even after a value, as the seq_no line shows. Each [board] or [fault] header opens a
    // new entry in file order.
    const SimConfig c = parseSimConfig(R"(
# two boards and a fault
[board]
model = 0x4190
board_type = 0x0101
seq_no = 7          # trailing comment
mode = 0x10002
ai = 8
rs485 = 1
param.529 = 40
param.0x211 = 41
[board]
model=0x1120
[fault]
entry = QlSyncStart
code = 517
board = 1
skip = 2
count = 3
)");
    ASSERT_EQ(c.boards.size(), 2u);
    EXPECT_EQ(c.boards[0].model, 0x4190u);
    // The serial puts board_type in the upper 16 bits and seq_no in the lower: 0x0101 and 7 give
    // 0x01010007.
    EXPECT_EQ(c.boards[0].serial(), 0x01010007u);
    EXPECT_EQ(c.boards[0].mode, QlBoardMode::Slave);
    EXPECT_EQ(c.boards[0].ai, 8u);
    EXPECT_TRUE(c.boards[0].rs485);
    // 0x211 is 529 in hex, so both param lines name the same key and the map keeps one entry with
    // the value 41.
    EXPECT_EQ(c.boards[0].params, (std::map<uint32_t, uint32_t>{{529, 41}}))
        << "the later line wins";
    EXPECT_EQ(c.boards[1].model, 0x1120u);
    // A board section with only a model falls back to the defaults of a value-initialised
    // BoardDef.
    EXPECT_EQ(c.boards[1].ai, BoardDef{}.ai);
    ASSERT_EQ(c.faults.size(), 1u);
    EXPECT_EQ(c.faults[0].entry, "QlSyncStart");
    EXPECT_EQ(c.faults[0].code, QlError::CannotStart);
    EXPECT_EQ(c.faults[0].board, 1u);
    EXPECT_EQ(c.faults[0].skip, 2u);
    EXPECT_EQ(c.faults[0].count, 3u);
}

TEST(SimConfig, ReadsTheClockAndOverflows) {
    const struct {
        const char* pacing;
        bool manual;
        double speed;
    } clocks[] = {
        {"realtime", false, 1.0}, {"manual", true, 1.0}, {"2.5", false, 2.5}, {"0.5", false, 0.5}};
    for (const auto& c : clocks) {
        // Each pacing string is parsed alone in a [clock] section. A plain number becomes the
        // speed multiple with manual off, so "2.5" runs at two and a half times real time.
        const Pacing p = parseSimConfig(std::string("[clock]\npacing = ") + c.pacing + "\n").pacing;
        EXPECT_EQ(p.manual, c.manual) << c.pacing;
        EXPECT_EQ(p.speed, c.speed) << c.pacing;
    }
    EXPECT_FALSE(parseSimConfig("").pacing.manual) << "real time unless configured";

    // The second [overflow] section is empty, so it shows the defaults every overflow entry starts
    // from.
    const SimConfig c = parseSimConfig(R"(
[board]
ctr_preset = 0x7FFFFFF0
[overflow]
code = 2306
board = 1
after = 12
[overflow]
)");
    EXPECT_EQ(c.boards[0].ctrPreset, 0x7FFFFFF0u);
    ASSERT_EQ(c.overflows.size(), 2u);
    EXPECT_EQ(c.overflows[0].code, QlError::FifoFull);
    EXPECT_EQ(c.overflows[0].board, 1u);
    EXPECT_EQ(c.overflows[0].after, 12u);
    EXPECT_EQ(c.overflows[1].code, QlError::BufferOverwrite) << "buffer overwrite unless named";
    EXPECT_FALSE(c.overflows[1].board);
    EXPECT_EQ(c.overflows[1].after, 0u);
}

// Matching is by substring, so each expected text is only the start of the message. The fault case
// has no line number because the missing entry can only be detected once the section is complete.
TEST(SimConfig, RefusesBadInputNamingTheLine) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[board]\ncolour = 3\n", "line 2: unknown board key"},
        {"[board]\nai = sixteen\n", "line 2: not a number"},
        {"[board]\nseq_no = 0x10000\n", "line 2: out of range"},
        {"[board]\nrs485 = 2\n", "line 2: expected 0 or 1"},
        {"ai = 4\n", "line 1: key outside"},
        {"[boards]\n", "line 1: unknown section"},
        {"[board]\nai\n", "line 2: expected key = value"},
        {"[fault]\ncode = 5\n", "names no entry"},
        {"[board]\nparam.x = 5\n", "line 2: not a number"},
        {"[clock]\npacing = fast\n", "line 2: expected realtime, manual or a multiple"},
        {"[clock]\npacing = 0\n", "line 2: expected realtime, manual or a multiple"},
        {"[clock]\ntick = 1\n", "line 2: unknown clock key"},
        {"[overflow]\ncode = 2307\n", "line 2: expected 2306 or 2308"},
        {"[overflow]\nafter = -1\n", "line 2: out of range"},
    };
    for (const auto& c : cases) {
        try {
            parseSimConfig(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            // The message is printed on mismatch so the actual wording is visible in the failure
            // output.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

// Every predicate only needs one board in the set to match, so a default set may spread the
// features over several boards.
TEST(SimConfig, DefaultSetsCoverTheModelFamilies) {
    const SimConfig daq = defaultSimConfig(Flavour::Daq);
    ASSERT_GE(daq.boards.size(), 3u);
    // The lambda takes a generic predicate so each check below can pass its own condition.
    const auto hasDaq = [&](auto pred) {
        return std::any_of(daq.boards.begin(), daq.boards.end(), pred);
    };
    EXPECT_TRUE(hasDaq([](const BoardDef& b) {
        return b.master && b.ctr > 0 && b.ctrClkOut && b.di > 0 && b.can > 0 && b.rs485;
    }));
    EXPECT_TRUE(hasDaq([](const BoardDef& b) {
        return (b.model & 0x4190) == 0x4190 || (b.model & 0x41A0) == 0x41A0;
    }));
    EXPECT_TRUE(hasDaq([](const BoardDef& b) { return b.ctrAdj && (b.model & 0x10); }));
    EXPECT_TRUE(hasDaq([](const BoardDef& b) {
        return b.mode == QlBoardMode::Slave || b.mode == QlBoardMode::SlaveTerm;
    }));

    // The Dsa set is checked the same way with its own model ranges and features.
    const SimConfig dsa = defaultSimConfig(Flavour::Dsa);
    ASSERT_GE(dsa.boards.size(), 3u);
    const auto hasDsa = [&](auto pred) {
        return std::any_of(dsa.boards.begin(), dsa.boards.end(), pred);
    };
    EXPECT_TRUE(hasDsa([](const BoardDef& b) { return b.model >= 0x121A && b.model <= 0x121C; }));
    EXPECT_TRUE(hasDsa([](const BoardDef& b) { return (b.model & 0x4000) && b.aiAmp; }));
    EXPECT_TRUE(hasDsa([](const BoardDef& b) { return (b.model & 0x8000) != 0; }));
    EXPECT_TRUE(hasDsa([](const BoardDef& b) { return b.uart && b.rs485 && b.can > 0; }));
}
