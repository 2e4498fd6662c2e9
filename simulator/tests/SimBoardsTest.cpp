/*
 * Checks the board-level entries of both libraries on three boards described in kDescribedBoards,
 * each test starting from that description. The tests cover enumeration and the PCI, identity and
 * capability records, the refusal of unknown boards and null records, and the error code kept per
 * calling thread. They also cover identity and misc blocks that must survive restart(), a store
 * into a state folder replaced by a file that must fail and leave the data unchanged, and the
 * system-state query.
 */
#include "simulator/tests/SimTestSupport.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Board 0 is the master and has the optional interfaces set; board 1 has no external clock; board
// 2 has term set, which the PCI record reports as a terminating slave.
const char* const kDescribedBoards = R"(
[board]
model = 0x1120
board_type = 0x0101
seq_no = 0x0011
slot = 7
bus = 2
mode = 0x10001
master = 1
ai = 16
ctr = 4
di = 1
di32 = 1
can = 2
rs485 = 1
uart = 1
multiplex = 1
ai_pair = 1
ai_amp = 1
max_rate = 100000
fpga_main = 0x123
[board]
model = 0x4210
board_type = 0x0201
seq_no = 0x0012
slot = 8
mode = 0x10002
ai = 8
ctr = 2
ext_clock = 0
[board]
model = 0x9999
seq_no = 0x0013
slot = 9
mode = 0x10003
term = 1
ai = 4
di = 1
)";

class SimBoards : public SimLibraryTest {
protected:
    SimBoards() : SimLibraryTest(kDescribedBoards) {}
};

} // namespace

TEST_P(SimBoards, EnumeratesTheConfiguredBoards) {
    // The count matches the three [board] sections, and each index below it opens.
    ASSERT_EQ(QlGetBoardCount(), 3);
    for (uint32_t b = 0; b < 3; ++b)
        EXPECT_TRUE(QlOpen(b));

    TQlBoardPciInfo pci{};
    ASSERT_TRUE(QlGetPciInfo(0, &pci));
    EXPECT_EQ(pci.SlotNo, 7);
    EXPECT_EQ(pci.BusNo, 2);
    EXPECT_EQ(pci.BoardMode, QlBoardMode::Master);
    EXPECT_EQ(pci.Master, 1);
    EXPECT_EQ(pci.Term, 0);
    ASSERT_TRUE(QlGetPciInfo(2, &pci));
    EXPECT_EQ(pci.BoardMode, QlBoardMode::SlaveTerm);
    EXPECT_EQ(pci.Term, 1);

    TQlBoardIdInfo id{};
    ASSERT_TRUE(QlGetBoardInfo(1, &id));
    EXPECT_EQ(id.MainBoard.BoardType, 0x0201);
    EXPECT_EQ(id.MainBoard.SeqNo, 0x0012);

    if (daq()) {
        daq::TQlBoardSpecInfoEx spec{};
        ASSERT_TRUE(QlGetSpecInfoExDaq(0, &spec));
        EXPECT_EQ(spec.ModelNo, 0x1120u);
        EXPECT_EQ(spec.FpgaMainVer, 0x123);
        EXPECT_EQ(spec.MaxChannelCountAI, 16u);
        EXPECT_EQ(spec.MaxChannelCountCTR, 4u);
        EXPECT_EQ(spec.MaxChannelCountCAN, 2u);
        EXPECT_EQ(spec.MaxSampleRate, 100000u);
        EXPECT_EQ(spec.SupportRs485, 1);
        EXPECT_EQ(spec.SupportMultiplex, 1);
        // Supported but not yet enabled; the parameter set next turns it on.
        EXPECT_EQ(spec.EnabledMultiplex, 0);
        ASSERT_TRUE(QlSetParam(0, QlParam::MultiplexMode, 1));
        ASSERT_TRUE(QlGetSpecInfoExDaq(0, &spec));
        EXPECT_EQ(spec.EnabledMultiplex, 1) << "the capability record follows the multiplex switch";
        ASSERT_TRUE(QlGetSpecInfoExDaq(1, &spec));
        EXPECT_EQ(spec.SupportExtClock, 0);
    } else {
        dsa::TQlBoardSpecInfoEx spec{};
        ASSERT_TRUE(QlGetSpecInfoExDsa(0, &spec));
        EXPECT_EQ(spec.ModelNo, 0x1120u);
        EXPECT_EQ(spec.MaxChannelCountDI, 1u);
        EXPECT_EQ(spec.SupportAI_AMP, 1);
        EXPECT_EQ(spec.SupportUart, 1);
        EXPECT_EQ(QlGetNewBoardCount(), 3);
        EXPECT_EQ(QlGetOldBoardCount(), 0);
    }

    // The older entry gives the record up to the maximum rate, the rest zero.
    uint8_t shortSpec[52];
    std::memset(shortSpec, 0xAA, sizeof shortSpec);
    ASSERT_TRUE(QlGetSpecInfo(0, shortSpec));
    uint32_t model;
    std::memcpy(&model, shortSpec + 8, 4);
    EXPECT_EQ(model, 0x1120u);
    EXPECT_EQ(shortSpec[51], 0);
}

TEST_P(SimBoards, RefusesBoardsThatDoNotExist) {
    TQlBoardPciInfo pci{};
    EXPECT_FALSE(QlGetPciInfo(3, &pci));
    EXPECT_EQ(lastError(), QlError::InvalidBoardNo);
    // uint32_t(-1) is the largest board number and is refused like 3.
    EXPECT_FALSE(QlOpen(uint32_t(-1)));
    EXPECT_EQ(lastError(), QlError::InvalidBoardNo);
    EXPECT_FALSE(QlGetPciInfo(0, nullptr));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
}

TEST_P(SimBoards, LastErrorBelongsToTheCallingThread) {
    EXPECT_FALSE(QlSetParam(0, kUnknownParam, 1));
    EXPECT_EQ(lastError(), QlError::InvalidParamId);
    int32_t otherThread = -1;
    // The new thread has had no failed call, so it reads 0 while the main thread's code stays as
    // it was.
    std::thread([&] {
        uint32_t code = 1234;
        // The query answers whatever board it names, even none.
        EXPECT_TRUE(QlGetParam(uint32_t(-1), QlParam::LastError, &code));
        otherThread = int32_t(code);
    }).join();
    EXPECT_EQ(otherThread, 0);
    EXPECT_EQ(lastError(), QlError::InvalidParamId) << "reading the code does not clear it";
}

TEST_P(SimBoards, IdentityAndMiscBlockSurviveARestart) {
    TQlBoardMiscInfoEx misc{};
    ASSERT_TRUE(QlGetBoardInfoEx(1, &misc));
    misc.CalDate = TQlBoardCalDate{2026, 12, 16};
    std::strcpy(misc.UserName, "Bench 4");
    std::strcpy(misc.CalBoxSerial, "CB-77");
    ASSERT_TRUE(daq() ? QlSetBoardInfoExDaq(1, &misc) : QlSetBoardInfoExDsa(1, misc));

    TQlBoardIdInfo id{};
    ASSERT_TRUE(QlGetBoardInfo(2, &id));
    id.MainBoard.PcbVer = 7;
    ASSERT_TRUE(QlSetBoardInfo(2, id));

    // After restart() the whole misc block must match byte for byte, so every field written has to
    // come back.
    restart();
    TQlBoardMiscInfoEx back{};
    ASSERT_TRUE(QlGetBoardInfoEx(1, &back));
    EXPECT_EQ(std::memcmp(&back, &misc, sizeof misc), 0);
    ASSERT_TRUE(QlGetBoardInfo(2, &id));
    EXPECT_EQ(id.MainBoard.PcbVer, 7);
    ASSERT_TRUE(QlGetBoardInfoEx(0, &back));
    EXPECT_EQ(back.UserName[0], '\0') << "other boards keep their own block";
}

TEST_P(SimBoards, AWriteThatCannotBeStoredFailsAndChangesNothing) {
    TQlBoardMiscInfoEx before{};
    ASSERT_TRUE(QlGetBoardInfoEx(0, &before));
    // A file where the state folder should be: nothing can be stored.
    std::filesystem::remove_all(sim_.stateFolder());
    // The failed write must leave even the in-memory block unchanged, as the read-back compares.
    std::ofstream(sim_.stateFolder()) << "not a folder";

    TQlBoardMiscInfoEx changed = before;
    std::strcpy(changed.UserLocation, "Lab 2");
    EXPECT_FALSE(daq() ? QlSetBoardInfoExDaq(0, &changed) : QlSetBoardInfoExDsa(0, changed));
    EXPECT_EQ(lastError(), QlError::CannotUpdateCalInfo);
    TQlBoardMiscInfoEx after{};
    ASSERT_TRUE(QlGetBoardInfoEx(0, &after));
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);

    uint32_t word = 0;
    // The EEPROM write is refused too, but the read after it still succeeds.
    const bool wrote = daq() ? QlWriteEepromExDaq(0, 1, 0, 0, 10, 0x1234)
                             : QlWriteEepromExDsa(0, 0, 0, 10, 0x1234);
    EXPECT_FALSE(wrote);
    ASSERT_TRUE(daq() ? QlReadEepromExDaq(0, 1, 0, 0, 10, &word)
                      : QlReadEepromExDsa(0, 0, 0, 10, &word));
    // Word 10 holds 0xFFFF, not the 0x1234 the refused write carried.
    EXPECT_EQ(word, 0xFFFFu);
}

TEST_P(SimBoards, SystemStateAndLoadState) {
    // Both bytes are pre-filled with 9 so the checks show the query wrote them.
    uint8_t first = 9, is64 = 9;
    int32_t bridge = 0;
    ASSERT_TRUE(QlGetSystemSt(0, &first, &is64, &bridge));
    EXPECT_EQ(is64, daq() ? 1 : 0);
    EXPECT_EQ(bridge, 1);
    if (daq()) {
        EXPECT_FALSE(QlCheckDllLoadSt()) << "this process is the first to load it";
    }
}

QL_BOTH_PROGRAMS(SimBoards);
