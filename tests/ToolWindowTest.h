#pragma once

// A tool window test without the main window: the program's substitute library loaded on the
// test's own board set and state folder, a current folder of its own (where tools write their
// logs), recorded message boxes, and a host standing in for the main window.

#include "acquisition/BoardInfo.h"
#include "board/BoardLibrary.h"
#include "tests/DialogRecorder.h"
#include "tests/ProgramParam.h"
#include "tests/SimulatorFixture.h"
#include "tests/TestToolHost.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ToolWindowTest : public ::testing::TestWithParam<Program> {
protected:
    explicit ToolWindowTest(const std::string& config = {}) : sim(config) {
        previousFolder = QDir::currentPath();
        QDir::setCurrent(folder.path());
    }
    ~ToolWindowTest() override {
        UnloadBoardLibrary();
        QDir::setCurrent(previousFolder);
    }
    void SetUp() override { loadBoards(); }

    void loadBoards() {
        ASSERT_TRUE(LoadBoardLibrary(program()));
        ASSERT_TRUE(QlInitialBoards());
    }
    // Loads the library afresh, so it reads its board set (and the test's changes) again.
    void reloadBoards() {
        UnloadBoardLibrary();
        loadBoards();
    }

    Program program() const { return GetParam(); }
    bool daq() const { return program() == Program::Daq; }

    // The library's boards in the host's board list, with what they are, as the main window
    // lists them.
    void listBoards() {
        for (int32_t b = 0; b < QlGetBoardCount(); ++b) {
            auto info = std::make_unique<TBoardInfo>();
            info->BoardNo = uint32_t(b);
            ASSERT_TRUE(QlGetSpecInfoExFor(program(), uint32_t(b), info->SpecInfo));
            host.boards.push_back(info.get());
            boardObjects.push_back(std::move(info));
        }
    }

    SimulatorEnvironment sim;
    QTemporaryDir folder;
    QString previousFolder;
    DialogRecorder recorder;
    TestToolHost host{program()};
    std::vector<std::unique_ptr<TBoardInfo>> boardObjects;
};
