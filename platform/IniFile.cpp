#include "platform/IniFile.h"

#include "platform/Convert.h"
#include "platform/Paths.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Only blanks and tabs: QString::trimmed() would also eat a Latin-1 no-break space (0xA0)
// that belongs to the value.
QStringView trimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(trimBlanks(b), Qt::CaseInsensitive) == 0;
}

std::optional<bool> parseBool(QStringView text) {
    const QStringView s = trimBlanks(text);
    for (const char* word : {"true", "yes", "on"})
        if (s.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0) return true;
    for (const char* word : {"false", "no", "off"})
        if (s.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0) return false;
    if (const auto n = TryStrToInt(s)) return *n != 0;
    return std::nullopt;
}

QLocale plainC() {
    QLocale c = QLocale::c();
    // "1,500" must not pass as fifteen hundred.
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

// The locale's decimal separator, when it is a single character we can store.
std::optional<QChar> localDecimalPoint() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0] != u'.' && point[0].unicode() < 0x100) return point[0];
    return std::nullopt;
}

std::optional<double> parseFloat(QStringView text) {
    const QString s = trimBlanks(text).toString();
    bool ok = false;
    double value = plainC().toDouble(s, &ok);
    if (ok) return value;
    if (const auto point = localDecimalPoint()) {
        QString c = s;
        c.replace(*point, u'.');
        value = plainC().toDouble(c, &ok);
        if (ok) return value;
    }
    return std::nullopt;
}

// Plain digits and sign rather than the locale's own, which need not exist in Latin-1;
// only the decimal separator follows the locale, as the files written elsewhere do.
QString formatFloat(double value) {
    const double magnitude = qAbs(value);
    const bool fixed = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15);
    QString s = plainC().toString(value, fixed ? 'f' : 'e', QLocale::FloatingPointShortest);
    if (const auto point = localDecimalPoint()) s.replace(u'.', *point);
    return s;
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : fileName_(localPath(fileName)) {
    load();
}

TIniFile::~TIniFile() {
    if (modified_ && !updateFile())
        qWarning("Settings not saved to %s: %s", qPrintable(fileName_), qPrintable(error_));
}

void TIniFile::load() {
    sections_.assign(1, Section{});
    QFile file(fileName_);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        readError_ = file.errorString();
        error_ = readError_;
        return;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        readError_ = file.errorString();
        error_ = readError_;
        return;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bom_ = bytes.left(3);
        bytes.remove(0, 3);
    }
    const QString all = QString::fromLatin1(bytes);
    bool eolSeen = false;
    qsizetype pos = 0;
    while (pos < all.size()) {
        // A line ends at CR, LF or CR LF, so a file from any system reads the same and no
        // lone CR stays behind in a value.
        qsizetype end = pos;
        while (end < all.size() && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        Line line;
        line.text = all.mid(pos, end - pos);
        if (end < all.size()) {
            const bool crlf = all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n';
            line.eol = crlf ? QStringLiteral("\r\n") : QString(all[end]);
        }
        pos = end + line.eol.size();
        if (!eolSeen && !line.eol.isEmpty()) {
            eol_ = line.eol;
            eolSeen = true;
        }

        const QStringView t = trimBlanks(line.text);
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            if (close > 0) {
                sections_.push_back(Section{trimBlanks(t.mid(1, close - 1)).toString(), {}});
                sections_.back().lines.push_back(std::move(line));
                continue;
            }
        }
        if (!t.isEmpty() && t[0] != u';' && t[0] != u'#') {
            const qsizetype eq = line.text.indexOf(u'=');
            if (eq >= 0) {
                line.key = trimBlanks(QStringView(line.text).left(eq)).toString();
                qsizetype start = eq + 1;
                while (start < line.text.size() && isBlank(line.text[start]))
                    ++start;
                line.valueStart = start;
                if (line.key.isEmpty()) line.valueStart = -1;
            }
        }
        sections_.back().lines.push_back(std::move(line));
    }
}

QByteArray TIniFile::contents() const {
    QString text;
    const Line* last = nullptr;
    for (const Section& section : sections_)
        for (const Line& line : section.lines)
            last = &line;
    for (const Section& section : sections_) {
        for (const Line& line : section.lines) {
            text += line.text;
            // A last line without a line end keeps it that way unless lines follow it now.
            text += (line.eol.isEmpty() && &line != last) ? eol_ : line.eol;
        }
    }
    return bom_ + text.toLatin1();
}

const TIniFile::Section* TIniFile::findSection(const QString& section) const {
    for (size_t i = 1; i < sections_.size(); ++i)
        if (sameName(sections_[i].name, section)) return &sections_[i];
    return nullptr;
}

TIniFile::Section* TIniFile::findSection(const QString& section) {
    return const_cast<Section*>(std::as_const(*this).findSection(section));
}

const TIniFile::Line* TIniFile::findKey(const Section& section, const QString& key) {
    for (const Line& line : section.lines)
        if (line.valueStart >= 0 && sameName(line.key, key)) return &line;
    return nullptr;
}

QString TIniFile::readString(const QString& section, const QString& key,
                             const QString& defaultValue) const {
    const Section* s = findSection(section);
    const Line* line = s ? findKey(*s, key) : nullptr;
    if (!line) return defaultValue;
    return trimBlanks(QStringView(line->text).mid(line->valueStart)).toString();
}

int TIniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    return TryStrToInt(readString(section, key, QString())).value_or(defaultValue);
}

bool TIniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return parseBool(readString(section, key, QString())).value_or(defaultValue);
}

double TIniFile::readFloat(const QString& section, const QString& key, double defaultValue) const {
    return parseFloat(readString(section, key, QString())).value_or(defaultValue);
}

void TIniFile::setValue(const QString& section, const QString& key, const QString& value) {
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');

    Section* s = findSection(section);
    if (!s) {
        // Set a new section off from the text before it by one blank line.
        const Section& tail = sections_.back();
        const bool fileEmpty = sections_.size() == 1 && tail.lines.empty();
        if (!fileEmpty && (tail.lines.empty() || !trimBlanks(tail.lines.back().text).isEmpty()))
            sections_.back().lines.push_back(Line{QString(), eol_, QString(), -1});
        const QString name = trimBlanks(section).toString();
        sections_.push_back(Section{name, {}});
        sections_.back().lines.push_back(
            Line{QLatin1Char('[') + name + QLatin1Char(']'), eol_, QString(), -1});
        s = &sections_.back();
        modified_ = true;
    }

    if (Line* line = const_cast<Line*>(findKey(*s, key))) {
        const QString text = line->text.left(line->valueStart) + v;
        if (text != line->text) {
            line->text = text;
            modified_ = true;
        }
        return;
    }

    // After the section's last key, so blank lines and comments that lead into the next
    // section stay in front of it.
    size_t at = s->lines.empty() ? 0 : 1;
    for (size_t i = 0; i < s->lines.size(); ++i)
        if (s->lines[i].valueStart >= 0) at = i + 1;
    const QString name = trimBlanks(key).toString();
    s->lines.insert(s->lines.begin() + qsizetype(at),
                    Line{name + QLatin1Char('=') + v, eol_, name, name.size() + 1});
    modified_ = true;
}

void TIniFile::writeString(const QString& section, const QString& key, const QString& value) {
    setValue(section, key, value);
}

void TIniFile::writeInteger(const QString& section, const QString& key, int value) {
    setValue(section, key, QString::number(value));
}

void TIniFile::writeBool(const QString& section, const QString& key, bool value) {
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::writeFloat(const QString& section, const QString& key, double value) {
    setValue(section, key, formatFloat(value));
}

bool TIniFile::sectionExists(const QString& section) const {
    return findSection(section) != nullptr;
}

bool TIniFile::valueExists(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    return s && findKey(*s, key);
}

QStringList TIniFile::readSection(const QString& section) const {
    QStringList keys;
    if (const Section* s = findSection(section))
        for (const Line& line : s->lines)
            if (line.valueStart >= 0 && !keys.contains(line.key, Qt::CaseInsensitive))
                keys.append(line.key);
    return keys;
}

QStringList TIniFile::readSections() const {
    QStringList names;
    for (size_t i = 1; i < sections_.size(); ++i)
        if (!names.contains(sections_[i].name, Qt::CaseInsensitive))
            names.append(sections_[i].name);
    return names;
}

void TIniFile::eraseSection(const QString& section) {
    // The leading part before the first header is no section and stays.
    const auto first = std::next(sections_.begin());
    const auto kept = std::remove_if(first, sections_.end(),
                                     [&](const Section& s) { return sameName(s.name, section); });
    if (kept != sections_.end()) {
        sections_.erase(kept, sections_.end());
        modified_ = true;
    }
}

void TIniFile::deleteKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    if (!s) return;
    // Every copy of the key, so that it really reads as missing afterwards.
    const auto removed = std::erase_if(s->lines, [&](const Line& line) {
        return line.valueStart >= 0 && sameName(line.key, key);
    });
    if (removed > 0) modified_ = true;
}

bool TIniFile::updateFile() {
    if (!readError_.isEmpty()) {
        error_ = QStringLiteral("%1 was not overwritten because it could not be read: %2")
                     .arg(fileName_, readError_);
        return false;
    }
    // QSaveFile writes a temporary file beside the target, flushes it to disk and renames it
    // over the target on commit(), so a failure or a power loss leaves the old file as it was.
    // Unbuffered, because commit() does not notice a failed flush of its buffer and would
    // install a truncated file (a full disk, a file size limit); written straight through, a
    // short write shows here.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error_ = file.errorString();
        return false;
    }
    const QByteArray data = contents();
    if (file.write(data) != data.size()) {
        // A partial write leaves errno set but no error on the device.
        const int err = errno;
        error_ = QStringLiteral("Cannot write %1: %2")
                     .arg(fileName_, file.error() != QFileDevice::NoError
                                         ? file.errorString()
                                         : QString::fromLocal8Bit(std::strerror(err)));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error_ = file.errorString();
        return false;
    }
    error_.clear();
    modified_ = false;
    return true;
}
