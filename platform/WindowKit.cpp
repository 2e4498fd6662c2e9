#include "platform/WindowKit.h"

#include "platform/Convert.h"

#include <algorithm>

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>

namespace {

class ScrollingBody : public QScrollArea {
public:
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint() + 2 * QSize(frameWidth(), frameWidth())
                        : QScrollArea::sizeHint();
    }

protected:
    // The body asks for another size: so does the area, to the window around it.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, e);
    }
};

// Room the window manager's frame takes around a window; it is known only once the window is
// mapped, so a title bar's height is kept free until then.
QSize frameRoom(const QWidget* window) {
    return (window->frameGeometry().size() - window->size())
        .expandedTo(QSize(0, 2 * window->fontMetrics().height()));
}

// Moves a window, frame included, into the free area `room` of its screen.
void moveInto(QWidget* window, const QRect& room) {
    QRect placed = window->frameGeometry();
    placed.moveRight(std::min(placed.right(), room.right()));
    placed.moveBottom(std::min(placed.bottom(), room.bottom()));
    placed.moveLeft(std::max(placed.left(), room.left()));
    placed.moveTop(std::max(placed.top(), room.top()));
    window->move(placed.topLeft());
}

// Keeps its window at the size the window's layout asks for, as a fixed-size layout would,
// but never larger than the screen's free area: where the screen is too small the body
// scrolls. Acts before the window's own handling of a show, so a dialog centres itself at
// the size it gets.
class ScreenFit : public QObject {
public:
    explicit ScreenFit(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ &&
            (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest))
            fit(event->type() == QEvent::LayoutRequest && window_->isVisible());
        return false;
    }

private:
    void fit(bool keepOnScreen) {
        const QScreen* screen = window_->screen();
        if (!screen) return;
        const QRect room = screen->availableGeometry();
        const QSize fits = room.size() - frameRoom(window_);
        QSize wanted = window_->sizeHint();
        // A direction that scrolls takes room for its bar from the other one.
        const int bar = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        if (wanted.height() > fits.height()) wanted.rwidth() += bar;
        if (wanted.width() > fits.width()) wanted.rheight() += bar;
        window_->resize(wanted.boundedTo(fits));
        if (keepOnScreen) moveInto(window_, room);
    }

    QWidget* window_;
};

} // namespace

QCheckBox* displayBox(const char* name, const QString& caption) {
    auto* box = named<QCheckBox>(name, caption);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QScrollArea* scrollingBody(QWidget* body) {
    auto* area = new ScrollingBody;
    area->setObjectName(QStringLiteral("scrBody"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(body);
    return area;
}

void fitToScreen(QWidget* window) {
    window->installEventFilter(new ScreenFit(window));
}

void keepOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return;
    window->resize(roomOnScreen(window, window->size()));
    moveInto(window, screen->availableGeometry());
}

QSize roomOnScreen(const QWidget* window, QSize wanted) {
    const QScreen* screen = window->screen();
    if (!screen) return wanted;
    return wanted.boundedTo(screen->availableGeometry().size() - frameRoom(window));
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

void fitCheckedListWidth(QListWidget* list, int least, const QString& widest) {
    fillCheckedList(list, {widest});
    const int item = list->sizeHintForColumn(0);
    list->clear();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setFixedWidth(
        std::max(least, item + scrollBar + 2 * (list->frameWidth() + list->spacing())));
}
