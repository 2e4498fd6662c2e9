#include "calibration/EepromBackup.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

QString BackupFileName(const QString& serial, const QString& block, const QDateTime& when) {
    return QStringLiteral("%1-%2-%3.eeprom")
        .arg(serial, block, when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QString SaveBackup(const QString& folder, const TEepromBackup& backup, const QDateTime& when) {
    if (!QDir().mkpath(folder)) return {};
    const QString path = QDir(folder).filePath(BackupFileName(backup.Serial, backup.Block, when));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return {};
    QTextStream out(&file);
    out << "serial " << backup.Serial << '\n' << "block " << backup.Block << '\n';
    for (const auto& [address, word] : backup.Words)
        out << QString::asprintf("%8.8x %4.4x\n", address, uint32_t(word));
    out.flush();
    return file.commit() ? path : QString();
}

std::optional<TEepromBackup> LoadBackup(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    TEepromBackup backup;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.isEmpty()) continue;
        if (fields.size() != 2) return std::nullopt;
        if (fields[0] == QLatin1String("serial")) {
            backup.Serial = fields[1];
        } else if (fields[0] == QLatin1String("block")) {
            backup.Block = fields[1];
        } else {
            bool okAddress = false, okWord = false;
            const uint32_t address = fields[0].toUInt(&okAddress, 16);
            const uint32_t word = fields[1].toUInt(&okWord, 16);
            if (!okAddress || !okWord || word > 0xFFFF) return std::nullopt;
            backup.Words.emplace_back(address, uint16_t(word));
        }
    }
    if (backup.Serial.isEmpty() || backup.Block.isEmpty() || backup.Words.empty())
        return std::nullopt;
    return backup;
}
