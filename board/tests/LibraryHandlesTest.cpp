#include "board/LibraryHandles.h"

#include "board/BoardLibrary.h"
#include "tests/SimulatorFixture.h"

#include <gtest/gtest.h>

namespace {

// The holder closes the group once, when it goes, and not when its ownership moved on.
TEST(LibraryHandles, CloseOnceWhenTheOwnerGoes) {
    SimulatorEnvironment sim;
    ASSERT_TRUE(LoadBoardLibrary(Program::Daq));
    ASSERT_TRUE(QlInitialBoards());
    ASSERT_TRUE(QlOpen(0));
    {
        ASSERT_TRUE(QlSyncSetMaster(0));
        GroupHandle group(0);
        GroupHandle moved = std::move(group);
        EXPECT_FALSE(group);
        EXPECT_TRUE(moved);
        EXPECT_EQ(moved.get(), 0u);
        // Still a group: a channel can join it.
        EXPECT_TRUE(QlSyncAddChannel(0, 0));
    }
    EXPECT_FALSE(QlSyncAddChannel(0, 1)) << "the group was closed";
    UnloadBoardLibrary();
}

// A holder that outlives its library forgets the port: no call goes through the emptied
// entry table, which would leave a missing entry for the next failure to report.
TEST(LibraryHandles, ForgetWhatAnUnloadedLibraryOpened) {
    SimulatorEnvironment sim;
    ASSERT_TRUE(LoadBoardLibrary(Program::Daq));
    ASSERT_TRUE(QlInitialBoards());
    ASSERT_TRUE(QlOpenRS485(0));
    {
        Rs485PortHandle port(0);
        UnloadBoardLibrary();
        TakeMissingEntry();
    }
    EXPECT_EQ(TakeMissingEntry(), nullptr);
}

} // namespace
