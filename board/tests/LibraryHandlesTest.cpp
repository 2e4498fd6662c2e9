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

} // namespace
