/*
 * Parses and formats numbers for the user-facing conversions. TryStrToInt does all integer
 * parsing. StrToInt and HexToInt turn its failure into a ConvertError, while StrToIntDef returns
 * the fallback instead. StrToFloat reads a locale decimal, and StrToFloatDef catches its error.
 */
#include "platform/Convert.h"

#include <QLocale>

#include <cmath>

std::optional<int32_t> TryStrToInt(QStringView text) {
    QStringView s = text;
    bool negative = false;
    // The sign is taken before any hex marker, so "-$10" gives -16 while "$-10" fails.
    if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) {
        negative = s[0] == u'-';
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty()) return std::nullopt;
    // Hexadecimal covers all 32 bits; decimal must fit an int32_t. Digits are tested on the
    // UTF-16 code itself, so only ASCII digits count, whatever the character.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    uint64_t value = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        int d = -1;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (base == 16 && (u | 0x20) >= u'a' && (u | 0x20) <= u'f')
            d = (u | 0x20) - u'a' + 10;
        if (d < 0) return std::nullopt;
        value = value * uint64_t(base) + uint64_t(d);
        // Testing after every digit keeps value far below 64-bit overflow: at most 0xFFFFFFFF * 16
        // + 15.
        if (value > limit) return std::nullopt;
    }
    uint32_t bits = uint32_t(value);
    // Negation wraps in unsigned arithmetic: "-2147483648" reaches 0x80000000, and 0u - 0x80000000
    // is 0x80000000, which casts to INT32_MIN.
    if (negative) bits = 0u - bits;
    return int32_t(bits);
}

int32_t StrToInt(const QString& text) {
    const auto v = TryStrToInt(text);
    if (!v)
        throw ConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return *v;
}

int32_t StrToIntDef(const QString& text, int32_t fallback) {
    return TryStrToInt(text).value_or(fallback);
}

double StrToFloat(const QString& text) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    // Text with leading or trailing whitespace skips conversion, so ok stays false and it is
    // refused.
    const double v = text == text.trimmed() ? locale.toDouble(text, &ok) : 0.0;
    if (!ok || !std::isfinite(v))
        throw ConvertError(
            QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    return v;
}

int32_t HexToInt(const QString& text) {
    // Only digits may follow the added '$', so a text that carries its own sign or "0x" fails.
    const auto v = TryStrToInt(QLatin1Char('$') + text);
    if (!v)
        throw ConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return *v;
}

QString IntToHex(uint32_t value, int digits) {
    // IntToHex(255, 4) gives "00FF"; digits is a minimum width, and a longer value is not cut.
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

double StrToFloatDef(const QString& text, double fallback) {
    try {
        return StrToFloat(text);
    } catch (const ConvertError&) {
        return fallback;
    }
}
