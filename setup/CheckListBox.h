#pragma once

// A list of check boxes, one per item. With a column count the items run top to bottom and
// wrap into that many equally wide columns, scrolling sideways when they do not fit; with
// none it is a plain one-column list.

#include <QListWidget>

class TCheckListBox : public QListWidget {
    Q_OBJECT

public:
    explicit TCheckListBox(QWidget* parent = nullptr);

    int columns() const { return FColumns; }
    void setColumns(int columns);

    // Adds an unticked item.
    void addCheckItem(const QString& text);
    bool checked(int row) const;
    void setChecked(int row, bool on);
    // The height of one item row.
    int rowHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutColumns();

    int FColumns = 0;
};
