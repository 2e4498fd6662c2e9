#pragma once

// Backups of what a write is about to overwrite on a board: one self-describing text file per
// write (format in calibration/EepromBackups.md). A file is accepted only whole: every field
// in its place and hexadecimal, the word count and the checksum right.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

using TBackupWords = std::map<uint32_t, uint16_t>; // address -> word

// Which board a backup was taken of, as the board was then.
struct TBackupBoard {
    QString Program; // "daq" or "dsa"
    int32_t SlotNo = 0;
    uint32_t ModelNo = 0;
    QString SerialNo;
};

struct TEepromBackup {
    TBackupBoard Board;
    QString Block;
    QDateTime Time;
    TBackupWords Words;
};

// "first-last" of the words' addresses, in hexadecimal.
QString AddressRange(const TBackupWords& words);

// Writes a backup into folder (created when missing) under a name no other backup has, syncs
// it to the disk and reads it back. The path, or empty with the reason in `error`.
QString SaveBackup(const QString& folder, const TEepromBackup& backup, QString& error);

// Reads a backup; none with the reason (naming the line) in `error`.
std::optional<TEepromBackup> LoadBackup(const QString& path, QString& error);

// The backups in folder whose board has the slot, model and program given, newest first, then
// the files that do not load (their board cannot be told), with the reason.
struct TBackupEntry {
    QString Path;
    std::optional<TEepromBackup> Backup;
    QString Error;
};
std::vector<TBackupEntry> BackupsOf(const QString& folder, const TBackupBoard& board);

// Lets a test stand in for a full disk: the backup file takes at most `bytes` bytes; -1 (the
// default) lifts the limit.
void SetBackupDiskSpaceForTest(qint64 bytes);
