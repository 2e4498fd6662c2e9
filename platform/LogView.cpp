/*
 * Implements the log view's storage, scrolling, painting and selection. Appended lines go through
 * push into a deque that trim cuts to FLimit, with every line left out counted in FDropped. The
 * scroll bars are then sized from lineCount and the widest line, and paintEvent draws only the
 * rows from firstVisibleRow to the bottom of the viewport. The selection is held as absolute
 * numbers through absoluteOf and rowOf, so it stays on its lines while older ones go. Font metrics
 * must be set before scroll bars are sized or rows painted, so the constructor and changeEvent
 * call updateFontMetrics before updateScrollBars.
 */
#include "platform/LogView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Tab stops every ten columns: a field of eight hexadecimal digits and its tab leave two blanks
// before the next, so wide rows of columns stay dense.
constexpr int kTabColumns = 10;
constexpr int kMargin = 3; // pixels left of the first column

// Always moves strictly past the column to the next multiple of ten: 0 and 9 give 10, and 10 gives
// 20, so a tab sitting on a stop still advances a full stop.
int nextTabStop(int column) {
    return (column / kTabColumns + 1) * kTabColumns;
}

} // namespace

// For example, "ab\tc" gives a at 1, b at 2, the tab to 10 and c to 11.
int expandedColumns(QStringView line) {
    int column = 0;
    for (const QChar c : line)
        column = c == QLatin1Char('\t') ? nextTabStop(column) : column + 1;
    return column;
}

// The result starts as count blanks, so tabs only move the column and need nothing written. Only
// characters in [first, end) are stored, and the string is cut after the last one stored, which
// drops trailing blanks. For example, "ab\tc" with first 1 puts b at 0 and c (column 10) at 9,
// giving b, eight blanks, c.
QString visibleColumns(QStringView line, int first, int count) {
    QString shown(count, QLatin1Char(' '));
    QChar* out = shown.data();
    const int end = first + count;
    int column = 0, last = 0; // `last`: columns filled up to here
    for (const QChar c : line) {
        if (column >= end) break;
        if (c == QLatin1Char('\t')) {
            column = nextTabStop(column); // the blanks are there already
            continue;
        }
        if (column >= first) {
            out[column - first] = c;
            last = column - first + 1;
        }
        ++column;
    }
    shown.truncate(last);
    return shown;
}

TLogView::TLogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    // Following is recomputed on every vertical change, so reaching the bottom by any means turns
    // it back on and scrolling up turns it off.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        FFollow = value >= verticalScrollBar()->maximum();
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
    updateFontMetrics();
    updateScrollBars();
}

void TLogView::setMaximumLineCount(qsizetype count) {
    // A negative count is taken as 0, which keeps all lines.
    FLimit = std::max<qsizetype>(count, 0);
    trim();
    updateScrollBars();
    if (FFollow) scrollToEnd();
    viewport()->update();
}

void TLogView::setLeftOutNote(const QString& format) {
    FNoteFormat = format;
    viewport()->update();
}

void TLogView::appendLines(const QStringList& lines) {
    if (lines.isEmpty()) return;
    // Scrolled away from the end, the same line stays at the top while older ones go.
    const qint64 top = absoluteOf(firstVisibleRow());
    // Lines that would be left out at once are only counted.
    const qsizetype skipped = FLimit > 0 ? std::max<qsizetype>(lines.size() - FLimit, 0) : 0;
    FDropped += skipped;
    for (qsizetype i = skipped; i < lines.size(); ++i)
        push(lines[i]);
    trim();
    updateScrollBars();
    QScrollBar* bar = verticalScrollBar();
    if (FFollow)
        bar->setValue(bar->maximum());
    else
        bar->setValue(int(std::max<qsizetype>(rowOf(top), 0)));
    viewport()->update();
}

void TLogView::appendPlainText(const QString& text) {
    // Split keeps empty parts, so a text ending in '\n' adds an empty last line.
    appendLines(text.split(QLatin1Char('\n')));
}

void TLogView::setPlainText(const QString& text) {
    clear();
    appendPlainText(text);
}

void TLogView::clear() {
    FLines.clear();
    // Resetting FDropped restarts the absolute numbering and removes the note row.
    FDropped = 0;
    FColumns = 0;
    FAnchor = FCurrent = -1;
    FFollow = true;
    updateScrollBars();
    viewport()->update();
}

qsizetype TLogView::lineCount() const {
    return qsizetype(FLines.size()) + noteRows();
}

QString TLogView::line(qsizetype row) const {
    if (row < 0 || row >= lineCount()) return {};
    // Row 0 is the note whenever lines were left out.
    if (row < noteRows()) return FNoteFormat.arg(FDropped);
    return FLines[size_t(row - noteRows())];
}

QString TLogView::toPlainText() const {
    QStringList rows;
    rows.reserve(lineCount());
    for (qsizetype row = 0; row < lineCount(); ++row)
        rows << line(row);
    return rows.join(QLatin1Char('\n'));
}

void TLogView::scrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

qsizetype TLogView::firstVisibleRow() const {
    return verticalScrollBar()->value();
}

int TLogView::visibleRowCount() const {
    // Rounds up so a partly shown last row counts: a height of 100 with rows of 16 gives 7.
    return (viewport()->height() + FRowHeight - 1) / FRowHeight;
}

void TLogView::selectRows(qsizetype first, qsizetype last) {
    if (lineCount() == 0) {
        FAnchor = FCurrent = -1;
    } else {
        // Stored as absolute numbers, so later left-out lines do not move the selection.
        FAnchor = absoluteOf(std::clamp<qsizetype>(first, 0, lineCount() - 1));
        FCurrent = absoluteOf(std::clamp<qsizetype>(last, 0, lineCount() - 1));
    }
    viewport()->update();
}

void TLogView::selectAll() {
    selectRows(0, lineCount() - 1);
}

QString TLogView::selectedText() const {
    if (FAnchor < 0 || lineCount() == 0) return {};
    // Selected lines that were left out since are represented by the note.
    const qsizetype first = std::max<qsizetype>(rowOf(std::min(FAnchor, FCurrent)), 0);
    const qsizetype last = std::max<qsizetype>(rowOf(std::max(FAnchor, FCurrent)), 0);
    QStringList rows;
    for (qsizetype row = first; row <= last && row < lineCount(); ++row)
        rows << line(row);
    return rows.join(QLatin1Char('\n'));
}

void TLogView::copy() const {
    const QString text = selectedText();
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void TLogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const int scrolled = horizontalScrollBar()->value();
    // For example, scrolled 25 pixels with 8-pixel characters: drawing starts at column 3 and at x
    // = 3 - 1 = 2. The two extra columns cover the partly shown ones at both edges.
    const int firstColumn = scrolled / FCharWidth;
    const int x = kMargin - scrolled % FCharWidth;
    const int columns = viewport()->width() / FCharWidth + 2;
    const qsizetype first = firstVisibleRow();
    const qsizetype end = std::min<qsizetype>(first + visibleRowCount(), lineCount());
    const bool selection = FAnchor >= 0;
    // Without a selection, -1 and -2 make the test below false for every row.
    const qsizetype selFirst = selection ? rowOf(std::min(FAnchor, FCurrent)) : -1;
    const qsizetype selLast = selection ? rowOf(std::max(FAnchor, FCurrent)) : -2;
    const QPalette& colours = palette();
    for (qsizetype row = first; row < end; ++row) {
        const int y = int(row - first) * FRowHeight;
        const bool selected = row >= selFirst && row <= selLast;
        if (selected) painter.fillRect(0, y, viewport()->width(), FRowHeight, colours.highlight());
        painter.setPen(selected ? colours.color(QPalette::HighlightedText)
                                : colours.color(QPalette::Text));
        painter.drawText(x, y + FAscent, visibleColumns(line(row), firstColumn, columns));
    }
}

void TLogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Read before updateScrollBars, whose new range may move the scroll value and so change
    // FFollow through the valueChanged handler.
    const bool follow = FFollow;
    updateScrollBars();
    if (follow) scrollToEnd();
}

void TLogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const qsizetype row = rowAt(int(event->position().y()));
    // A click below the last row clears the selection.
    if (row >= lineCount()) {
        FAnchor = FCurrent = -1;
    } else if (event->modifiers() & Qt::ShiftModifier && FAnchor >= 0) {
        FCurrent = absoluteOf(row);
    } else {
        FAnchor = FCurrent = absoluteOf(row);
    }
    viewport()->update();
}

void TLogView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || FAnchor < 0 || lineCount() == 0) return;
    const int y = int(event->position().y());
    // Dragging past an edge scrolls on.
    QScrollBar* bar = verticalScrollBar();
    // One row per move event beyond an edge, so scrolling goes on only while the mouse moves.
    if (y < 0) bar->setValue(bar->value() - 1);
    if (y >= viewport()->height()) bar->setValue(bar->value() + 1);
    // Clamped so dragging past either end selects up to the first or last row.
    FCurrent = absoluteOf(std::clamp<qsizetype>(rowAt(y), 0, lineCount() - 1));
    viewport()->update();
}

void TLogView::mouseReleaseEvent(QMouseEvent* event) {
    // The selection was made while the button was down.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void TLogView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::MoveToStartOfDocument || event->key() == Qt::Key_Home) {
        verticalScrollBar()->setValue(0);
    } else if (event == QKeySequence::MoveToEndOfDocument || event->key() == Qt::Key_End) {
        scrollToEnd();
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TLogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &TLogView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    // Copy is offered only when something is selected.
    copyAction->setEnabled(FAnchor >= 0);
    menu.addAction(tr("Select &All"), this, &TLogView::selectAll)
        ->setShortcut(QKeySequence::SelectAll);
    menu.exec(event->globalPos());
}

void TLogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateFontMetrics();
        updateScrollBars();
    }
}

qint64 TLogView::absoluteOf(qsizetype row) const {
    // With 150 left out, row 0 (the note) is absolute 149 and row 1 is absolute 150.
    return row + FDropped - noteRows();
}

qsizetype TLogView::rowOf(qint64 absolute) const {
    return qsizetype(absolute - FDropped + noteRows());
}

qsizetype TLogView::rowAt(int y) const {
    // Rounds toward minus infinity for points above the viewport: with rows of 16, y = -1 and -16
    // give -1, and y = -17 gives -2.
    const int offset = y >= 0 ? y / FRowHeight : -((FRowHeight - 1 - y) / FRowHeight);
    return firstVisibleRow() + offset;
}

void TLogView::push(QString line) {
    // FColumns only grows; lines trimmed later keep their width in it until clear.
    FColumns = std::max(FColumns, expandedColumns(line));
    FLines.push_back(std::move(line));
}

void TLogView::trim() {
    // A limit of 0 keeps every line.
    if (FLimit == 0 || qsizetype(FLines.size()) <= FLimit) return;
    const qsizetype excess = qsizetype(FLines.size()) - FLimit;
    FLines.erase(FLines.begin(), FLines.begin() + excess);
    FDropped += excess;
}

void TLogView::updateScrollBars() {
    // Only whole rows count, and at least one, so the maximum lets the last line be scrolled fully
    // into view.
    const int fullRows = std::max(viewport()->height() / FRowHeight, 1);
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, int(std::max<qsizetype>(lineCount() - fullRows, 0)));
    vertical->setPageStep(fullRows);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    // The widest line plus a margin on both sides, less the viewport width.
    horizontal->setRange(0, std::max(FColumns * FCharWidth + 2 * kMargin - width, 0));
    horizontal->setPageStep(width);
    horizontal->setSingleStep(FCharWidth);
}

void TLogView::updateFontMetrics() {
    const QFontMetrics metrics(font());
    // Both are kept at least 1 because paintEvent, rowAt and visibleRowCount divide by them.
    FRowHeight = std::max(metrics.lineSpacing(), 1);
    FCharWidth = std::max(metrics.horizontalAdvance(QLatin1Char('0')), 1);
    FAscent = metrics.ascent();
    viewport()->update();
}
