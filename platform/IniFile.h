#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// A classic ini file: "[Section]" lines and "key=value" lines, 8-bit Latin-1 text. Lines
// end at CR, LF or CR LF.
//
// The file is read once, in the constructor; reads and writes then work on the copy in
// memory, and updateFile() replaces the file atomically (temporary file in the same folder,
// flushed to disk, then rename). Changes not yet written when the object is destroyed are written
// then; a caller that must know whether that worked calls updateFile() itself first.
//
// Section and key lookup ignores case; a rewrite keeps every line it was not asked to
// change exactly as it was (spelling, comments, blank lines, line ends, order). When a
// section or key occurs twice, the first occurrence is the one read and written.
// Not thread-safe: one object per thread.
class TIniFile {
public:
    // The name goes through localPath(), so ".\QLdaqTest.ini" names "./QLdaqTest.ini".
    // A missing file reads as empty and is created by the first updateFile().
    explicit TIniFile(const QString& fileName);
    ~TIniFile();

    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    QString fileName() const { return fileName_; }

    // A key that is present but empty reads as "" here, and as the default below.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // Decimal, or hexadecimal after "$" or "0x" (up to 32 bits, e.g. "$FFFFFFFF" is -1).
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // true/false, yes/no, on/off (any case), or an integer as above: non-zero is true.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    // Accepts '.' as well as the locale's decimal separator; no group separators.
    double readFloat(const QString& section, const QString& key, double defaultValue) const;

    // Values are written verbatim after "key=", with surrounding blanks dropped on reading;
    // a line break in a value is written as a blank, and characters outside Latin-1 as '?'.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    // Written as 1 or 0.
    void writeBool(const QString& section, const QString& key, bool value);
    // Shortest form that reads back exactly, with the locale's decimal separator.
    void writeFloat(const QString& section, const QString& key, double value);

    // A section exists once its header does, even with no keys under it.
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Keys of the section in file order, spelled as in the file.
    QStringList readSection(const QString& section) const;
    QStringList readSections() const;
    // Removes every occurrence of the section, with its keys and comments.
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    // Writes the file even when nothing changed. Returns false, leaving the file on disk as
    // it was, when the write fails or when the file existed but could not be read (writing
    // then would throw away whatever it held); errorString() says why.
    bool updateFile();
    bool isModified() const { return modified_; }
    QString errorString() const { return error_; }

private:
    struct Line {
        QString text;              // without the line end
        QString eol;               // "\r\n", "\n", "\r", or empty for a last line without one
        QString key;               // of a key line, blanks trimmed; empty for other lines
        qsizetype valueStart = -1; // where the value begins in text, for key lines
    };
    struct Section {
        QString name;
        std::vector<Line> lines; // the header line first, except in the leading part
    };

    void load();
    QByteArray contents() const;
    const Section* findSection(const QString& section) const;
    Section* findSection(const QString& section);
    static const Line* findKey(const Section& section, const QString& key);
    void setValue(const QString& section, const QString& key, const QString& value);

    QString fileName_;
    QByteArray bom_;
    QString eol_ = QStringLiteral("\n"); // for lines we add: the file's own line end
    std::vector<Section> sections_;      // [0]: lines before the first header, never looked up
    QString readError_;
    QString error_;
    bool modified_ = false;
};
