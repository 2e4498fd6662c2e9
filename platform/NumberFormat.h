#pragma once

#include <QString>

// Formats v by a picture of digit placeholders, the way the settings file and the chart
// labels write them:
//   '0'  a digit that is always shown (leading zeros before the point, trailing after it),
//   '#'  a digit shown only when it is significant,
//   '.'  the decimal point (shown only when a fraction digit follows).
// Characters before the first and after the last placeholder are copied as they are, so a
// leading '-' in the picture is printed literally. The value is rounded to the number of
// fraction placeholders, halves away from zero; a result that rounds to zero has no sign.
// "0.000###": 1.5 -> "1.500", 0.1234567 -> "0.123457"; "0": 2.5 -> "3".
QString formatFloatPattern(const QString& pattern, double v);
