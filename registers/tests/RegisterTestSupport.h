#pragma once

// A register tool test: the program's substitute library loaded (the watch log goes into the
// test's current folder).

#include "board/ErrorCodes.h"
#include "tests/WindowTestBase.h"

#include <QApplication>
#include <QDir>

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

class RegisterToolTest : public WindowTestBase {
protected:
    explicit RegisterToolTest(const std::string& config = kRegisterBoards)
        : WindowTestBase(config) {}
    void SetUp() override { loadBoards(); }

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
};
