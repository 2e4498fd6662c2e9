/*
 * TRawLine formats a line into a reusable UTF-16 buffer. extend grows the buffer and returns where
 * the caller writes characters directly, so appends need no temporary strings. TCaptureFile writes
 * a five-integer header and then lines through stdio.
 */
#include "acquisition/RawData.h"

#include "acquisition/BitsToText.h"

#include <QLocale>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr char16_t kTab = u'\t';

} // namespace

char16_t* TRawLine::extend(qsizetype count) {
    // Growth at least doubles the buffer, so repeated appends stay cheap. FText never shrinks, and
    // FSize marks the part in use.
    if (FSize + count > qsizetype(FText.size()))
        FText.resize(std::max(size_t(FSize + count), 2 * FText.size()));
    char16_t* at = FText.data() + FSize;
    FSize += count;
    return at;
}

void TRawLine::append(QStringView text) {
    if (text.isEmpty()) return;
    std::memcpy(extend(text.size()), text.utf16(), size_t(text.size()) * sizeof(char16_t));
}

void TRawLine::appendHexDigits(uint32_t value, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    char16_t* out = extend(digits);
    // Digits are written from the most significant nibble; a value wider than `digits` loses its
    // high digits, so 0x1234 with 2 digits gives "34".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        *out++ = char16_t(hex[(value >> shift) & 0xF]);
}

void TRawLine::appendHex(uint32_t value, int digits) {
    appendHexDigits(value, digits);
    *extend(1) = kTab;
}

void TRawLine::appendScaled(double value) {
    appendScaled(value, QLocale().decimalPoint());
}

void TRawLine::appendScaled(double value, QStringView separator) {
    // The locale supplies only the decimal separator; the digits are formatted directly.
    char digits[350];
    // The buffer holds the longest fixed-notation double, about 309 integer digits plus the point
    // and five decimals.
    const char* const end =
        std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed, 5)
            .ptr;
    // Infinities and NaN come without a point.
    const char* const point = std::find(static_cast<const char*>(digits), end, '.');
    // For example, -3.14159265 with a ',' separator gives "3.14159", the point at 1 and decimals 1
    // + 5 = 6, so 8 characters are reserved: "-3,14159".
    const qsizetype decimals = point == end ? 0 : separator.size() + (end - point - 1);
    char16_t* out = extend(1 + (point - digits) + decimals);
    *out++ = value < 0 ? u'-' : u' ';
    for (const char* p = digits; p < point; ++p)
        *out++ = char16_t(*p);
    if (point == end) return;
    std::memcpy(out, separator.utf16(), size_t(separator.size()) * sizeof(char16_t));
    out += separator.size();
    for (const char* p = point + 1; p < end; ++p)
        *out++ = char16_t(*p);
}

void TRawLine::appendCounter(int32_t value, bool binary, bool subColumn, bool subFollows) {
    if (subColumn) *extend(1) = u'[';
    if (binary) {
        appendHexDigits(uint32_t(value), 8);
    } else {
        // "%11.0f" of a whole number: its digits right-aligned in eleven places.
        char digits[12];
        // Twelve characters hold the longest int32, "-2147483648"; numbers longer than eleven
        // digits are not padded.
        const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        const qsizetype length = end - digits;
        char16_t* out = extend(std::max<qsizetype>(length, 11));
        for (qsizetype pad = 11 - length; pad > 0; --pad)
            *out++ = u' ';
        for (const char* p = digits; p < end; ++p)
            *out++ = char16_t(*p);
    }
    if (subColumn) {
        char16_t* out = extend(2);
        out[0] = u']';
        out[1] = kTab;
    } else if (!subFollows) {
        *extend(1) = kTab;
    }
}

void TRawLine::appendDigital(uint32_t value, bool binary) {
    if (binary)
        appendHexDigits(value, 8);
    else
        append(BitsToText(value, 32, 4));
    *extend(1) = kTab;
}

TCaptureFile::TCaptureFile(const QString& path, int32_t analogCount, int32_t counterCount,
                           int32_t rate, int32_t scanSize)
    : file_(std::fopen(path.toLocal8Bit().constData(), "wb")) {
    if (!file_) return;
    // The header is five native-order int32 values: analog count, counter count, 0, rate and scan
    // size.
    const int32_t header[5] = {analogCount, counterCount, 0, rate, scanSize};
    static_assert(sizeof header == 20);
    // A header that fails to write closes the file, so isOpen reports false and writeLine does
    // nothing.
    if (std::fwrite(header, sizeof header, 1, file_) != 1) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

TCaptureFile::~TCaptureFile() {
    if (file_) std::fclose(file_);
}

void TCaptureFile::writeLine(QStringView line) {
    if (!file_) return;
    // QString holds UTF-16 in the host's order, which is little-endian here.
    static_assert(std::endian::native == std::endian::little, "the capture file is little-endian");
    std::fwrite(line.utf16(), sizeof(char16_t), size_t(line.size()), file_);
    std::fwrite(u"\r\n", sizeof(char16_t), 2, file_);
}
