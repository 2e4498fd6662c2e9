#pragma once

// Text-to-number conversions with the runtime's rules and wording: decimal with an optional
// sign, or hexadecimal behind "$" or "0x"; surrounding blanks are not part of a number.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <stdexcept>

// A typed text that is not a number; the message is what the user is shown.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The integer the whole text spells, or none. Hexadecimal covers the full 32-bit pattern
// ("$FFFFFFFF" is -1); decimal must fit an int32_t.
std::optional<int32_t> TryStrToInt(QStringView text);

// Throws ConvertError ("'x' is not a valid integer value").
int32_t StrToInt(const QString& text);

// The fall-back value when the text is not a number.
int32_t StrToIntDef(const QString& text, int32_t fallback);

// A decimal in the user's locale form; throws ConvertError ("'x' is not a valid floating
// point value"), also for group separators and for infinities and NaN.
double StrToFloat(const QString& text);

// The fall-back value when the text is not a number.
double StrToFloatDef(const QString& text, double fallback);

// The text read as hexadecimal, as if "$" stood in front of it.
int32_t HexToInt(const QString& text);

// Upper-case hexadecimal with at least the given number of digits ("%8.8x").
QString IntToHex(uint32_t value, int digits);
