/*
 * A QListWidget of checkable rows that can spread its items over a set number of columns. With
 * zero columns it is a plain vertical list; otherwise items flow top to bottom and wrap into
 * columns whose width is recomputed from the viewport on each resize.
 */
#include "setup/CheckListBox.h"

#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    layOutColumns();
}

void TCheckListBox::setColumns(int columns) {
    // Negative counts clamp to 0, the plain list.
    FColumns = std::max(columns, 0);
    layOutColumns();
}

void TCheckListBox::addCheckItem(const QString& text) {
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

bool TCheckListBox::checked(int row) const {
    const QListWidgetItem* it = item(row);
    // Rows out of range read as unchecked.
    return it && it->checkState() == Qt::Checked;
}

void TCheckListBox::setChecked(int row, bool on) {
    if (QListWidgetItem* it = item(row)) it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

int TCheckListBox::rowHeight() const {
    // Items may not exist yet, so the height comes from the font and the check box.
    return std::max(fontMetrics().height(), style()->pixelMetric(QStyle::PM_IndicatorHeight)) + 4;
}

void TCheckListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    // The column width follows the list's width.
    if (FColumns > 0) layOutColumns();
}

void TCheckListBox::layOutColumns() {
    if (FColumns == 0) {
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        setGridSize(QSize());
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return;
    }
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A 460-pixel viewport with 2 columns gives 230-pixel cells; the max keeps the width at least
    // 1 when the viewport is narrower than the column count.
    const int width = std::max(viewport()->width() / FColumns, 1);
    setGridSize(QSize(width, rowHeight()));
}
