/*
 * Tests the board library loader against substitute libraries under SimulatorEnvironment. It
 * checks which entry names each program binds, that the full substitutes export all of them, and
 * what a missing file, missing exports, a second load and an unload leave behind. A call through
 * an empty slot returns its failure value (false, -1 or all ones) and notes the entry's name.
 * TakeMissingEntry hands that name out once. The fixture's TearDown unloads and takes the note, so
 * no test inherits the previous one's library or name.
 */
#include "board/BoardLibrary.h"
#include "tests/SimulatorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

class Loader : public ::testing::Test {
protected:
    // The note of a call through an empty slot belongs to the thread, which the next test
    // shares: it goes with the library.
    void TearDown() override {
        UnloadBoardLibrary();
        TakeMissingEntry();
    }
    SimulatorEnvironment sim;
};

} // namespace

// Both programs together bind 183 + 191 - 162 = 212 distinct names. The sampled names confirm
// which side of the split each belongs to.
TEST_F(Loader, EachProgramBindsExactlyItsOwnNames) {
    const auto daq = BoardEntryNames(Program::Daq);
    const auto dsa = BoardEntryNames(Program::Dsa);
    EXPECT_EQ(daq.size(), 183u);
    EXPECT_EQ(dsa.size(), 191u);
    EXPECT_EQ(std::set<std::string>(daq.begin(), daq.end()).size(), daq.size());
    std::set<std::string> a(daq.begin(), daq.end()), b(dsa.begin(), dsa.end()), both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(both, both.end()));
    EXPECT_EQ(both.size(), 162u);
    for (const char* daqOnly : {"QlCheckDllLoadSt", "QlReadChip", "QlSyncGetChannelCalDacPair"})
        EXPECT_TRUE(a.count(daqOnly) && !b.count(daqOnly)) << daqOnly;
    for (const char* dsaOnly :
         {"QlSampleRateCheck", "QlOpenUart", "QlSyncGetDataEx1", "QlReadDwordEx"})
        EXPECT_TRUE(b.count(dsaOnly) && !a.count(dsaOnly)) << dsaOnly;
}

TEST_F(Loader, SubstituteLibrariesExportEveryNameOfTheirProgram) {
    for (Program program : {Program::Daq, Program::Dsa}) {
        ASSERT_TRUE(LoadBoardLibrary(program)) << BoardLibraryFileName(program);
        EXPECT_EQ(UnboundEntryNames(), std::vector<std::string>{}) << BoardLibraryFileName(program);
        ASSERT_TRUE(QlInitialBoards());
        EXPECT_GE(QlGetBoardCount(), 3);
        UnloadBoardLibrary();
    }
}

TEST_F(Loader, MissingFileLeavesNothingLoaded) {
    EXPECT_FALSE(LoadBoardLibraryFile(Program::Daq, "/nonexistent/VXdaq_api_x64.dll"));
    EXPECT_FALSE(BoardLibraryLoaded());
    EXPECT_FALSE(QlInitialBoards());
    EXPECT_STREQ(TakeMissingEntry(), "QlInitialBoards");
}

TEST_F(Loader, MissingExportsLeaveEmptySlotsThatFailAndNameTheEntry) {
    ASSERT_TRUE(LoadBoardLibraryFile(Program::Daq, QL_PARTIAL_LIB));
    // The partial library exports two of the 183 data-acquisition names, which leaves 181 slots
    // unbound.
    EXPECT_EQ(UnboundEntryNames().size(), 181u);
    EXPECT_TRUE(QlInitialBoards());
    EXPECT_EQ(QlGetBoardCount(), 2);
    EXPECT_EQ(TakeMissingEntry(), nullptr);

    // Three calls through empty slots each fail with their slot's failure value. The note keeps
    // only the last one called, QlReadDword.
    EXPECT_FALSE(QlSyncStart(0));
    EXPECT_EQ(QlSyncGetChannelCount(0), -1);
    EXPECT_EQ(QlReadDword(0, 0, 0), 0xFFFFFFFFu);
    const char* missing = TakeMissingEntry();
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing, "QlReadDword");
    EXPECT_EQ(TakeMissingEntry(), nullptr) << "taking the entry clears it";
    EXPECT_EQ(MissingEntryText(Program::Daq, "QlSyncStart"),
              "The board library VXdaq_api_x64.dll has no entry QlSyncStart");

    // A slot of the other program's form stays empty even though the name is exported.
    EXPECT_FALSE(QlGetSpecInfoExDsa(0, nullptr));
}

TEST_F(Loader, SecondLoadKeepsTheFirstBinding) {
    ASSERT_TRUE(LoadBoardLibraryFile(Program::Daq, QL_PARTIAL_LIB));
    // The second load reports success but keeps the partial library's binding, so the count stays
    // 2 instead of the full substitute's 3 or more.
    const auto bound = QlGetBoardCount.function;
    EXPECT_TRUE(LoadBoardLibrary(Program::Daq));
    EXPECT_EQ(QlGetBoardCount.function, bound);
    EXPECT_EQ(QlGetBoardCount(), 2) << "still the first library";
}

TEST_F(Loader, UnloadClearsEverySlotLoadedOrNot) {
    UnloadBoardLibrary();
    EXPECT_FALSE(BoardLibraryLoaded());
    ASSERT_TRUE(LoadBoardLibrary(Program::Dsa));
    ASSERT_NE(QlInitialBoards.function, nullptr);
    UnloadBoardLibrary();
    EXPECT_FALSE(BoardLibraryLoaded());
    EXPECT_EQ(QlInitialBoards.function, nullptr);
    EXPECT_EQ(QlSyncGetDataEx1.function, nullptr);
    EXPECT_FALSE(QlInitialBoards());
    // And the library can be loaded again afterwards.
    EXPECT_TRUE(LoadBoardLibrary(Program::Daq));
    EXPECT_TRUE(QlInitialBoards());
}
