#include "acquisition/BitsToText.h"

QString BitsToText(uint32_t value, int bits, int group) {
    if (bits <= 0 || bits > 32) bits = 32;
    if (group <= 0) group = 1;
    QString text(bits + (bits + group - 1) / group, QLatin1Char(' '));
    // Filled from the end: the least significant bit last, a blank after every group.
    QChar* out = text.data() + text.size();
    for (int i = 0; i < bits; ++i) {
        if (i % group == 0) --out;
        *--out = (value >> i) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    }
    return text;
}
