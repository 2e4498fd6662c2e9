// The configuration flash of simulator/ConfigFlash.md: commands, busy times on the test's
// clock, page programming, the checksum, persistence and the configured faults.

#include "simulator/core/SimConfig.h"
#include "simulator/core/SimHooks.h"
#include "simulator/core/SimState.h"
#include "simulator/tests/SimTestSupport.h"

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Bits of the flash control register: kReset and the three command bits are written to start work,
// and kBusy reads back while a command runs.
constexpr uint32_t kReset = 0x80000000, kErase = 0x1, kPage = 0x2, kSum = 0x4, kBusy = 0x80;

// Busy times in microseconds on the test's clock; board 1 has a small flash.
const char* const kFlashBoards = R"(
[clock]
pacing = manual
[board]
model = 0x4190
seq_no = 0x61
[board]
model = 0x4190
seq_no = 0x62
[flash]
erase_us = 1000
page_us = 100
checksum_us = 40
[flash]
board = 1
size = 0x200
erase_us = 1000
page_us = 100
checksum_us = 40
)";

class SimFlash : public SimLibraryTest {
protected:
    explicit SimFlash(const std::string& config = kFlashBoards) : SimLibraryTest(config) {}

    // The control register's offset in BAR 1 for each family. The checksum sits 4 after it, the
    // write-only data register 8 after it and the flash size 12 after it.
    uint32_t control() const { return daq() ? 0x60 : 0x200C; }
    uint32_t read(uint32_t board, uint32_t offset) {
        return daq() ? QlReadDword(board, 1, offset) : QlReadDwordEx(board, 1, offset);
    }
    bool write(uint32_t board, uint32_t offset, uint32_t value) {
        return daq() ? QlWriteDword(board, 1, offset, value)
                     : QlWriteDwordEx(board, 1, offset, value);
    }
    bool busy(uint32_t board = 0) { return read(board, control()) & kBusy; }
    // A read-modify-write; command bits read back as 0, so only the busy flag is carried into the
    // write.
    void command(uint32_t bits, uint32_t board = 0) {
        ASSERT_TRUE(write(board, control(), read(board, control()) | bits));
    }
    // Moves the manual test clock by us microseconds through QlSimAdvanceTime, which is looked up
    // beside the loaded library's QlInitialBoards.
    void advance(uint32_t us) {
        const auto hook = sim::findSimHook<decltype(&QlSimAdvanceTime)>(
            reinterpret_cast<const void*>(QlInitialBoards.function), "QlSimAdvanceTime");
        ASSERT_TRUE(hook);
        ASSERT_TRUE(hook(us));
    }
    // Gives a command and lets its busy time pass.
    void run(uint32_t bits, uint32_t board = 0) {
        command(bits, board);
        // 1000 µs covers the longest busy time the default sections give, which is the erase.
        advance(1000);
        ASSERT_FALSE(busy(board));
    }
    void send(const std::vector<uint8_t>& bytes, uint32_t board = 0) {
        for (uint8_t b : bytes)
            ASSERT_TRUE(QlWriteByte(board, 1, control() + 8, b));
    }
    uint32_t checksum(uint32_t board = 0) {
        run(kSum, board);
        return read(board, control() + 4);
    }
    // The flash as the board's state file keeps it.
    std::vector<uint8_t> stored(uint32_t serial) {
        char name[40];
        // The state file is named by family and by the board's serial in eight hex digits; a state
        // with no flash blob gives an empty vector.
        std::snprintf(name, sizeof name, "%s-%08x.state", daq() ? "daq" : "dsa", serial);
        const sim::Blobs blobs = sim::loadBlobs(sim_.stateFolder() / name);
        const auto it = blobs.find("flash");
        return it == blobs.end() ? std::vector<uint8_t>{} : it->second;
    }
};

std::vector<uint8_t> bytes(size_t n, uint8_t first, uint8_t step = 1) {
    std::vector<uint8_t> v(n);
    // Values wrap modulo 256: bytes(44, 0x80, 3) gives 0x80, 0x83, 0x86 and so on.
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(first + i * step);
    return v;
}

uint32_t sum(const std::vector<uint8_t>& v) {
    return std::accumulate(v.begin(), v.end(), uint32_t(0));
}

} // namespace

TEST_P(SimFlash, EachCommandKeepsTheFlashBusyForItsTimeAndCommandBitsClearThemselves) {
    struct Case {
        const char* what;
        uint32_t bits;
        uint32_t busyUs;
    };
    for (const Case& c :
         {Case{"erase", kErase, 1000}, Case{"page", kPage, 100}, Case{"checksum", kSum, 40}}) {
        SCOPED_TRACE(c.what);
        command(c.bits);
        EXPECT_EQ(read(0, control()), kBusy) << "only the busy flag reads back";
        // Commands given while busy neither restart nor lengthen the busy time: it still ends
        // exactly at busyUs.
        command(kErase | kPage | kSum);
        advance(c.busyUs - 1);
        EXPECT_TRUE(busy());
        advance(1);
        EXPECT_FALSE(busy());
        EXPECT_EQ(read(0, control()), 0u);
    }
    // A reset is taken while busy and leaves the flash busy.
    command(kErase);
    command(kReset);
    EXPECT_TRUE(busy());
    advance(1000);
    EXPECT_FALSE(busy());

    // Board 0 has the default size; board 1 has the 0x200 of its own section.
    EXPECT_EQ(read(0, control() + 12), 0x400000u) << "size";
    EXPECT_EQ(read(1, control() + 12), 0x200u);
    for (const uint32_t readOnly : {control() + 4, control() + 12}) {
        EXPECT_FALSE(write(0, readOnly, 1));
        EXPECT_EQ(lastError(), QlError::InvalidValue);
    }
    EXPECT_EQ(read(0, control() + 8), 0u) << "the data register is write-only";
}

TEST_P(SimFlash, PagesProgramWhatWasBufferedIntoErasedBytes) {
    run(kErase);
    EXPECT_EQ(checksum(), 0u) << "an erased flash sums nothing";

    // A full page, then a partial one right after it.
    const std::vector<uint8_t> page = bytes(256, 0x10), tail = bytes(44, 0x80, 3);
    send(page);
    run(kPage);
    send(tail);
    run(kPage);
    EXPECT_EQ(checksum(), sum(page) + sum(tail));

    // Programming again without an erase only clears bits: 0xF0 over 0x10.. gives 0x10..
    // with the low nibble cleared.
    run(kReset);
    send(std::vector<uint8_t>(256, 0xF0));
    run(kPage);
    std::vector<uint8_t> anded = page;
    for (uint8_t& b : anded)
        b &= 0xF0;
    EXPECT_EQ(checksum(), sum(anded) + sum(tail));

    // Bytes past 256 before a page command are dropped; a reset empties the buffer.
    run(kErase);
    send(bytes(7, 1));
    run(kReset);
    send(bytes(300, 0));
    run(kPage);
    // The 7 bytes sent before the reset are gone, and only 256 of the 300 bytes are programmed: 0
    // + 1 + … + 255 = 32640.
    EXPECT_EQ(checksum(), sum(bytes(256, 0)));
}

TEST_P(SimFlash, BytesPastTheEndOfTheFlashAreDropped) {
    run(kErase, 1);
    for (int page = 0; page < 3; ++page) {
        send(std::vector<uint8_t>(256, 1), 1);
        run(kPage, 1);
    }
    // Board 1 holds 0x200 bytes, which is two pages, so the third page is dropped and the sum is
    // 512 ones.
    EXPECT_EQ(checksum(1), 0x200u) << "two pages of ones fit";
}

// Kept at a reset, at a checksum and when the library goes, never per page.
TEST_P(SimFlash, TheFlashSurvivesAReloadAndIsStoredOnlyAtTheEndOfADownload) {
    const std::vector<uint8_t> image = bytes(300, 0xFF, 7);
    run(kErase);
    run(kReset);
    EXPECT_TRUE(stored(0x01010061).empty()) << "erased";
    send({image.begin(), image.begin() + 256});
    run(kPage);
    send({image.begin() + 256, image.end()});
    run(kPage);
    EXPECT_TRUE(stored(0x01010061).empty()) << "not page by page";
    run(kReset);
    // The reset writes the whole 300-byte image to board 0's state file.
    EXPECT_EQ(stored(0x01010061), image);

    // Board 1 is programmed and never reset: the unload keeps it.
    run(kErase, 1);
    send(bytes(10, 5), 1);
    run(kPage, 1);
    restart();
    // Board 0 comes back from its state file, and board 1 from what the unload stored.
    EXPECT_EQ(checksum(), sum(image));
    EXPECT_EQ(checksum(1), sum(bytes(10, 5)));
    EXPECT_EQ(stored(0x01010062), bytes(10, 5));
}

// All busy times are 0. Board 0 sticks at its erase and board 1 at page 1, its second page. Board
// 2 flips bit 3 of byte 0x101, which lies in its second page.
class SimFlashFaults : public SimFlash {
protected:
    SimFlashFaults()
        : SimFlash(R"(
[clock]
pacing = manual
[board]
model = 0x4190
seq_no = 0x71
[board]
model = 0x4190
seq_no = 0x72
[board]
model = 0x4190
seq_no = 0x73
[flash]
page_us = 0
erase_us = 0
checksum_us = 0
stuck_erase = 1
board = 0
[flash]
board = 1
page_us = 0
erase_us = 0
checksum_us = 0
stuck_page = 1
[flash]
board = 2
page_us = 0
erase_us = 0
checksum_us = 0
flip_byte = 0x101
flip_bit = 3
)") {}
};

TEST_P(SimFlashFaults, StuckBusyAndAFlippedBitAsConfigured) {
    command(kErase, 0);
    advance(600000000);
    EXPECT_TRUE(busy(0)) << "stuck at the erase";

    run(kErase, 1);
    send(bytes(256, 0), 1);
    run(kPage, 1);
    send(bytes(256, 0), 1);
    // The command is given but not run, since run would assert that the flash is no longer busy.
    command(kPage, 1);
    advance(600000000);
    EXPECT_TRUE(busy(1)) << "stuck at page 1";

    // Busy times of 0 end before the next read.
    command(kErase, 2);
    EXPECT_FALSE(busy(2));
    send(std::vector<uint8_t>(256, 0xFF), 2);
    command(kPage, 2);
    send(std::vector<uint8_t>(256, 0xFF), 2);
    command(kPage, 2);
    // That byte reads 0xF7 instead of 0xFF, which is 8 less than 512 bytes of 0xFF.
    EXPECT_EQ(checksum(2), 512 * 0xFFu - 8) << "bit 3 of byte 0x101 came out cleared";
}

TEST(SimFlashConfig, FlashSectionsAreCheckedAndTheLastOneForABoardCounts) {
    const sim::SimConfig c = sim::parseSimConfig(R"(
[flash]
page_us = 7
[flash]
board = 2
size = 0x1000
stuck_page = 4
flip_byte = 9
flip_bit = 7
)");
    // Board 0 takes the section without a board, and the default size.
    EXPECT_EQ(c.flashOf(0).pageUs, 7u);
    EXPECT_EQ(c.flashOf(0).size, 0x400000u);
    // Board 2's own section wins and takes nothing from the first section, so its page time is the
    // default 500.
    const sim::FlashDef two = c.flashOf(2);
    EXPECT_EQ(two.size, 0x1000u);
    EXPECT_EQ(two.pageUs, 500u) << "a section counts whole";
    EXPECT_EQ(two.stuckPage, 4u);
    EXPECT_EQ(two.flipByte, 9u);
    EXPECT_EQ(two.flipBit, 7u);
    // Each bad line in an otherwise empty section makes parsing throw.
    for (const char* bad : {"size = 0x1001", "size = 0", "flip_bit = 8", "erase_us = -1",
                            "stuck_erase = 2", "sectors = 4"})
        EXPECT_THROW(sim::parseSimConfig(std::string("[flash]\n") + bad), std::runtime_error)
            << bad;
}

TEST_P(SimFlash, TheRegistersSitWhereTheBoardFamilyHasThem) {
    // Each family's offsets of the other family keep what the register map has there.
    const uint32_t other = daq() ? 0x200C : 0x60;
    ASSERT_TRUE(write(0, other, 0x12345678));
    // Writing the other family's offset succeeds on both families; only the dynamic-signal board
    // keeps the value.
    EXPECT_EQ(read(0, other), daq() ? 0u : 0x12345678u) << (daq() ? "reserved" : "scratch");
}

QL_BOTH_PROGRAMS(SimFlash);
QL_BOTH_PROGRAMS(SimFlashFaults);
