#pragma once

// A tool window test without the main window: the program's substitute library loaded, and a
// host standing in for the main window.

#include "acquisition/BoardInfo.h"
#include "tests/TestToolHost.h"
#include "tests/WindowTestBase.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ToolWindowTest : public WindowTestBase {
protected:
    explicit ToolWindowTest(const std::string& config = {}) : WindowTestBase(config) {}
    void SetUp() override { loadBoards(); }

    // The host's board list emptied, to be listed again when the test asks.
    void forgetBoards() {
        host.boards.clear();
        boardObjects.clear();
    }
    // Boards as they power on, listed again when the test asks.
    void powerCycle() {
        forgetBoards();
        UnloadBoardLibrary();
        std::filesystem::remove_all(sim.stateFolder());
        loadBoards();
    }
    // Loads the library afresh, so it reads its board set (and the test's changes) again.
    void reloadBoards() {
        UnloadBoardLibrary();
        loadBoards();
    }

    // The library's boards opened and in the host's board list, with what they are, where they
    // sit and their settings, as the main window lists them.
    void listBoards() {
        for (int32_t b = 0; b < QlGetBoardCount(); ++b) {
            const auto board = uint32_t(b);
            ASSERT_TRUE(QlOpen(board));
            auto info = std::make_unique<TBoardInfo>();
            info->BoardNo = board;
            ASSERT_TRUE(QlGetSpecInfoExFor(program(), board, info->SpecInfo));
            info->ModelType = info->SpecInfo.ModelNo;
            TQlBoardPciInfo pci{};
            TQlBoardIdInfo ids{};
            ASSERT_TRUE(QlGetPciInfo(board, &pci) && QlGetBoardInfo(board, &ids));
            SetBoardIdentity(*info, pci, ids);
            ReadBoardSettings(program(), *info, [this, board](uint32_t id) {
                uint32_t v = 0;
                host.Check(QlGetParam(board, id, &v));
                return v;
            });
            host.boards.push_back(info.get());
            boardObjects.push_back(std::move(info));
        }
    }

    TestToolHost host{program()};
    std::vector<std::unique_ptr<TBoardInfo>> boardObjects;
};
