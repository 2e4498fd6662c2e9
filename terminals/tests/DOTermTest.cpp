// The "DO Terminal": the high byte of a DIO channel set through the window reaches the board
// and reads back; the DI table is written only for the board it holds.

#include "terminals/fDoTerm.h"
#include "terminals/tests/DioBoards.h"
#include "tests/ToolWindowTest.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {

class DOTerm : public ToolWindowTest {
protected:
    DOTerm() : ToolWindowTest(kDioBoards) {}
    ~DOTerm() override { delete term.data(); }

    // Selects the board and opens the window on it, as the main window does.
    TfrmDOTerm* press(int board) {
        if (host.boards.empty()) listBoards();
        host.selectedBoard = host.groupBoard = board;
        if (!term) term = new TfrmDOTerm(host);
        term->Open(board);
        return term;
    }

    QPointer<TfrmDOTerm> term;
};

} // namespace

TEST_P(DOTerm, ListsChannelsAndSetsTheHighByte) {
    const struct {
        int board;
        QStringList channels;
        bool outputs;
    } cases[] = {
        {0, {"DIO #0"}, true},
        {1, {"DIO #0"}, false},
        {2, {}, false},
        {0, {"DIO #0"}, true}, // back to the first board after the others
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        TfrmDOTerm* dlg = press(c.board);
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->windowTitle(), "DO Terminal");
        EXPECT_EQ(dlg->FCurrBoardNo, c.board);
        EXPECT_EQ(texts(*dlg->lstChannelListDI), c.channels);
        EXPECT_EQ(dlg->btnGetDO->isEnabled(), c.outputs);
        EXPECT_EQ(dlg->btnSetDO->isEnabled(), c.outputs);
        if (!c.outputs) {
            EXPECT_EQ(dlg->lstHiByte->count(), 0);
        } else {
            EXPECT_EQ(texts(*dlg->lstHiByte),
                      (QStringList{"Bit #8", "Bit #9", "Bit #10", "Bit #11", "Bit #12", "Bit #13",
                                   "Bit #14", "Bit #15"}));
            for (const uint8_t mask : {uint8_t(0x81), uint8_t(0x3C), uint8_t(0)}) {
                SCOPED_TRACE(mask);
                tick(*dlg->lstHiByte, mask);
                dlg->btnSetDO->click();
                const auto onBoard = boardRecord(program(), uint32_t(c.board), 0);
                EXPECT_EQ(onBoard[enableByte(program())], 1);
                EXPECT_EQ(onBoard[enableByte(program()) + 1], mask);
                tick(*dlg->lstHiByte, uint8_t(~mask));
                dlg->btnGetDO->click();
                EXPECT_EQ(ticked(*dlg->lstHiByte), mask);
            }
        }
        // The data-acquisition program's window goes with its closing; the other one stays.
        dlg->btnCancel->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(term.isNull(), daq());
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    }
}

// The host's DI table holds the selected board's channels: the window reads and
// writes that entry in place, a record of its own for any other board, and nothing beyond
// the table.
TEST_P(DOTerm, WritesOnlyTheSelectedBoardsTableEntry) {
    const size_t enable = enableByte(program());
    TChannelTables& tables = host.ChannelTables();
    const auto tableRecord = [&] {
        return daq() ? reinterpret_cast<const uint8_t*>(&tables.DIDaq[0].PropDI)
                     : reinterpret_cast<const uint8_t*>(&tables.DIDsa[0].PropDI);
    };
    const auto tableSize = [&] { return daq() ? tables.DIDaq.size() : tables.DIDsa.size(); };

    // No table yet: the window sets the board and leaves the table alone.
    TfrmDOTerm* dlg = press(0);
    tick(*dlg->lstHiByte, 0x81);
    dlg->btnSetDO->click();
    EXPECT_EQ(tableSize(), 0u);
    EXPECT_EQ(boardRecord(program(), 0, 0)[enable + 1], 0x81);

    // The table holds board 0's channel: Get reads into it, Set writes from it.
    tables.diRecord(program(), 0);
    dlg->btnGetDO->click();
    EXPECT_EQ(tableRecord()[1], 1) << "the capability, read into the entry";
    EXPECT_EQ(tableRecord()[enable + 1], 0x81);
    tick(*dlg->lstHiByte, 0x42);
    dlg->btnSetDO->click();
    EXPECT_EQ(tableRecord()[enable], 1);
    EXPECT_EQ(tableRecord()[enable + 1], 0x42);

    // Aimed at board 0 while board 1 is selected: board 0's setting does not land in the
    // table, which now stands for board 1.
    host.selectedBoard = host.groupBoard = 1;
    const std::vector<uint8_t> before(tableRecord(), tableRecord() + 8);
    tick(*dlg->lstHiByte, 0x18);
    dlg->btnSetDO->click();
    dlg->btnGetDO->click();
    EXPECT_EQ(ticked(*dlg->lstHiByte), 0x18);
    EXPECT_EQ(boardRecord(program(), 0, 0)[enable + 1], 0x18);
    EXPECT_EQ(std::vector<uint8_t>(tableRecord(), tableRecord() + 8), before);
    EXPECT_EQ(tableSize(), 1u);
    ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

QL_BOTH_PROGRAMS(DOTerm);
