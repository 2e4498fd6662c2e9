#pragma once

// What tests of windows share: finding a control by its form name, and a default locale
// that holds for one scope only.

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
