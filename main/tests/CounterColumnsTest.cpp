// Needs the main window: the run reads into its counter grid.
// How many counter columns a run reads: the board delivers a second column for a counter whose
// sub-counter is selected, and the selection the library holds may differ from the one the
// channel tables last saw. Under the address sanitizer a read array too small for the
// board's columns, or a column read from address 0, fails these tests.

#include "main/tests/AcquisitionRunSupport.h"

#include <QTableWidget>

namespace {

namespace waveforms = sim::waveforms;

// One board whose counters 0 and 1 have sub-counters.
const char* const kSubCounterBoard = R"(
[clock]
pacing = manual
[board]
model = 0x1120
seq_no = 0x42
mode = 0x10001
master = 1
ai = 4
ctr = 4
sub_ctr = 2
sub_ctr_support = 1
di = 1
di32 = 1
timebase = 80000000
max_rate = 200000
)";

class CounterColumns : public AcquisitionRun {
protected:
    CounterColumns() : AcquisitionRun(kSubCounterBoard) {}

    // Selects or drops the sub-counter of counter 0 in the library, behind the window's back.
    void selectSub(bool on) {
        if (daq()) {
            daq::TQlChannelPropSuperCTR super{};
            super.SelectSubCTR = on;
            super.SubCtrMode = on ? 1 : 0;
            ASSERT_TRUE(QlSyncSetChannelPropSuperCTR(0, 0, &super));
        } else {
            dsa::TQlChannelCTR r{};
            r.SelectMainCTR = 1;
            r.SelectSubCTR = on;
            r.SubCtrMode = on ? 1 : 0;
            ASSERT_TRUE(QlSyncAddChannelCTRDsa(0, 0, &r));
        }
    }

    // Counter 0 counts events, counter 1 time; one analog input.
    TfrmMain& registerChannels() {
        TfrmMain& w = open();
        if (!daq()) w.chkUseMasterSlave->click();
        EXPECT_TRUE(QlSyncClearChannels(0));
        EXPECT_TRUE(QlSyncAddChannel(0, 0));
        addCounter(0, 0);
        addCounter(1, 2);
        w.txtSamplingRate->setText("1000");
        w.txtScanSize->setText(QString::number(kScanSize));
        w.edDmaBlockCount->setText("8");
        w.chkUseCurrPos->setChecked(false);
        w.FLogFolder = folder.path();
        return w;
    }

    QString cell(int row, int column) const {
        const QTableWidgetItem* item = window->grdCounter->item(row, column);
        return item ? item->text() : QString();
    }
};

// The selection as the library holds it when the window configures and when the run starts.
// Whatever the two say, the run reads within its arrays and never from address 0; where they
// agree, the grid shows the sub-counter's period count (80 MHz over the 1000 Hz input).
TEST_P(CounterColumns, RunReadsTheColumnsTheBoardDelivers) {
    const uint32_t period = uint32_t(waveforms::kSubCounterHz / waveforms::counterInputHz(0, 0));
    const struct {
        const char* name;
        bool atConfig, atStart;
    } cases[] = {
        {"selected before the configuration", true, true},
        {"selected after the configuration", false, true},
        {"dropped after the configuration", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmMain& w = registerChannels();
        selectSub(c.atConfig);
        w.btnConfig->click();
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        EXPECT_EQ(w.FAcq.FActiveChannelsCNT, c.atConfig ? 3 : 2);
        selectSub(c.atStart);
        showPage(PageCounter);
        start();
        feed(1);
        stop();
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        if (c.atConfig && c.atStart) {
            EXPECT_EQ(cell(0, 2), QString::number(period));
            EXPECT_EQ(w.FRunTotals.FSumSubCTR[0], int32_t(period));
        }
        if (c.atConfig && !c.atStart) {
            EXPECT_EQ(cell(1, 1), "0") << "the column the board no longer delivers";
        }
        window.reset();
        UnloadBoardLibrary();
    }
}

// "&Cancel" puts back the library's counter and DI records of the registered channels, with
// the sub-counter selection, whatever the tables held before.
TEST_P(CounterColumns, CancelRestoresTheRegisteredRecords) {
    TfrmMain& w = registerChannels();
    selectSub(true);
    TQlChannelDI di{};
    di.Use32bit = 1;
    di.BitFilter[3] = 5;
    ASSERT_TRUE(QlSyncAddChannelDI(0, 0, &di));
    w.ChannelTables = {};
    w.btnChannel->click();
    ASSERT_EQ(recorder.modalCount, 1);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    EXPECT_TRUE(w.ChannelTables.counterSelectSubCTR(program(), 0));
    EXPECT_EQ(w.ChannelTables.counterKind(program(), 1), 2);
    const TQlChannelDI& restored = w.ChannelTables.diRecord(program(), 0);
    EXPECT_EQ(restored.Use32bit, 1);
    EXPECT_EQ(restored.BitFilter[3], 5);
}

QL_BOTH_PROGRAMS(CounterColumns);

} // namespace
