/*
 * Stores the board words a write will overwrite as a line-based text file and reads such files
 * back. serialise writes a fixed first line, eight "key value" header lines, one "address word"
 * line per word and a closing checksum line over everything before it. LoadBackup checks these in
 * the same order and rejects the file at the first line that deviates. SaveBackup creates the file
 * under a fresh name, writes and syncs it, then reloads it with LoadBackup and compares the words
 * before giving the path. BackupsOf loads every backup file in a folder and keeps those of one
 * board.
 */
#include "calibration/EepromBackup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <atomic>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The first line of every backup; LoadBackup requires it exactly.
constexpr char kMagic[] = "QLTest EEPROM backup 1";
constexpr char kTimeFormat[] = "yyyy-MM-ddTHH:mm:ss.zzz";
// Byte limit on a backup's content, set only by SetBackupDiskSpaceForTest; -1 means no limit.
std::atomic<qint64> gDiskSpace{-1};

// Standard reflected CRC-32: the table is built once on first call, the register is preset to all
// ones and inverted at the end.
uint32_t crc32(const QByteArray& data) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ uint8_t(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Header values are converted to Latin-1; words follow in ascending address order as lower-case
// 8-digit address and 4-digit word, and the checksum covers every byte before its own line,
// including the newline that ends the last word line.
QByteArray serialise(const TEepromBackup& b) {
    QByteArray text;
    const auto line = [&text](const char* key, const QString& value) {
        text += key;
        text += ' ';
        text += value.toLatin1();
        text += '\n';
    };
    text += kMagic;
    text += '\n';
    line("program", b.Board.Program);
    line("slot", QString::number(b.Board.SlotNo));
    // At least four lower-case hex digits, the form LoadBackup's model check takes.
    line("model", QString::asprintf("%4.4x", b.Board.ModelNo));
    line("serial", b.Board.SerialNo);
    line("block", b.Block);
    line("range", AddressRange(b.Words));
    line("time", b.Time.toString(QLatin1String(kTimeFormat)));
    line("words", QString::number(b.Words.size()));
    for (const auto& [address, word] : b.Words)
        text += QString::asprintf("%8.8x %4.4x\n", address, uint32_t(word)).toLatin1();
    text += QString::asprintf("checksum %8.8x\n", crc32(text)).toLatin1();
    return text;
}

// Syncs the folder's directory entry as well, so the new file's name reaches the disk and not only
// its contents.
bool syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Creates the file under a name no backup has yet: the time to the millisecond, and a count
// when two writes share that.
bool createUnique(QFile& file, const QString& folder, const TEepromBackup& b) {
    const QString stem =
        QStringLiteral("%1-%2-%3")
            .arg(b.Board.SerialNo, b.Block, b.Time.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    // Tries the bare stem, then -1 up to -999; NewOnly makes open fail on an existing name, and an
    // open that fails while no such file exists is some other error, so it stops at once.
    for (int n = 0; n < 1000; ++n) {
        file.setFileName(QDir(folder).filePath(
            stem + (n ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".eeprom")));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return true;
        if (!file.exists()) return false;
    }
    return false;
}

} // namespace

// Both ends are four digits wide unless the last address exceeds FFFF, then five; words at 0x10
// and 0x1F give "0010-001F", words at 0x10 and 0x10000 give "00010-10000".
QString AddressRange(const TBackupWords& words) {
    if (words.empty()) return QStringLiteral("-");
    const int width = words.rbegin()->first > 0xFFFF ? 5 : 4;
    return QString::asprintf("%0*X-%0*X", width, words.begin()->first, width,
                             words.rbegin()->first);
}

void SetBackupDiskSpaceForTest(qint64 bytes) {
    gDiskSpace = bytes;
}

QString SaveBackup(const QString& folder, const TEepromBackup& backup, QString& error) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create the folder %1").arg(folder);
        return {};
    }
    QFile file;
    if (!createUnique(file, folder, backup)) {
        error = QStringLiteral("cannot create a file in %1: %2").arg(folder, file.errorString());
        return {};
    }
    const QByteArray text = serialise(backup);
    // The limit is read once; content cut to it counts as failed because the lengths differ, and
    // the error then reads as a full disk.
    const qint64 space = gDiskSpace;
    const QByteArray fits = space >= 0 ? text.left(space) : text;
    const bool written = file.write(fits) == fits.size() && fits.size() == text.size() &&
                         file.flush() && ::fsync(file.handle()) == 0;
    if (!written) {
        error = QStringLiteral("cannot write %1: %2")
                    .arg(file.fileName(), fits.size() < text.size()
                                              ? QStringLiteral("No space left on device")
                                              : file.errorString());
        // The partial file is removed, so no damaged backup is left to list.
        file.close();
        file.remove();
        return {};
    }
    file.close();
    const QString path = file.fileName();
    QString readError;
    // The saved file must pass the same checks a later load applies and hold exactly the words
    // given; the folder is synced only then, and any failure removes the file.
    const auto back = LoadBackup(path, readError);
    if (!back || back->Words != backup.Words || !syncFolder(folder)) {
        error = QStringLiteral("%1 does not read back as written%2")
                    .arg(path, readError.isEmpty() ? QString() : QStringLiteral(": ") + readError);
        QFile::remove(path);
        return {};
    }
    return path;
}

// Stops at the first bad line; the error numbers lines from 1.
std::optional<TEepromBackup> LoadBackup(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray data = file.readAll();
    QList<QByteArray> lines = data.split('\n');
    const auto bad = [&](qsizetype index, const QString& why) {
        error = QStringLiteral("%1, line %2: %3").arg(path).arg(index + 1).arg(why);
        return std::nullopt;
    };
    // A file not ending in a newline was cut off; otherwise the empty element after the final
    // newline is dropped, so lines holds only real lines.
    if (!data.endsWith('\n')) return bad(lines.size() - 1, QStringLiteral("the file is cut off"));
    lines.removeLast();
    if (lines.value(0) != kMagic) return bad(0, QStringLiteral("not an EEPROM backup"));

    static const QRegularExpression hex8(QStringLiteral("^[0-9a-f]{8}$"));
    static const QRegularExpression hex4(QStringLiteral("^[0-9a-f]{4}$"));
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,9}$"));
    static const QRegularExpression name(QStringLiteral("^[a-z0-9-]{1,40}$"));
    static const QRegularExpression serial(QStringLiteral("^[0-9A-F]{8}$"));
    static const QRegularExpression program(QStringLiteral("^(daq|dsa)$"));
    static const QRegularExpression range(QStringLiteral("^[0-9A-F]{4,5}-[0-9A-F]{4,5}$"));
    static const QRegularExpression time(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}$"));
    const struct {
        const char* key;
        const QRegularExpression& form;
    } header[] = {{"program", program}, {"slot", decimal}, {"model", hex4}, {"serial", serial},
                  {"block", name},      {"range", range},  {"time", time},  {"words", decimal}};
    QStringList values;
    for (qsizetype i = 1; i <= qsizetype(std::size(header)); ++i) {
        const auto& field = header[i - 1];
        const QString line = QString::fromLatin1(lines.value(i));
        const QString key = QLatin1String(field.key) + QLatin1Char(' ');
        // lines.value gives an empty array past the end, so a short file fails here, naming the
        // key it lacked.
        if (i >= lines.size() || !line.startsWith(key) ||
            !field.form.match(line.mid(key.size())).hasMatch())
            return bad(i, QStringLiteral("expected \"%1\" and its value").arg(field.key));
        values << line.mid(key.size());
    }
    TEepromBackup b;
    b.Board = {values[0], values[1].toInt(), values[2].toUInt(nullptr, 16), values[3]};
    b.Block = values[4];
    b.Time = QDateTime::fromString(values[6], QLatin1String(kTimeFormat));
    if (!b.Time.isValid()) return bad(7, QStringLiteral("not a valid time"));
    const qsizetype count = values[7].toLongLong();
    const qsizetype first = qsizetype(std::size(header)) + 1;
    // One first line, eight header lines, count word lines and one checksum line: three words mean
    // exactly 13 lines; the error points at the first line past what the file holds or past the
    // announced words.
    if (count < 1 || lines.size() != first + count + 1)
        return bad(std::min(lines.size(), first + std::max<qsizetype>(count, 0)),
                   QStringLiteral("the file does not hold the %1 words it announces").arg(count));
    for (qsizetype i = first; i < first + count; ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() != 2 || !hex8.match(QString::fromLatin1(fields[0])).hasMatch() ||
            !hex4.match(QString::fromLatin1(fields[1])).hasMatch())
            return bad(i, QStringLiteral("expected \"address word\" in hexadecimal"));
        const uint32_t address = fields[0].toUInt(nullptr, 16);
        // emplace reports a repeated address instead of overwriting the earlier word.
        if (!b.Words.emplace(address, uint16_t(fields[1].toUInt(nullptr, 16))).second)
            return bad(i, QStringLiteral("address %1 appears twice").arg(QString(fields[0])));
    }
    // The stored range must equal the one recomputed from the words.
    if (AddressRange(b.Words) != values[5])
        return bad(6, QStringLiteral("the range does not match the words"));
    const qsizetype last = lines.size() - 1;
    const QByteArray sum = lines[last];
    // Taking off the checksum line and the file's final newline leaves exactly the bytes serialise
    // summed.
    const qsizetype summed = data.size() - sum.size() - 1;
    if (!sum.startsWith("checksum ") || !hex8.match(QString::fromLatin1(sum.mid(9))).hasMatch())
        return bad(last, QStringLiteral("expected \"checksum\" and its value"));
    if (sum.mid(9).toUInt(nullptr, 16) != crc32(data.left(summed)))
        return bad(last, QStringLiteral("the checksum does not match the content"));
    return b;
}

// Every .eeprom file is loaded; a match needs the same program, slot and model, not the serial.
// Files that fail to load are kept with their error and go after the matches.
std::vector<TBackupEntry> BackupsOf(const QString& folder, const TBackupBoard& board) {
    std::vector<TBackupEntry> found, damaged;
    for (const QFileInfo& f :
         QDir(folder).entryInfoList({QStringLiteral("*.eeprom")}, QDir::Files, QDir::Name)) {
        QString error;
        auto b = LoadBackup(f.filePath(), error);
        if (!b)
            damaged.push_back({f.filePath(), std::nullopt, error});
        else if (b->Board.Program == board.Program && b->Board.SlotNo == board.SlotNo &&
                 b->Board.ModelNo == board.ModelNo)
            found.push_back({f.filePath(), std::move(b), {}});
    }
    // Newest first; the sort is stable, so backups with equal times keep the name order of the
    // listing.
    std::stable_sort(found.begin(), found.end(), [](const TBackupEntry& a, const TBackupEntry& b) {
        return a.Backup->Time > b.Backup->Time;
    });
    found.insert(found.end(), damaged.begin(), damaged.end());
    return found;
}
