#include "platform/Convert.h"

#include <QLocale>

#include <cctype>
#include <cmath>
#include <limits>

namespace {

bool parse(const QString& text, int32_t& out) {
    QString s = text;
    bool negative = false;
    if (s.startsWith('-') || s.startsWith('+')) {
        negative = s.startsWith('-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith('$')) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith("0x", Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!(base == 16 ? std::isxdigit(c.toLatin1()) : std::isdigit(c.toLatin1())) ||
            c.unicode() > 127)
            return false;
    bool ok = false;
    const qulonglong magnitude = s.toULongLong(&ok, base);
    if (!ok) return false;
    if (base == 16) {
        // Hexadecimal covers the whole 32-bit pattern: $FFFFFFFF is -1.
        if (magnitude > std::numeric_limits<uint32_t>::max()) return false;
        const auto bits = int32_t(uint32_t(magnitude));
        out = negative ? int32_t(0u - uint32_t(bits)) : bits;
        return true;
    }
    const qlonglong value = negative ? -qlonglong(magnitude) : qlonglong(magnitude);
    if (magnitude > qulonglong(std::numeric_limits<int32_t>::max()) + 1 ||
        value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = int32_t(value);
    return true;
}

} // namespace

int32_t StrToInt(const QString& text) {
    int32_t v = 0;
    if (!parse(text, v))
        throw ConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return v;
}

int32_t StrToIntDef(const QString& text, int32_t fallback) {
    int32_t v = 0;
    return parse(text, v) ? v : fallback;
}

double StrToFloat(const QString& text) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = text == text.trimmed() ? locale.toDouble(text, &ok) : 0.0;
    if (!ok || !std::isfinite(v))
        throw ConvertError(
            QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    return v;
}

int32_t HexToInt(const QString& text) {
    int32_t v = 0;
    if (!parse(QLatin1Char('$') + text, v))
        throw ConvertError(
            QStringLiteral("'$%1' is not a valid integer value").arg(text).toStdString());
    return v;
}

QString IntToHex(uint32_t value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

double StrToFloatDef(const QString& text, double fallback) {
    try {
        return StrToFloat(text);
    } catch (const ConvertError&) {
        return fallback;
    }
}
