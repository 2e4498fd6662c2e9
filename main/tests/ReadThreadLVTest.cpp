// Needs the main window: runs are configured, started and shown there (loops: acquisition/).

#include "acquisition/ReadThreadLV.h"
#include "main/tests/AcquisitionRunSupport.h"

#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <functional>

namespace {

class LVRead : public AcquisitionRun {
protected:
    TfrmMain& configureLV() {
        TfrmMain& w = configure();
        w.chkUseReadEasyEx->setChecked(true);
        return w;
    }

    QString cell(QTableWidget* grid, int row, int column) const {
        const QTableWidgetItem* item = grid->item(row, column);
        return item ? item->text() : QString();
    }

    QStringList memoLines() const { return window->Memo1->toPlainText().split('\n'); }
};

} // namespace

// Three blocks in one pass: the charts take the first 100 of the 3000 points (the span of the
// analog chart's bottom axis), the counter grid each column's 3000th value, the DI grid the
// pass's first word.
TEST_P(LVRead, SeveralReadyBlocksShowTheirFirstPointsAndLastCounts) {
    TfrmMain& w = configureLV();
    const struct {
        int page;
        std::function<void()> check;
    } cases[] = {
        {PageAnalog,
         [&] {
             ASSERT_EQ(w.Chart1->seriesCount(), 2);
             for (int ch = 0; ch < 2; ++ch) {
                 const std::vector<double>& ys = w.Chart1->seriesValues(ch);
                 ASSERT_EQ(ys.size(), 100u);
                 for (size_t j = 0; j < ys.size(); ++j)
                     ASSERT_NEAR(ys[j], analogAt(GetParam(), uint32_t(ch), j),
                                 analogTolerance(GetParam()))
                         << "channel " << ch << " point " << j;
             }
         }},
        {PageCounter,
         [&] {
             EXPECT_EQ(cell(w.grdCounter, 0, 1), QString::number(eventsAt(2999)));
             EXPECT_EQ(cell(w.grdCounter, 1, 1), QString::number(ticksAt(2999)));
             EXPECT_EQ(w.FRunTotals.FSumCTR[1], ticksAt(2999));
             const std::vector<double>& events = w.ChartCTR->seriesValues(0);
             const std::vector<double>& ticks = w.ChartCTR->seriesValues(1);
             ASSERT_EQ(events.size(), 100u);
             ASSERT_EQ(ticks.size(), 100u);
             EXPECT_EQ(events[99], eventsAt(99));
             EXPECT_EQ(ticks[99], ticksAt(99));
         }},
        {PageDI,
         [&] { EXPECT_EQ(cell(w.grdDI32, 0, 1), "0000 0001 0000 0000 0000 0000 0000 0000 "); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        showPage(c.page);
        start();
        feed(3);
        stop();
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        EXPECT_TRUE(w.btnStart->isEnabled());
        c.check();
    }
}

// A tick counter stepping by 80000 beside an event counter stepping by 1: 1000 Hz at every
// step. The data-acquisition program steps through all points of the pass, the other through
// the points it shows.
TEST_P(LVRead, FrequencyMetersStepThroughThePass) {
    TfrmMain& w = configureLV();
    ASSERT_EQ(w.FAcq.FFreqMeasures.size(), 1u);
    showPage(PageFrequency);
    start();
    feed(3);
    stop();
    const int steps = daq() ? 3000 : 100;
    ASSERT_EQ(w.FRunTotals.FFreqMeasures.size(), 1u);
    const TFreqMeasure& m = w.FRunTotals.FFreqMeasures[0];
    EXPECT_EQ(m.CurTicks, ticksAt(uint64_t(steps) - 1));
    EXPECT_EQ(m.CurEvents, eventsAt(uint64_t(steps) - 1));
    EXPECT_EQ(m.FrequencyHz, 1000.0);
    EXPECT_EQ(cell(w.grdFrequency, 0, 1), "1000");
    const std::vector<double>& ys = w.ChartFreq->seriesValues(0);
    ASSERT_EQ(ys.size(), size_t(steps));
    EXPECT_EQ(ys[0], 0.0) << "the first step has nothing before it";
    EXPECT_EQ(ys[1], 1000.0);
    EXPECT_EQ(ys.back(), 1000.0);
}

// Raw lines of both programs carry counter and digital-input columns; the analog columns are
// the delivered values in the scaled form whichever display is chosen.
TEST_P(LVRead, RawLinesKeepAnalogScaledWhateverTheDisplay) {
    TfrmMain& w = configureLV();
    w.chkRawData->setChecked(true);
    w.chkGraph->setChecked(false);
    const struct {
        bool binary;
        QString tail0, tail99; // counters and digital input of rows 0 and 99
    } cases[] = {
        {true, "00000000\t00000000\t01000000\t",
         QString::asprintf("%08X\t%08X\t01000063\t", eventsAt(99), ticksAt(99))},
        {false,
         QString::asprintf("%11.0f\t%11.0f\t", 0.0, 0.0) +
             "0000 0001 0000 0000 0000 0000 0000 0000 \t",
         QString::asprintf("%11.0f\t%11.0f\t", double(eventsAt(99)), double(ticksAt(99))) +
             "0000 0001 0000 0000 0000 0000 0110 0011 \t"},
    };
    const QRegularExpression scaledField(R"(^[ -]\d\.\d{5}  $)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.binary ? "binary" : "scaled");
        (c.binary ? w.chkRawBin : w.chkRawScaled)->setChecked(true);
        w.Memo1->clear();
        start();
        feed(1);
        stop();
        const QStringList lines = memoLines();
        ASSERT_EQ(lines.size(), 100) << "one line per row shown";
        for (const int row : {0, 99}) {
            const QString& line = lines[row];
            SCOPED_TRACE(line.toStdString());
            for (uint32_t ch = 0; ch < 2; ++ch) {
                const QString field = line.mid(10 * ch, 10);
                ASSERT_TRUE(scaledField.match(field).hasMatch())
                    << '"' << field.toStdString() << '"';
                EXPECT_NEAR(QLocale().toDouble(field.trimmed()),
                            analogAt(GetParam(), ch, uint64_t(row)), analogTolerance(GetParam()));
            }
            EXPECT_EQ(line.mid(20), row == 0 ? c.tail0 : c.tail99);
        }
    }
}

// "Snap shot:" 2: two blocks are shown, the third ends the run; the acquisition is stopped
// without Stop.
TEST_P(LVRead, SnapshotCountEndsTheRun) {
    TfrmMain& w = configureLV();
    w.chkRawData->setChecked(true);
    w.chkRawBin->setChecked(true);
    w.chkSnapshot->setChecked(true);
    w.txtSnapshot->setText("2");
    start();
    feed(1);
    feed(1);
    ASSERT_TRUE(advance(1));
    ASSERT_TRUE(waitUntil([&] { return w.FReadThread->isFinished(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(readyBlocks(), -1) << "the group no longer acquires";
    EXPECT_TRUE(w.btnStart->isEnabled());
    EXPECT_FALSE(w.btnStop->isEnabled());
    const QStringList lines = memoLines();
    ASSERT_EQ(lines.size(), 200);
    // The last line shown is row 99 of the second block.
    EXPECT_TRUE(lines.back().endsWith(
        QString::asprintf("%08X\t%08X\t%08X\t", eventsAt(1099), ticksAt(1099), digitalAt(1099))))
        << lines.back().toStdString();
}

// Stop while the loop finds no block: it ends at its next test, having shown nothing.
TEST_P(LVRead, StopWhileWaitingForBlocks) {
    TfrmMain& w = configureLV();
    w.chkRawData->setChecked(true);
    w.Memo1->clear();
    start();
    EXPECT_FALSE(w.btnStart->isEnabled());
    EXPECT_TRUE(w.btnStop->isEnabled());
    stop();
    EXPECT_EQ(w.FReadThread, nullptr);
    EXPECT_EQ(readyBlocks(), -1) << "the group no longer acquires";
    EXPECT_TRUE(w.btnStart->isEnabled());
    EXPECT_FALSE(w.btnStop->isEnabled());
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

QL_BOTH_PROGRAMS(LVRead);
