#pragma once

// A read-only view of text lines for logs that grow fast. It keeps the newest lines up to a
// limit and lays out and paints only the rows in sight, in a fixed-pitch font, so a pass costs
// the same however many lines it keeps or receives. It follows the newest line unless the user
// scrolled away from the end; whole lines are selected and copied.

#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>

#include <deque>

class TLogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLogView(QWidget* parent = nullptr);

    // Lines kept at most; older ones are left out, and a first row says how many. 0 keeps all.
    void setMaximumLineCount(qsizetype count);
    // The first row's text while lines are left out: "%1" is their number.
    void setLeftOutNote(const QString& format);

    void appendLines(const QStringList& lines);
    // One line per '\n' of the text.
    void appendPlainText(const QString& text);
    void setPlainText(const QString& text);
    void clear();

    // The rows as shown: the left-out note first when there is one, then the kept lines.
    qsizetype lineCount() const;
    QString line(qsizetype row) const;
    QString toPlainText() const;
    qsizetype linesLeftOut() const { return FDropped; }

    // Whether the view keeps the newest line in sight as lines arrive.
    bool following() const { return FFollow; }
    void scrollToEnd();
    // The rows in sight, the first and the number (the last may be cut off).
    qsizetype firstVisibleRow() const;
    int visibleRowCount() const;

    // Rows first..last, in either order; clamped to the rows there are.
    void selectRows(qsizetype first, qsizetype last);
    void selectAll();
    // The selected rows, one line each, joined by '\n'; empty without a selection.
    QString selectedText() const;
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Rows are numbered from the first line kept since the last clear, so a selection stays
    // on its lines while older ones are left out; the note is number FDropped - 1.
    qint64 absoluteOf(qsizetype row) const;
    qsizetype rowOf(qint64 absolute) const;
    int noteRows() const { return FDropped > 0 ? 1 : 0; }
    qsizetype rowAt(int y) const;
    void push(QString line);
    void trim();
    void updateScrollBars();
    void updateFontMetrics();

    std::deque<QString> FLines;
    qint64 FDropped = 0; // lines left out since the last clear
    qsizetype FLimit = 0;
    QString FNoteFormat = QStringLiteral("[%1 earlier lines left out]");
    int FColumns = 0; // the widest line kept since the last clear, tabs expanded
    int FRowHeight = 1, FCharWidth = 1, FAscent = 0;
    bool FFollow = true;
    qint64 FAnchor = -1, FCurrent = -1; // selected absolute rows; none while FAnchor < 0
};

// The columns a line takes with its tabs expanded to the next multiple of ten.
int expandedColumns(QStringView line);
// The part of a line that columns [first, first + count) show, its tabs expanded to blanks.
QString visibleColumns(QStringView line, int first, int count);
