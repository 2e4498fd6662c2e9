#pragma once

// What tests of windows share: finding a control by its form name, typing into an edit, and a
// default locale that holds for one scope only.

#include <QLineEdit>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

// The control named `name` below `window`. A missing one raises: the test fails where it
// names it, and a handler that looks for it ends with an error the test sees as a message.
template <class T> T& control(const QWidget& window, const char* name) {
    T* c = window.findChild<T*>(QString::fromLatin1(name));
    if (!c) throw std::runtime_error(std::string("no control ") + name);
    return *c;
}

inline void type(QWidget& window, const char* edit, const char* text) {
    control<QLineEdit>(window, edit).setText(QString::fromLatin1(text));
}

// Number forms depend on the locale; a test that cares sets its own for a scope and leaves
// the one it found, whichever way it ends.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(FSaved); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale FSaved;
};
