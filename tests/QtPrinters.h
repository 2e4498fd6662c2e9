#pragma once

// Failure messages print Qt strings as text instead of lists of 16-bit objects. Every test
// source gets this header first (see ql_add_tests), so each comparison of a QString,
// QStringList or QByteArray finds these printers.

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << "\" (hex " << bytes.toHex(' ').toStdString() << ')';
}
