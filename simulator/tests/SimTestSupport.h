#pragma once

// Runs a test against one substitute library, loaded the way the programs load it, with
// its own board configuration and state folder.

#include "board/BoardLibrary.h"
#include "board/ErrorCodes.h"
#include "board/ParamIds.h"
#include "tests/ProgramParam.h"
#include "tests/SimulatorFixture.h"

#include <gtest/gtest.h>

#include <string>

// An identifier neither library knows.
inline constexpr uint32_t kUnknownParam = 0x9999;

inline int32_t lastError() {
    uint32_t code = 0;
    QlGetParam(0, QlParam::LastError, &code);
    return int32_t(code);
}

class SimLibraryTest : public ::testing::TestWithParam<Program> {
protected:
    explicit SimLibraryTest(const std::string& config = {}) : sim_(config) {}

    void SetUp() override {
        ASSERT_TRUE(LoadBoardLibrary(program()));
        ASSERT_TRUE(QlInitialBoards());
    }
    void TearDown() override { UnloadBoardLibrary(); }

    Program program() const { return GetParam(); }
    bool daq() const { return program() == Program::Daq; }

    // Reloads the library, as a program restart does.
    void restart() {
        UnloadBoardLibrary();
        ASSERT_TRUE(LoadBoardLibrary(program()));
        ASSERT_TRUE(QlInitialBoards());
    }

    SimulatorEnvironment sim_;
};
