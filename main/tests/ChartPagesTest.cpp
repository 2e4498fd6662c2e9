// Needs the main window: the chart pages and their series lists are its own.

#include "main/tests/MainWindowTestSupport.h"

#include "acquisition/BitsToText.h"
#include "tests/WidgetHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableWidget>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

// One board with analog, counter and digital inputs.
const char* const kChartBoard = R"(
[board]
model = 0x1120
seq_no = 0x0001
mode = 0x10000
ai = 16
ctr = 4
di = 2
)";

// Gives the entries' texts from top to bottom.
QStringList listTexts(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

std::vector<bool> checks(const QListWidget& list) {
    std::vector<bool> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.item(i)->checkState() == Qt::Checked);
    return out;
}

// Gives the visibility of each series, in series order, so it can be compared one for one with
// checks() of the matching list.
std::vector<bool> visibleSeries(const TChart& chart) {
    std::vector<bool> out;
    for (int i = 0; i < chart.seriesCount(); ++i)
        out.push_back(chart.isSeriesVisible(i));
    return out;
}

QStringList seriesNames(const TChart& chart) {
    QStringList out;
    for (int i = 0; i < chart.seriesCount(); ++i)
        out << chart.seriesName(i);
    return out;
}

// Rows of a grid as "a|b|c", empty cells as "".
QStringList rows(const QTableWidget& grid) {
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c)
            cells << (grid.item(r, c) ? grid.item(r, c)->text() : QString());
        out << cells.join('|');
    }
    return out;
}

QStringList headers(const QTableWidget& grid) {
    QStringList out;
    for (int c = 0; c < grid.columnCount(); ++c)
        out << grid.horizontalHeaderItem(c)->text();
    return out;
}

class ChartPages : public MainWindowTest {
protected:
    // Every test in this file uses one board with 16 analog, 4 counter and 2 digital inputs.
    ChartPages() : MainWindowTest(kChartBoard) {}

    // Each test starts with the window open and no message shown. The group is taken from the
    // window's SyncBoardNo, so the board calls below go to the group the window uses.
    void SetUp() override {
        open();
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('\n').toStdString();
        ASSERT_GE(window->SyncBoardNo, 0);
        group = uint32_t(window->SyncBoardNo);
    }

    // Registers the analog channels and sets the group's count, which may exceed them.
    void analog(std::initializer_list<uint32_t> channels, int32_t count) {
        ASSERT_TRUE(QlSyncClearChannels(group));
        for (uint32_t ch : channels)
            ASSERT_TRUE(QlSyncAddChannel(group, ch));
        // The count is set apart from the registered channels, so a test can claim more slots than
        // it registered: analog({5, 2}, 3) leaves slot 2 without a channel.
        window->FAcq.FChannelCountAI = count;
    }

    // Registers counters with the kinds the channel tables give them.
    void counters(const std::vector<std::pair<uint32_t, int32_t>>& channelKinds, int32_t count) {
        ASSERT_TRUE(QlSyncClearChannelsCTR(group));
        TChannelTables& tables = window->ChannelTables;
        // The kinds are written into the window's channel table at the counter's number, after
        // room for the board's 4 counters is reserved. The record sent to the board is the default
        // one, so the page decision rests only on the table.
        tables.reserveCounters(program(), 4);
        for (const auto& [ch, kind] : channelKinds) {
            if (daq()) {
                const daq::TQlChannelCTR record{};
                ASSERT_TRUE(QlSyncAddChannelCTRDaq(group, ch, &record));
                tables.CTRDaq[ch].ChannelCTR.Kind = kind;
            } else {
                const dsa::TQlChannelCTR record{};
                ASSERT_TRUE(QlSyncAddChannelCTRDsa(group, ch, &record));
                tables.CTRDsa[ch].ChannelCTR.Kind = kind;
            }
        }
        window->FAcq.FChannelCountCTR = count;
    }

    bool pageShown(int page) const { return window->PageControl->isTabVisible(page); }

    uint32_t group = 0;
};

} // namespace

// Channels 5 and 2 give two series and two checked entries in that order. The third slot has no
// channel and gets nothing.
TEST_P(ChartPages, NumberedAnalogChannelsGetASeriesAndACheckedEntry) {
    // Index 2 has no channel: the channels after it would move down, and it gets nothing.
    analog({5, 2}, 3);
    window->SetUpPages();

    EXPECT_EQ(window->Chart1->seriesCount(), 2);
    EXPECT_EQ(listTexts(*window->lstSeriesList), (QStringList{"CH #5", "CH #2"}));
    EXPECT_EQ(checks(*window->lstSeriesList), (std::vector<bool>{true, true}));
    if (daq()) {
        EXPECT_EQ(window->Chart2->seriesCount(), 2);
        EXPECT_EQ(listTexts(*window->lstFFTSeries), (QStringList{"CH #5", "CH #2"}));
        EXPECT_EQ(checks(*window->lstFFTSeries), (std::vector<bool>{true, true}));
        EXPECT_EQ(window->lstFFTSeries->currentRow(), 0);
        EXPECT_EQ(window->FCurFFTIndex, 0);
        EXPECT_TRUE(pageShown(PageFFT));
    } else {
        EXPECT_EQ(window->Chart2, nullptr);
    }

    // A new group replaces everything the previous one put there.
    analog({7}, 1);
    window->SetUpPages();
    EXPECT_EQ(window->Chart1->seriesCount(), 1);
    EXPECT_EQ(listTexts(*window->lstSeriesList), QStringList{"CH #7"});
    if (daq()) {
        EXPECT_EQ(window->Chart2->seriesCount(), 1);
    }

    // An empty group clears the series and entries. In data acquisition it also hides the spectrum
    // page.
    analog({}, 0);
    window->SetUpPages();
    EXPECT_EQ(window->Chart1->seriesCount(), 0);
    EXPECT_EQ(window->lstSeriesList->count(), 0);
    if (daq()) {
        EXPECT_FALSE(pageShown(PageFFT)) << "no analog channels, no spectra";
    }
}

// Data acquisition resets the time axis to 0..100 whatever it held before. The dynamic-signal
// program leaves 400 as set.
TEST_P(ChartPages, TimeAxisStartsAtOneHundredInTheAcquisitionProgram) {
    window->Chart1->bottomAxis().setMaximum(400);
    analog({1}, 1);
    window->SetUpPages();
    EXPECT_EQ(window->Chart1->bottomAxis().maximum(), daq() ? 100.0 : 400.0);

    // A minimum raised past 100 does not lock the configuration out.
    window->Chart1->bottomAxis().setRange(200, 400);
    window->SetUpPages();
    EXPECT_EQ(window->Chart1->bottomAxis().minimum(), daq() ? 0.0 : 200.0);
    EXPECT_EQ(window->Chart1->bottomAxis().maximum(), daq() ? 100.0 : 400.0);
}

TEST_P(ChartPages, ListEntriesAreColourKeysOfTheirSeries) {
    analog({0, 1, 2}, 3);
    window->SetUpPages();
    // Row 1 is made current so the test shows that selection does not repaint an entry in the
    // highlight colour.
    window->lstSeriesList->setCurrentRow(1); // a selected entry keeps its colour too
    const QImage image = window->lstSeriesList->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        const QColor key = window->Chart1->seriesColor(row);
        const QRect r = window->lstSeriesList->visualItemRect(window->lstSeriesList->item(row));
        int matching = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as the key colour when the summed red, green and blue differences
                // are under 40. Each entry needs more than 3 such pixels.
                if (std::abs(c.red() - key.red()) + std::abs(c.green() - key.green()) +
                        std::abs(c.blue() - key.blue()) <
                    40)
                    ++matching;
            }
        EXPECT_GT(matching, 3) << "row " << row << " is not drawn in " << key.name().toStdString();
    }
}

TEST_P(ChartPages, CheckMarksShowAndHideTheirSeries) {
    analog({0, 1, 2}, 3);
    window->SetUpPages();
    std::vector<std::pair<QListWidget*, TChart*>> lists{{window->lstSeriesList, window->Chart1}};
    if (daq()) lists.emplace_back(window->lstFFTSeries, window->Chart2);
    // The same check runs for the time chart and, in data acquisition, for the spectrum chart.
    for (auto [list, chart] : lists) {
        SCOPED_TRACE(list->objectName().toStdString());
        list->item(1)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(visibleSeries(*chart), (std::vector<bool>{true, false, true}));
        list->item(1)->setCheckState(Qt::Checked);
        EXPECT_EQ(visibleSeries(*chart), (std::vector<bool>{true, true, true}));
    }
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_P(ChartPages, SelectAllTurnsEverySpectrumTheOppositeWayOfTheFirst) {
    if (!daq()) GTEST_SKIP() << "no spectrum page";
    struct Case {
        std::vector<bool> before;
        bool after;
    };
    // Pressing select-all sets every entry to the opposite of the first entry's state, whatever
    // the others hold. For example, with the first unchecked and the rest checked, everything
    // becomes checked.
    const Case cases[] = {
        {{true, true, true}, false},
        {{false, true, true}, true},
        {{true, false, false}, false},
        {{false, false, false}, true},
    };
    analog({0, 1, 2}, 3);
    window->SetUpPages();
    QListWidget& list = *window->lstFFTSeries;
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i)
            list.item(i)->setCheckState(c.before[size_t(i)] ? Qt::Checked : Qt::Unchecked);
        window->btSelectAllFFT->click();
        const std::vector<bool> expected(3, c.after);
        EXPECT_EQ(checks(list), expected) << "first entry checked: " << c.before[0];
        EXPECT_EQ(visibleSeries(*window->Chart2), expected);
    }
}

// FCurFFTIndex follows the current spectrum entry. Setting up the pages again puts it back to 0.
TEST_P(ChartPages, SelectingASpectrumEntryMakesItTheReportedChannel) {
    if (!daq()) GTEST_SKIP() << "no spectrum page";
    analog({0, 1, 2}, 3);
    window->SetUpPages();
    window->lstFFTSeries->setCurrentRow(2);
    EXPECT_EQ(window->FCurFFTIndex, 2);
    window->lstFFTSeries->setCurrentRow(1);
    EXPECT_EQ(window->FCurFFTIndex, 1);
    window->SetUpPages();
    EXPECT_EQ(window->FCurFFTIndex, 0) << "a new group starts at its first channel";
}

TEST_P(ChartPages, CounterGridSeriesAndPage) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, int32_t>> channelKinds;
        int32_t count;
        QStringList rows;
        QStringList series;
        bool pageShown;
    };
    // Kinds up to 12 show the counter page, and 13 or more keep it hidden. A count of 2 with one
    // registered counter adds a second series named "CTR #-1" and a blank row.
    const Case cases[] = {
        {"no counters: one empty row", {}, 0, {"||"}, {}, false},
        {"a counting kind shows the page",
         {{0, 13}, {3, 2}},
         2,
         {"CH #0|0|0", "CH #3|0|0"},
         {"CTR #0", "CTR #3"},
         true},
        {"kind 12 is the last counting kind", {{1, 12}}, 1, {"CH #1|0|0"}, {"CTR #1"}, true},
        {"kinds from 13 on keep it hidden",
         {{1, 13}, {2, 20}},
         2,
         {"CH #1|0|0", "CH #2|0|0"},
         {"CTR #1", "CTR #2"},
         false},
        {"an unnumbered counter gets a series, no row",
         {{2, 13}},
         2,
         {"CH #2|0|0", "||"},
         {"CTR #2", "CTR #-1"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A previous group leaves rows behind that must not survive.
        counters({{0, 0}, {1, 0}, {2, 0}}, 3);
        window->SetUpPages();
        counters(c.channelKinds, c.count);
        window->SetUpPages();
        EXPECT_EQ(rows(*window->grdCounter), c.rows);
        EXPECT_EQ(seriesNames(*window->ChartCTR), c.series);
        EXPECT_EQ(pageShown(PageCounter), c.pageShown);
    }
    // The second and third column headers depend on the program: "Value" and "Reset" in data
    // acquisition, "Main" and "Sub" in dynamic-signal.
    EXPECT_EQ(headers(*window->grdCounter), daq() ? QStringList({"CH No.", "Value", "Reset"})
                                                  : QStringList({"CH No.", "Main", "Sub"}));
}

TEST_P(ChartPages, ShowingTheCounterPageFocusesItsGrid) {
    counters({{0, 0}}, 1);
    window->SetUpPages();
    window->PageControl->setCurrentIndex(PageCounter);
    EXPECT_EQ(window->focusWidget(), window->grdCounter);
}

TEST_P(ChartPages, FrequencyPageOnlyWithEntries) {
    window->SetUpPages();
    EXPECT_FALSE(pageShown(PageFrequency));

    // Each measure adds a row "CH #first/second|0" and a series numbered by its position, so {3,
    // 2} becomes "CH #3/2" and "Freq #1".
    window->FAcq.FFreqMeasures = {TFreqMeasure{1, 0}, TFreqMeasure{3, 2}};
    window->SetUpPages();
    EXPECT_TRUE(pageShown(PageFrequency));
    EXPECT_EQ(rows(*window->grdFrequency), (QStringList{"CH #1/0|0", "CH #3/2|0"}));
    EXPECT_EQ(seriesNames(*window->ChartFreq), (QStringList{"Freq #0", "Freq #1"}));
    EXPECT_EQ(headers(*window->grdFrequency), (QStringList{"CH No.", "Freq. Value (Hz)"}));

    window->FAcq.FFreqMeasures.clear();
    window->SetUpPages();
    EXPECT_FALSE(pageShown(PageFrequency));
}

TEST_P(ChartPages, DigitalInputPageOnlyWithChannels) {
    // Two digital channels give two rows, each starting with the 32-bit zero text that BitsToText
    // gives for a width of 4.
    window->FAcq.FChannelCountDI = 2;
    window->SetUpPages();
    EXPECT_TRUE(pageShown(PageDI));
    const QString zero = BitsToText(0, 32, 4);
    EXPECT_EQ(rows(*window->grdDI32), (QStringList{"CH #0|" + zero, "CH #1|" + zero}));
    EXPECT_EQ(headers(*window->grdDI32), (QStringList{"CH No.", "ON/OFF"}));

    window->FAcq.FChannelCountDI = 0;
    window->SetUpPages();
    EXPECT_FALSE(pageShown(PageDI));
}

namespace {

class BottomAxisEditing : public ChartPages {
protected:
    // The window is shown and events are processed, so label geometry, visibility and focus are
    // real when the tests read them.
    void SetUp() override {
        ChartPages::SetUp();
        window->show();
        QApplication::processEvents();
    }

    TChart* chart(int i) const {
        // The index follows the order of the before and after ranges in
        // EnterAppliesTheValueChartByChart: Chart1, ChartCTR, ChartFreq.
        return std::array{window->Chart1, window->ChartCTR, window->ChartFreq}[size_t(i)];
    }

    // Builds a left-button press at a point inside the label, with its global position mapped from
    // the label, and delivers it directly.
    void press(QLabel* label, QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), label->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(label, &event);
    }
    // The key event carries no text, so only keys handled by their code (Enter, Return, Escape)
    // have an effect.
    void key(int k) {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(window->txtAxisValue, &event);
    }
};

} // namespace

TEST_P(BottomAxisEditing, LabelsSitOnTheAxisEndsAndOpenTheEditorThere) {
    QLabel* min = window->lblBottomAxisMin;
    QLabel* max = window->lblBottomAxisMax;
    TChart* c = window->Chart1;
    // At both sizes the labels stay pinned to the chart's bottom corners, so they have to follow
    // resizes.
    for (const QSize size : {QSize(500, 300), QSize(640, 420)}) {
        c->setFixedSize(size);
        QApplication::processEvents();
        EXPECT_EQ(min->geometry().bottomLeft(), QPoint(0, size.height() - 1));
        EXPECT_EQ(max->geometry().bottomRight(), QPoint(size.width() - 1, size.height() - 1));
    }
    EXPECT_EQ(min->width(), 46);
    EXPECT_EQ(max->width(), 47);
    EXPECT_EQ(min->parentWidget(), c);
    EXPECT_EQ(min->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(window->txtAxisValue->isVisible());

    // The editor shows the axis end rounded to a whole number: 0.4 shows as "0", and 99.6 shows as
    // "100". It opens at the label's x plus the click's x and is kept inside the chart.
    c->bottomAxis().setRange(0.4, 99.6);
    press(min, {10, 5});
    EXPECT_TRUE(window->txtAxisValue->isVisible());
    EXPECT_EQ(window->txtAxisValue->x(), min->x() + 10);
    EXPECT_TRUE(c->rect().contains(window->txtAxisValue->geometry())) << "kept inside the chart";
    EXPECT_EQ(window->txtAxisValue->text(), "0");
    EXPECT_EQ(window->focusWidget(), window->txtAxisValue);

    press(max, {40, 5});
    EXPECT_EQ(window->txtAxisValue->text(), "100");
    EXPECT_TRUE(c->rect().contains(window->txtAxisValue->geometry())) << "kept inside the chart";
}

TEST_P(BottomAxisEditing, EnterAppliesTheValueChartByChart) {
    using Range = std::pair<double, double>;
    struct Case {
        const char* what;
        std::vector<Range> before; // Chart1, ChartCTR, ChartFreq
        bool minimum;              // which label was pressed
        QString text;
        int key;
        std::vector<Range> after;
        QString message;
        bool editVisible;
    };
    // Cases include a raised minimum and one that is never lowered. A maximum is applied only to
    // charts whose minimum is below it, so 50 skips minimums of 50 and 60. An error leaves the
    // editor open with the text; a chart that refuses a value stops the charts after it.
    const Case cases[] = {
        {"a minimum is raised",
         {{0, 100}, {0, 100}, {0, 100}},
         true,
         "30",
         Qt::Key_Return,
         {{30, 100}, {30, 100}, {30, 100}},
         {},
         false},
        {"a minimum is never lowered",
         {{20, 100}, {20, 100}, {20, 100}},
         true,
         "10",
         Qt::Key_Enter,
         {{20, 100}, {20, 100}, {20, 100}},
         {},
         false},
        {"the same maximum for all three charts",
         {{0, 100}, {0, 100}, {0, 100}},
         false,
         "250",
         Qt::Key_Return,
         {{0, 250}, {0, 250}, {0, 250}},
         {},
         false},
        {"a maximum at or below a chart's minimum leaves that chart",
         {{0, 100}, {50, 100}, {60, 100}},
         false,
         "50",
         Qt::Key_Return,
         {{0, 50}, {50, 100}, {60, 100}},
         {},
         false},
        {"a fraction in the user's form",
         {{0, 100}, {0, 100}, {0, 100}},
         false,
         "12.5",
         Qt::Key_Return,
         {{0, 12.5}, {0, 12.5}, {0, 12.5}},
         {},
         false},
        {"a chart refusing a minimum above its maximum stops the rest",
         {{0, 100}, {0, 20}, {0, 100}},
         true,
         "60",
         Qt::Key_Return,
         {{60, 100}, {0, 20}, {0, 100}},
         "The axis minimum must not be greater than its maximum.",
         true},
        {"not a number",
         {{0, 100}, {0, 100}, {0, 100}},
         false,
         "1OO",
         Qt::Key_Return,
         {{0, 100}, {0, 100}, {0, 100}},
         "'1OO' is not a valid floating point value",
         true},
        {"escape",
         {{0, 100}, {0, 100}, {0, 100}},
         true,
         "30",
         Qt::Key_Escape,
         {{0, 100}, {0, 100}, {0, 100}},
         {},
         false},
    };
    // The C locale makes "12.5" read with a dot as its decimal point.
    const LocaleScope locale(QLocale::c());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.messages.clear();
        for (int i = 0; i < 3; ++i)
            chart(i)->bottomAxis().setRange(c.before[size_t(i)].first, c.before[size_t(i)].second);
        // The label press opens the editor for the minimum or the maximum. The text is set
        // afterwards, so it replaces the value the editor opened with.
        press(c.minimum ? window->lblBottomAxisMin : window->lblBottomAxisMax, {5, 5});
        window->txtAxisValue->setText(c.text);
        key(c.key);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Range(chart(i)->bottomAxis().minimum(), chart(i)->bottomAxis().maximum()),
                      c.after[size_t(i)])
                << chart(i)->objectName().toStdString();
        EXPECT_EQ(recorder.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(window->txtAxisValue->isVisible(), c.editVisible);
        if (c.editVisible) {
            EXPECT_EQ(window->txtAxisValue->text(), c.text);
        }
    }
}

TEST_P(BottomAxisEditing, OtherKeysEditTheText) {
    press(window->lblBottomAxisMax, {5, 5});
    window->txtAxisValue->clear();
    for (int k : {Qt::Key_4, Qt::Key_2}) {
        // Unlike key(), this event carries the character, so the editor takes it as typing and
        // stays open with "42".
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, QString(QChar(k)));
        QApplication::sendEvent(window->txtAxisValue, &event);
    }
    EXPECT_EQ(window->txtAxisValue->text(), "42");
    EXPECT_TRUE(window->txtAxisValue->isVisible());
}

// Both fixtures run once for each program; tests with no spectrum page skip themselves in the
// dynamic-signal run.
QL_BOTH_PROGRAMS(ChartPages);
QL_BOTH_PROGRAMS(BottomAxisEditing);
