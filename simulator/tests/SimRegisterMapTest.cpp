// The register map of simulator/RegisterMap.md, row by row and rule by rule.

#include "simulator/tests/SimTestSupport.h"

#include <chrono>
#include <thread>

namespace {

const char* const kRegisterMapBoards = R"(
[board]
model = 0x1120
board_type = 0x0102
seq_no = 0x0031
fpga_main = 0x0210
fpga_sub = 0x0003
[board]
model = 0x4190
seq_no = 0x0032
pxi = 1
)";

// Each test gets two boards. Board 0 has no PXI flag, and board 1 (model 0x4190) has pxi = 1. The
// expected register values below are built from these fields.
class SimRegisterMap : public SimLibraryTest {
protected:
    SimRegisterMap() : SimLibraryTest(kRegisterMapBoards) {}

    // Each program reaches the registers through its own entries.
    uint32_t read(uint32_t board, uint32_t bar, uint32_t offset) {
        return daq() ? QlReadDword(board, bar, offset) : QlReadDwordEx(board, bar, offset);
    }
    bool write(uint32_t board, uint32_t bar, uint32_t offset, uint32_t value) {
        return daq() ? QlWriteDword(board, bar, offset, value)
                     : QlWriteDwordEx(board, bar, offset, value);
    }
};

} // namespace

TEST_P(SimRegisterMap, PowerOnValuesAndAccessFollowTheMap) {
    // One row per register gives the read before a write, whether the write entry returns true,
    // and the read after it. Board 0's firmware version 0x02100003 joins fpga_main 0x0210 and
    // fpga_sub 0x0003. Its serial number 0x01020031 joins board_type 0x0102 and seq_no 0x0031.
    struct Row {
        const char* what;
        uint32_t board, bar, offset;
        uint32_t powerOn;
        uint32_t written;
        bool accepted;     // false: refused with 772
        uint32_t readBack; // after the write
    };
    // An accepted write need not store its value. The 15-bit pointer keeps 0xFFFFFFFF as 0x7FFF,
    // and the counter restart and the reserved word read 0 after it.
    const Row rows[] = {
        {"board id", 0, 0, 0x000, 0x1120, 0x5555, false, 0x1120},
        {"firmware version", 0, 0, 0x004, 0x02100003, 1, false, 0x02100003},
        {"serial number", 0, 0, 0x008, 0x01020031, 1, false, 0x01020031},
        {"diagnostic pointer, 15 bits", 0, 0, 0x010, 0x400, 0xFFFFFFFF, true, 0x7FFF},
        {"scratch, BAR0", 0, 0, 0x07C, 0, 0x89ABCDEF, true, 0x89ABCDEF},
        {"failure record", 0, 0, 0x404, 0, 7, false, 0},
        {"tick counter restart reads 0", 0, 0, 0x504, 0, 0x1234, true, 0},
        {"board configuration", 0, 1, 0x000, 0, 0x40, false, 0},
        {"board configuration, PXI board", 1, 1, 0x000, 0x40, 0, false, 0x40},
        {"scratch, BAR1", 0, 1, 0x040, 0, 0x12345678, true, 0x12345678},
        {"reserved: reads 0, drops writes", 0, 1, 0x100, 0, 0x12345678, true, 0},
        {"memory window, last word", 0, 2, 0x7FFC, 0, 0xCAFEF00D, true, 0xCAFEF00D},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(read(r.board, r.bar, r.offset), r.powerOn);
        EXPECT_EQ(write(r.board, r.bar, r.offset, r.written), r.accepted);
        if (!r.accepted) {
            // Only a refused write is checked for its reason; an accepted one leaves lastError
            // unchecked.
            EXPECT_EQ(lastError(), QlError::InvalidValue);
        }
        EXPECT_EQ(read(r.board, r.bar, r.offset), r.readBack);
    }
}

TEST_P(SimRegisterMap, AccessesTheBoardDoesNotDecodeFailWith772) {
    struct Access {
        const char* what;
        uint32_t bar, offset;
    };
    // Each access is outside what board 0 decodes: a fourth region, an offset at 0x8000 in BAR1 or
    // near the top of BAR0, or an offset that is not a multiple of 4.
    for (const Access& a : {Access{"no fourth region", 3, 0}, Access{"past the region", 1, 0x8000},
                            Access{"far past the region", 0, 0xFFFFFFFC},
                            Access{"not on a word boundary", 1, 0x42}}) {
        SCOPED_TRACE(a.what);
        // A failed dword read gives all ones rather than any register's value.
        EXPECT_EQ(read(0, a.bar, a.offset), 0xFFFFFFFFu);
        EXPECT_EQ(lastError(), QlError::InvalidValue);
        // A good read afterwards leaves the reason of the failure in place.
        EXPECT_EQ(read(0, 1, 0x40), 0u);
        EXPECT_EQ(lastError(), QlError::InvalidValue);
        // The same addresses refuse writes as well.
        EXPECT_FALSE(write(0, a.bar, a.offset, 1));
    }
    // Byte reads fail the same way and give 0xFF. A byte write into the read-only board id is
    // refused, and the next line shows the id still at 0x1120.
    EXPECT_EQ(QlReadByte(0, 1, 0x8000), 0xFF);
    EXPECT_FALSE(QlWriteByte(0, 0, 0x001, 0x12)) << "a byte of a read-only register";
    EXPECT_EQ(read(0, 0, 0), 0x1120u);
}

// The register watch needs one register that changes by itself.
TEST_P(SimRegisterMap, TheTickCounterCountsMicrosecondsUntilRestarted) {
    const uint32_t first = read(0, 0, 0x500);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint32_t later = read(0, 0, 0x500);
    // Unsigned subtraction keeps the difference right even if the counter wraps between the two
    // reads. 100 ms of sleep is at least 100000 microseconds.
    EXPECT_GE(later - first, 100000u);
    EXPECT_FALSE(write(0, 0, 0x500, 0)) << "read-only";
    // Writing the restart register at 0x504 sets the counter back, so the next read is below the
    // value taken after the sleep.
    ASSERT_TRUE(write(0, 0, 0x504, 1));
    EXPECT_LT(read(0, 0, 0x500), later) << "counts again from 0";
}

// Runs these tests for both programs, which daq() tells apart in read() and write().
QL_BOTH_PROGRAMS(SimRegisterMap);
