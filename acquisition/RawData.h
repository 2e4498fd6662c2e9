#pragma once

// The text forms of acquired values: raw-data memo lines, capture-file lines and grid cells.

#include <QString>

#include <cstdint>
#include <cstdio>

// " 0.00000;-0.00000; 0.00000" in the user's locale: five decimals, a blank or a minus sign.
// Loops pass the locale's decimal separator, fetched once.
void AppendScaled(QString& line, double value, QStringView separator);
void AppendScaled(QString& line, double value);

// Appends a counter column: binary main columns "%8.8x", sub-counter columns "[%8.8x]" and a
// TAB; scaled "%11.0f" and "[%11.0f]" and a TAB. A main column gets a TAB after it unless its
// sub-counter column follows.
void AppendCounter(QString& line, int32_t value, bool binary, bool subColumn, bool subFollows);

// A digital-input word: "%8.8x" or its bits in groups of four, then a TAB.
void AppendDigital(QString& line, uint32_t value, bool binary);

// Upper-case hexadecimal of fixed width, then a TAB.
void AppendHex(QString& line, uint32_t value, int digits);

// The capture file: a 20-byte header, then one UTF-16LE line per row with CR LF, no
// byte-order mark.
class TCaptureFile {
public:
    // An empty file when it cannot be created: the run goes on without it.
    TCaptureFile(const QString& path, int32_t analogCount, int32_t counterCount, int32_t rate,
                 int32_t scanSize);
    ~TCaptureFile();
    TCaptureFile(const TCaptureFile&) = delete;
    TCaptureFile& operator=(const TCaptureFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    void writeLine(const QString& line);

private:
    std::FILE* file_ = nullptr;
};
