#pragma once

// The text forms of acquired values: raw-data memo lines, capture-file lines and grid cells.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstdio>
#include <string>

// One raw-data line, written in place into a buffer that is kept from line to line: a pass
// formats its columns straight into it and allocates only for the lines it hands on.
class TRawLine {
public:
    void clear() { FSize = 0; }
    QStringView text() const { return {FText.data(), FSize}; }
    QString toString() const { return text().toString(); }

    void append(QStringView text);
    // Upper-case hexadecimal of fixed width, then a TAB.
    void appendHex(uint32_t value, int digits);
    // " 0.00000;-0.00000; 0.00000" in the user's locale: five decimals, a blank or a minus
    // sign. Loops pass the locale's decimal separator, fetched once.
    void appendScaled(double value, QStringView separator);
    void appendScaled(double value);
    // A counter column: binary main columns "%8.8x", sub-counter columns "[%8.8x]" and a TAB;
    // scaled "%11.0f" and "[%11.0f]" and a TAB. A main column gets a TAB after it unless its
    // sub-counter column follows.
    void appendCounter(int32_t value, bool binary, bool subColumn, bool subFollows);
    // A digital-input word: "%8.8x" or its bits in groups of four, then a TAB.
    void appendDigital(uint32_t value, bool binary);

private:
    // Room for `count` more characters, which the caller fills; where they go.
    char16_t* extend(qsizetype count);
    void appendHexDigits(uint32_t value, int digits);

    std::u16string FText; // grows to the longest line and stays
    qsizetype FSize = 0;
};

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
    void writeLine(QStringView line);

private:
    std::FILE* file_ = nullptr;
};
