#pragma once

// Backups of what a destructive write is about to overwrite: a plain text file per write,
// "<serial>-<block>-<date-time>.eeprom", with the board's serial, the block's name and one
// "address word" line per 16-bit word (both hexadecimal).

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct TEepromBackup {
    QString Serial;
    QString Block;
    std::vector<std::pair<uint32_t, uint16_t>> Words; // address, word
};

QString BackupFileName(const QString& serial, const QString& block, const QDateTime& when);

// Writes the backup into folder (created when missing); the path written, or empty when the
// file cannot be written.
QString SaveBackup(const QString& folder, const TEepromBackup& backup, const QDateTime& when);

// Reads a backup; none when the file is missing or not a backup.
std::optional<TEepromBackup> LoadBackup(const QString& path);
