#include "platform/WindowKit.h"

#include "platform/Convert.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTableWidget>

QCheckBox* displayBox(const char* name, const QString& caption) {
    auto* box = named<QCheckBox>(name, caption);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QTableWidget* makeGrid(const char* name, const QStringList& headers, const QList<int>& widths) {
    auto* grid = named<QTableWidget>(name, 1, int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c, widths[c]);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

void setCellText(QTableWidget* grid, int row, int column, const QString& text) {
    if (row < 0 || column < 0 || row >= grid->rowCount() || column >= grid->columnCount()) return;
    if (auto* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

HexEdit::HexEdit(int digits, QWidget* parent) : QLineEdit(parent), FDigits(digits) {
    setMaxLength(digits);
}

uint32_t HexEdit::value() const {
    return uint32_t(HexToInt(text()));
}

void HexEdit::setValue(uint32_t value) {
    setText(IntToHex(value, FDigits));
}

void fillCheckedList(QListWidget* list, const QStringList& names) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        list->addItem(item);
    }
}
