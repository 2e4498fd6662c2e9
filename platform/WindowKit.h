#pragma once

// What every window builds its form with: controls named as the designed form names them,
// handlers connected through the application's general error handler, a hexadecimal entry
// and a plain grid.

#include "platform/Dialogs.h"

#include <QLineEdit>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <type_traits>
#include <utility>

class QCheckBox;
class QListWidget;
class QScrollArea;
class QTableWidget;
class QWidget;

// A new control with its form name as objectName, so tests find it by that name.
template <class T, class... Args> T* named(const char* name, Args&&... args) {
    auto* control = new T(std::forward<Args>(args)...);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Calls a signal's handler with the signal's arguments, or with none when it takes none.
template <class Handler, class... Args>
void callWithArgumentsItTakes(const Handler& handler, const Args&... args) {
    if constexpr (std::is_invocable_v<const Handler&, const Args&...>)
        handler(args...);
    else
        handler();
}

// Connects a signal to a handler that runs inside the general error handler: an error the
// handler raises is shown in a box over `window` and goes no further. The handler gets the
// signal's arguments, or none when it takes none. The connection ends with `window`.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection onSignal(QWidget* window, Sender* sender, Signal signal, Handler handler) {
    return QObject::connect(
        sender, signal, window, [window, handler = std::move(handler)](const auto&... args) {
            runGuarded(window, [&] { callWithArgumentsItTakes(handler, args...); });
        });
}

// A check box that shows a state the user reads but does not change.
QCheckBox* displayBox(const char* name, const QString& caption);

// A scroll area around a window's body that asks for the body's whole size: the window shows
// all of it where the screen has room and scrolls it where the screen is too small (a small
// display at high scaling).
QScrollArea* scrollingBody(QWidget* body);

// Keeps a window at the size its layout asks for, as a fixed-size layout would, but within
// the screen's free area; with a scrollingBody the part that does not fit scrolls.
void fitToScreen(QWidget* window);

// Shrinks a window where it is larger than the screen's free area and moves it into that
// area: for a window that changes its own size while shown.
void keepOnScreen(QWidget* window);

// The largest size a window can take on its screen with its frame (a title bar's height is
// assumed until the window is mapped); `wanted` when the window has no screen.
QSize roomOnScreen(const QWidget* window, QSize wanted);

// A read-only grid with one row, the given column headings and widths, and no row headings.
QTableWidget* makeGrid(const char* name, const QStringList& headers, const QList<int>& widths);

// Sets one cell's text, creating its item when the cell has none; cells outside the grid
// are left alone.
void setCellText(QTableWidget* grid, int row, int column, const QString& text);

// Fills a list with one checkable, checked item per name, without signalling the changes.
void fillCheckedList(QListWidget* list, const QStringList& names);

// Fixes a list of checked items at `least` pixels wide, or wider where an item of text
// `widest` beside a vertical scroll bar would otherwise be cut.
void fitCheckedListWidth(QListWidget* list, int least, const QString& widest);

// An edit for a hexadecimal number of up to `digits` digits, typed without prefix. What the
// user typed is kept as typed, so a bad entry is reported with the user's own text.
class HexEdit : public QLineEdit {
public:
    explicit HexEdit(int digits, QWidget* parent = nullptr);

    // The number typed; raises ConvertError with the user's text when it is none.
    uint32_t value() const;
    void setValue(uint32_t value);

private:
    int FDigits;
};
