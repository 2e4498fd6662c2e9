#pragma once

// A register tool test: the program's substitute library loaded on its own board set and
// state folder, a current folder of its own (where the watch log goes), recorded boxes.

#include "board/BoardLibrary.h"
#include "board/ErrorCodes.h"
#include "tests/DialogRecorder.h"
#include "tests/SimulatorFixture.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

// Two plain boards.
inline const char* const kRegisterBoards = R"(
[board]
model = 0x1120
seq_no = 0x41
[board]
model = 0x1120
seq_no = 0x42
)";

class RegisterToolTest : public ::testing::TestWithParam<Program> {
protected:
    explicit RegisterToolTest(const std::string& config = kRegisterBoards) : sim(config) {
        previousFolder = QDir::currentPath();
        QDir::setCurrent(folder.path());
    }
    ~RegisterToolTest() override {
        UnloadBoardLibrary();
        QDir::setCurrent(previousFolder);
    }
    void SetUp() override {
        ASSERT_TRUE(LoadBoardLibrary(program()));
        ASSERT_TRUE(QlInitialBoards());
    }

    Program program() const { return GetParam(); }
    bool daq() const { return program() == Program::Daq; }

    uint32_t read(uint32_t board, uint32_t bar, uint32_t offset) {
        return daq() ? QlReadDword(board, bar, offset) : QlReadDwordEx(board, bar, offset);
    }
    bool write(uint32_t board, uint32_t bar, uint32_t offset, uint32_t value) {
        return daq() ? QlWriteDword(board, bar, offset, value)
                     : QlWriteDwordEx(board, bar, offset, value);
    }
    // The entry a fault on register writes names in this program.
    const char* writeEntry() const { return daq() ? "QlWriteDword" : "QlWriteDwordEx"; }
    const char* readEntry() const { return daq() ? "QlReadDword" : "QlReadDwordEx"; }

    QString inFolder(const QString& name) const { return QDir(folder.path()).filePath(name); }

    SimulatorEnvironment sim;
    QTemporaryDir folder;
    QString previousFolder;
    DialogRecorder recorder;
};

inline std::string programName(const ::testing::TestParamInfo<Program>& info) {
    return info.param == Program::Daq ? "Daq" : "Dsa";
}

#define QL_BOTH_PROGRAMS(Suite)                                                                    \
    INSTANTIATE_TEST_SUITE_P(Programs, Suite, ::testing::Values(Program::Daq, Program::Dsa),       \
                             programName)
