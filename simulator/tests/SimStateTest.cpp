/*
 * Tests saveBlobs and loadBlobs in a fresh folder for each test. Saving a new file or replacing an
 * old one must sync the new data before it takes the file's name. Loading must remove only the
 * temporaries whose writer process is gone. SetUp names the folder from this process's pid and the
 * test name, clears any leftovers and creates it, and TearDown removes it again. entries() lists
 * what remains, so a test can check that no temporary was left behind.
 */
#include "simulator/core/SimState.h"

#include "tests/SyncRecorder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace sim;

namespace {

class SimState : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("simstate-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    }

    std::filesystem::path folder;
};

// The two blob sets differ in sizes and names, so loading the wrong file would not compare equal.
const Blobs kOld = {{"misc", {1, 2, 3}}};
const Blobs kNew = {{"misc", {4, 5, 6, 7}}, {"eeprom", {0xAB}}};

TEST_F(SimState, TheNewFileIsOnDiskBeforeItTakesTheOldOnesPlace) {
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
        const auto file = folder / (replacing ? "replaced.state" : "new.state");
        if (replacing) {
            ASSERT_TRUE(saveBlobs(file, kOld));
        }
        // Records syncs on this path from here on, so only the second save is judged.
        const SyncRecorder syncs(file);
        ASSERT_TRUE(saveBlobs(file, kNew));
        EXPECT_TRUE(syncs.syncedBeforeInPlace());
        EXPECT_EQ(loadBlobs(file), kNew);
    }
    // Only the two state files remain, so neither save left a temporary.
    EXPECT_EQ(entries(), (std::set<std::string>{"new.state", "replaced.state"}));
}

// A pid that no process has: a child that has ended and been reaped.
pid_t endedProcess() {
    const pid_t child = ::fork();
    // _exit ends the child without running atexit handlers or flushing the stdio buffers it copied
    // from the parent.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(SimState, LoadingRemovesTheTemporariesOfWritersThatAreGone) {
    const auto file = folder / "daq-01010001.state";
    ASSERT_TRUE(saveBlobs(file, kOld));
    const std::string gone = std::to_string(endedProcess());
    // This is the name a writer with the gone pid would leave beside the state file.
    const std::string stale = "daq-01010001.state.tmp." + gone;
    const std::set<std::string> kept = {
        "daq-01010001.state",
        "daq-01010001.state.tmp." + std::to_string(::getpid()), // this process writing
        "daq-01010001.state.tmp.1",                             // a process that runs
        "daq-01010001.state.tmp.12ab",                          // not a writer's name
        "dsa-01010001.state.tmp." + gone,                       // another board's
    };
    for (const std::string& name : kept)
        if (name != file.filename()) std::ofstream(folder / name) << "misc 0909\n";
    std::ofstream(folder / stale) << "misc 0909\n";

    EXPECT_EQ(loadBlobs(file), kOld) << "a temporary is never read as the state";
    // Only the stale temporary is removed. The temporaries named for this process, for pid 1, for
    // a suffix that is no pid, or with another board's prefix all stay.
    EXPECT_EQ(entries(), kept);
}

} // namespace
