#include "acquisition/RawData.h"

#include "acquisition/BitsToText.h"

#include <QLocale>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

const QChar kTab = QLatin1Char('\t');

void appendHexDigits(QString& line, uint32_t value, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        line += QLatin1Char(hex[(value >> shift) & 0xF]);
}

// "%11.0f": the value rounded to a whole number, right-aligned in eleven places.
void appendWhole(QString& line, double value) {
    line += QStringLiteral("%1").arg(value, 11, 'f', 0);
}

} // namespace

void AppendScaled(QString& line, double value) {
    AppendScaled(line, value, QLocale().decimalPoint());
}

void AppendScaled(QString& line, double value, QStringView separator) {
    // The locale supplies only the decimal separator; the digits are formatted directly.
    char digits[350];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed, 5)
            .ptr;
    line += value < 0 ? QLatin1Char('-') : QLatin1Char(' ');
    for (const char* p = digits; p < end; ++p) {
        if (*p == '.')
            line += separator;
        else
            line += QLatin1Char(*p);
    }
}

void AppendCounter(QString& line, int32_t value, bool binary, bool subColumn, bool subFollows) {
    if (subColumn) line += QLatin1Char('[');
    if (binary)
        appendHexDigits(line, uint32_t(value), 8);
    else
        appendWhole(line, double(value));
    if (subColumn) {
        line += QLatin1Char(']');
        line += kTab;
    } else if (!subFollows) {
        line += kTab;
    }
}

void AppendDigital(QString& line, uint32_t value, bool binary) {
    if (binary)
        appendHexDigits(line, value, 8);
    else
        line += BitsToText(value, 32, 4);
    line += kTab;
}

void AppendHex(QString& line, uint32_t value, int digits) {
    appendHexDigits(line, value, digits);
    line += kTab;
}

TCaptureFile::TCaptureFile(const QString& path, int32_t analogCount, int32_t counterCount,
                           int32_t rate, int32_t scanSize)
    : file_(std::fopen(path.toLocal8Bit().constData(), "wb")) {
    if (!file_) return;
    const int32_t header[5] = {analogCount, counterCount, 0, rate, scanSize};
    static_assert(sizeof header == 20);
    if (std::fwrite(header, sizeof header, 1, file_) != 1) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

TCaptureFile::~TCaptureFile() {
    if (file_) std::fclose(file_);
}

void TCaptureFile::writeLine(const QString& line) {
    if (!file_) return;
    // QString holds UTF-16 in the host's order, which is little-endian here.
    static_assert(std::endian::native == std::endian::little, "the capture file is little-endian");
    std::fwrite(line.utf16(), sizeof(char16_t), size_t(line.size()), file_);
    std::fwrite(u"\r\n", sizeof(char16_t), 2, file_);
}
