#include "platform/LogView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QStringList numbered(int first, int count) {
    QStringList lines;
    for (int i = first; i < first + count; ++i)
        lines << QStringLiteral("L%1").arg(i);
    return lines;
}

// A view about twenty rows high that keeps at most `limit` lines.
class LogViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.setLeftOutNote(QStringLiteral("[memo: %1 earlier lines left out]"));
        view.resize(400, 20 * QFontMetrics(view.font()).lineSpacing() + 40);
        view.show();
        QCoreApplication::processEvents();
    }
    int rowHeight() const { return QFontMetrics(view.font()).lineSpacing(); }
    int fullRows() const { return view.viewport()->height() / rowHeight(); }
    bool lastRowInSight() const { return view.firstVisibleRow() + fullRows() >= view.lineCount(); }
    QString topLine() const { return view.line(view.firstVisibleRow()); }
    QPoint rowCentre(qsizetype row) const {
        return {20, int(row - view.firstVisibleRow()) * rowHeight() + rowHeight() / 2};
    }

    TLogView view;
};

// The view keeps the newest lines and says how many went, whether they came in one batch,
// in several or one at a time.
TEST_F(LogViewTest, KeepsTheNewestLinesAndSaysHowManyWent) {
    struct Case {
        const char* name;
        int limit;
        std::vector<int> batches;
        QStringList rows;
    };
    const Case cases[] = {
        {"under the limit", 5, {3, 2}, {"L0", "L1", "L2", "L3", "L4"}},
        {"one batch over",
         5,
         {8},
         {"[memo: 3 earlier lines left out]", "L3", "L4", "L5", "L6", "L7"}},
        {"batches over",
         5,
         {4, 4},
         {"[memo: 3 earlier lines left out]", "L3", "L4", "L5", "L6", "L7"}},
        {"one at a time",
         3,
         {1, 1, 1, 1, 1, 1, 1},
         {"[memo: 4 earlier lines left out]", "L4", "L5", "L6"}},
        {"a batch longer than the limit after others",
         3,
         {2, 5},
         {"[memo: 4 earlier lines left out]", "L4", "L5", "L6"}},
        {"no limit", 0, {50, 50}, numbered(0, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.clear();
        view.setMaximumLineCount(c.limit);
        int next = 0;
        for (int count : c.batches) {
            view.appendLines(numbered(next, count));
            next += count;
        }
        EXPECT_EQ(view.toPlainText(), c.rows.join('\n'));
        ASSERT_EQ(view.lineCount(), c.rows.size());
        for (qsizetype row = 0; row < c.rows.size(); ++row)
            EXPECT_EQ(view.line(row), c.rows[row]) << row;
    }
}

// Text comes in as the memo took it: one line per '\n', an empty text an empty line.
TEST_F(LogViewTest, PlainTextIsOneLinePerNewline) {
    view.appendPlainText(QStringLiteral("a\nb"));
    view.appendPlainText(QString());
    view.appendPlainText(QStringLiteral("c\td"));
    EXPECT_EQ(view.lineCount(), 4);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("a\nb\n\nc\td"));
    view.setPlainText(QStringLiteral("x\ny"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("x\ny"));
}

// Clearing empties the view, drops the note and its count, and follows the newest line again.
TEST_F(LogViewTest, ClearStartsAfresh) {
    view.setMaximumLineCount(50);
    view.appendLines(numbered(0, 80));
    view.verticalScrollBar()->setValue(3);
    view.selectRows(4, 6);
    view.clear();
    EXPECT_EQ(view.lineCount(), 0);
    EXPECT_EQ(view.toPlainText(), QString());
    EXPECT_EQ(view.selectedText(), QString());
    EXPECT_TRUE(view.following());
    view.appendLines(numbered(0, 60));
    EXPECT_EQ(view.line(0), "[memo: 10 earlier lines left out]") << "counted afresh";
    EXPECT_TRUE(lastRowInSight());
}

// Following the newest line, and holding the lines in sight once the user scrolled up: new
// lines below do not move them, lines left out above move them up by as many rows.
TEST_F(LogViewTest, FollowsTheEndUnlessScrolledUp) {
    struct Case {
        const char* name;
        int limit;
        int scrollTo; // row at the top after the first batch; -1 leaves the view at the end
        int added;
        QString topLine; // after the second batch; empty: the last row is in sight
        bool following;
    };
    const Case cases[] = {
        {"at the end", 0, -1, 30, {}, true},
        {"at the end, lines left out", 100, -1, 30, {}, true},
        {"scrolled up", 0, 10, 30, "L10", false},
        {"scrolled up, lines left out above", 100, 40, 30, "L40", false},
        {"scrolled up, its lines left out", 100, 10, 60, "[memo: 60 earlier lines left out]",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.clear();
        view.setMaximumLineCount(c.limit);
        view.appendLines(numbered(0, 100));
        ASSERT_TRUE(lastRowInSight());
        if (c.scrollTo >= 0) view.verticalScrollBar()->setValue(c.scrollTo);
        view.appendLines(numbered(100, c.added));
        EXPECT_EQ(view.following(), c.following);
        if (c.topLine.isEmpty()) {
            EXPECT_TRUE(lastRowInSight());
            EXPECT_EQ(view.line(view.lineCount() - 1), QStringLiteral("L%1").arg(99 + c.added));
        } else {
            EXPECT_EQ(topLine(), c.topLine);
        }
    }
}

// Scrolling back to the end follows the newest line again.
TEST_F(LogViewTest, ScrollingBackToTheEndFollowsAgain) {
    view.appendLines(numbered(0, 100));
    view.verticalScrollBar()->setValue(0);
    view.appendLines(numbered(100, 10));
    EXPECT_EQ(topLine(), "L0");
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    view.appendLines(numbered(110, 10));
    EXPECT_TRUE(view.following());
    EXPECT_TRUE(lastRowInSight());
    EXPECT_EQ(view.line(view.lineCount() - 1), "L119");
}

// Lines are selected with the mouse (a click, a drag, shift and click) or all at once and
// copied as they are, one line each; a selection stays on its lines while lines arrive.
TEST_F(LogViewTest, SelectsAndCopiesWholeLines) {
    view.setMaximumLineCount(100);
    view.appendLines({"a\tb", "c", "d", "e", "f"});
    QClipboard* clipboard = QGuiApplication::clipboard();

    struct Case {
        const char* name;
        std::function<void()> select;
        QString copied;
    };
    const Case cases[] = {
        {"a click", [&] { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowCentre(1)); },
         "c"},
        {"a drag upwards",
         [&] {
             QTest::mousePress(view.viewport(), Qt::LeftButton, {}, rowCentre(3));
             QMouseEvent move(QEvent::MouseMove, rowCentre(0),
                              view.viewport()->mapToGlobal(rowCentre(0)), Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(view.viewport(), &move);
             QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, rowCentre(0));
         },
         "a\tb\nc\nd\ne"},
        {"shift and click",
         [&] {
             QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowCentre(2));
             QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(4));
         },
         "d\ne\nf"},
        {"select all", [&] { QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier); },
         "a\tb\nc\nd\ne\nf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard->setText(QStringLiteral("before"));
        c.select();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), c.copied);
    }

    // A click below the last line selects nothing, and copying then leaves the clipboard be.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowCentre(15));
    clipboard->setText(QStringLiteral("before"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "before");
}

TEST_F(LogViewTest, SelectionStaysOnItsLinesWhileOlderOnesGo) {
    view.setMaximumLineCount(10);
    view.appendLines(numbered(0, 10));
    view.selectRows(5, 6);
    view.appendLines(numbered(10, 3));
    EXPECT_EQ(view.selectedText(), "L5\nL6");
    // Selected lines that went are copied as the note that counts them.
    view.appendLines(numbered(13, 3));
    EXPECT_EQ(view.selectedText(), "[memo: 6 earlier lines left out]\nL6");
}

// Painting takes the columns in sight of each row, tabs expanded to stops of ten.
TEST(LogViewColumns, ShowsTheColumnsInSight) {
    struct Case {
        QString line;
        int first, count;
        QString shown;
        int columns;
    };
    const Case cases[] = {
        {"abcdef", 0, 4, "abcd", 6},
        {"abcdef", 2, 10, "cdef", 6},
        {"abcdef", 6, 4, "", 6},
        {"ab\tc", 0, 12, "ab        c", 11},
        {"ab\tc", 4, 12, "      c", 11}, // the tab's blanks in sight
        {"ab\tc", 1, 3, "b", 11},        // cut inside the tab: no trailing blanks
        {"\t\tx", 0, 30, QString(20, ' ') + "x", 21},
        {"123456789\tx", 0, 12, "123456789 x", 11}, // a tab at column 9 takes one column
        {"1234567890\tx", 0, 30, "1234567890          x", 21},
        {"", 0, 5, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(visibleColumns(c.line, c.first, c.count), c.shown);
        EXPECT_EQ(expandedColumns(c.line), c.columns);
    }
}

} // namespace
