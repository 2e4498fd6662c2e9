// The "DO Terminal": the high byte of a DIO channel set through the window reaches the board,
// reads back, and drives what a run shows; the main window's DI table is written only for
// the board it holds.

#include "acquisition/BitsToText.h"
#include "board/ParamIds.h"
#include "main/tests/AcquisitionRunSupport.h"
#include "terminals/fDoTerm.h"

#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <array>
#include <cstring>

namespace {

// Board 0 drives outputs; board 1 has a DI channel without them, board 2 no DI channels;
// board 3 is a model with bit 15.
const char* const kDioBoards = R"(
[board]
model = 0x1120
seq_no = 0x51
mode = 0x10001
master = 1
ai = 4
di = 1
dio_out = 1
[board]
model = 0x1120
seq_no = 0x52
mode = 0x10002
ai = 4
di = 1
[board]
model = 0x1120
seq_no = 0x53
mode = 0x10002
ai = 4
[board]
model = 0x8210
seq_no = 0x54
mode = 0x10002
ai = 4
di = 1
dio_out = 1
)";

size_t enableByte(Program program) {
    return program == Program::Daq ? 3 : 4;
}

QStringList texts(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

uint8_t ticked(const QListWidget& list) {
    uint8_t mask = 0;
    for (int k = 0; k < list.count(); ++k)
        if (list.item(k)->checkState() == Qt::Checked) mask |= uint8_t(1u << k);
    return mask;
}

void tick(QListWidget& list, uint8_t mask) {
    for (int k = 0; k < list.count(); ++k)
        list.item(k)->setCheckState((mask >> k) & 1 ? Qt::Checked : Qt::Unchecked);
}

// The first bytes of a DI channel's property record as the board keeps it.
std::array<uint8_t, 8> boardRecord(Program program, uint32_t board, uint32_t ch) {
    std::array<uint8_t, 8> head{};
    if (program == Program::Daq) {
        daq::TQlChannelPropDI prop{};
        EXPECT_TRUE(QlGetChannelPropDIDaq(board, ch, &prop));
        std::memcpy(head.data(), &prop, head.size());
    } else {
        dsa::TQlChannelPropDI prop{};
        EXPECT_TRUE(QlGetChannelPropDIDsa(board, ch, &prop));
        std::memcpy(head.data(), &prop, head.size());
    }
    return head;
}

class DOTerm : public MainWindowTest {
protected:
    DOTerm() : MainWindowTest(kDioBoards) {}

    TfrmDOTerm* press(int board) {
        window->lstCardList->setCurrentRow(board);
        window->btnDOTerm->click();
        return window->FDOTerm;
    }
};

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
    open();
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
        EXPECT_EQ(window->FDOTerm == nullptr, daq());
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    }
}

// The dynamic-signal program refuses models with bit 15; the data-acquisition program
// serves them. While its window is open, the data-acquisition program only re-aims it.
TEST_P(DOTerm, BitFifteenModelsAndReopening) {
    open();
    TfrmDOTerm* first = press(2);
    ASSERT_NE(first, nullptr);
    TfrmDOTerm* dlg = press(3);
    if (!daq()) {
        EXPECT_EQ(recorder.messages, QStringList{"This board has no digital outputs"});
        EXPECT_EQ(dlg->FCurrBoardNo, 2) << "the refused board does not take the window";
        EXPECT_EQ(dlg->lstChannelListDI->count(), 0);
        return;
    }
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(dlg, first);
    EXPECT_EQ(dlg->FCurrBoardNo, 3);
    EXPECT_EQ(dlg->lstChannelListDI->count(), 0) << "the list stays the first board's";
}

// The main window's DI table holds the selected board's channels: the window reads and
// writes that entry in place, a record of its own for any other board, and nothing beyond
// the table.
TEST_P(DOTerm, WritesOnlyTheSelectedBoardsTableEntry) {
    const size_t enable = enableByte(program());
    open();
    TChannelTables& tables = window->ChannelTables;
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
    window->lstCardList->setCurrentRow(1);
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

// Outputs set in the window, with the board's DIO-output switch on, show in the DI column
// of a run: bits 8 to 15 carry the mask, the others the inputs.
class DOTermRun : public AcquisitionRun {
protected:
    DOTermRun() : AcquisitionRun(std::string(kManualBoard) + "dio_out = 1\n") {}
};

TEST_P(DOTermRun, TheRunShowsTheMask) {
    TfrmMain& w = configure();
    w.lstCardList->setCurrentRow(0);
    w.btnDOTerm->click();
    ASSERT_NE(w.FDOTerm, nullptr);
    tick(*w.FDOTerm->lstHiByte, 0x81);
    w.FDOTerm->btnSetDO->click();
    ASSERT_TRUE(QlSetParam(0, QlParam::DioOutput, 1));
    ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    showPage(PageDI);
    start();
    feed(1);
    stop();
    const QTableWidgetItem* cell = w.grdDI32->item(0, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), BitsToText((digitalAt(0) & ~0xFF00u) | 0x8100u, 32, 4));
}

QL_BOTH_PROGRAMS(DOTermRun);

} // namespace
