#include "acquisition/BitsToText.h"

QString BitsToText(uint32_t value, int bits, int group) {
    if (bits <= 0 || bits > 32) bits = 32;
    if (group <= 0) group = 1;
    QString text;
    for (int i = 0; i < bits; ++i) {
        if (i % group == 0) text.prepend(QLatin1Char(' '));
        text.prepend((value >> i) & 1 ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return text;
}
