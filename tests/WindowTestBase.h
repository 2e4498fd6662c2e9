#pragma once

// What every window test on the substitute boards shares: the program's board set and state
// folder of the test's own, a current folder of its own (where the windows write their logs and
// settings), and recorded message boxes. The board library is unloaded at the end, whoever
// loaded it.

#include "board/BoardLibrary.h"
#include "tests/DialogRecorder.h"
#include "tests/ProgramParam.h"
#include "tests/SimulatorFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

class WindowTestBase : public ::testing::TestWithParam<Program> {
protected:
    explicit WindowTestBase(const std::string& config) : sim(config) {
        previousFolder = QDir::currentPath();
        QDir::setCurrent(folder.path());
    }
    ~WindowTestBase() override {
        UnloadBoardLibrary();
        QDir::setCurrent(previousFolder);
    }

    Program program() const { return GetParam(); }
    bool daq() const { return program() == Program::Daq; }

    void loadBoards() {
        ASSERT_TRUE(LoadBoardLibrary(program()));
        ASSERT_TRUE(QlInitialBoards());
    }

    SimulatorEnvironment sim;
    QTemporaryDir folder;
    QString previousFolder;
    DialogRecorder recorder;
};
