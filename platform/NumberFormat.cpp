/*
 * Formats a number by splitting the picture into a literal prefix, a placeholder body and a
 * literal suffix. The body gives the least number of integer digits and the least and most
 * fraction digits. QString::number rounds to the most fraction digits; optional trailing zeros are
 * then dropped and leading zeros padded. NaN and infinities skip the picture entirely.
 */
#include "platform/NumberFormat.h"

#include <cmath>

namespace {

bool isPlaceholder(QChar c) {
    return c == u'0' || c == u'#';
}

} // namespace

QString formatFloatPattern(const QString& pattern, double v) {
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (isPlaceholder(pattern[i])) {
            if (first < 0) first = i;
            last = i;
        }
    }
    if (first < 0) return pattern; // nothing to fill in

    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QStringView body = QStringView(pattern).mid(first, last - first + 1);
    const qsizetype point = body.indexOf(u'.');
    const QStringView intPart = point < 0 ? body : body.left(point);
    const QStringView fracPart = point < 0 ? QStringView() : body.mid(point + 1);

    // Integer digits: as many as the picture has from its leftmost '0' on.
    const qsizetype firstZero = intPart.indexOf(u'0');
    // For example, the integer part "#00" has its first '0' at 1, so at least 2 digits.
    const qsizetype minIntDigits = firstZero < 0 ? 0 : intPart.size() - firstZero;
    // Fraction digits: up to every placeholder, at least up to the rightmost '0'.
    qsizetype maxFrac = 0;
    qsizetype minFrac = 0;
    for (qsizetype i = 0; i < fracPart.size(); ++i) {
        if (!isPlaceholder(fracPart[i])) continue;
        ++maxFrac;
        if (fracPart[i] == u'0') minFrac = maxFrac;
    }

    // Qt's fixed conversion rounds exact halves away from zero, as this picture wants.
    const QString digits = QString::number(std::fabs(v), 'f', int(maxFrac));
    const qsizetype dot = digits.indexOf(u'.');
    QString intDigits = dot < 0 ? digits : digits.left(dot);
    QString fracDigits = dot < 0 ? QString() : digits.mid(dot + 1);

    // For example, "0.0##" with 1.25 rounds to "1.250", and the trailing zero is dropped to give
    // "1.25".
    qsizetype keep = fracDigits.size();
    while (keep > minFrac && fracDigits[keep - 1] == u'0')
        --keep;
    fracDigits.truncate(keep);

    // Checked on the rounded digits, so -0.0004 with "0.00" prints "0.00" without a sign.
    bool allZero = true;
    for (const QChar c : digits)
        if (c != u'0' && c != u'.') allZero = false;

    // With no '0' before the point a lone zero is dropped: "#.##" with 0.5 gives ".5".
    if (intDigits == u"0" && minIntDigits == 0) intDigits.clear();
    if (intDigits.size() < minIntDigits)
        intDigits.prepend(QString(minIntDigits - intDigits.size(), u'0'));

    QString result = prefix;
    if (v < 0 && !allZero) result += u'-';
    result += intDigits;
    if (!fracDigits.isEmpty()) {
        result += u'.';
        result += fracDigits;
    }
    result += suffix;
    return result;
}
