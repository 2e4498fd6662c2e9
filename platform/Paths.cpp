/*
 * Turns the Windows-style file names the programs use into local paths, and picks the folders a
 * program writes into. localPath decides by the shape of the name alone, without touching the file
 * system. writableProgramFolder keeps the program's own folder only when it is neither the
 * installed program folder nor read-only; otherwise it uses the user's data folder, which
 * programDataFolder also names.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

bool hasDriveLetter(const QString& path) {
    // Only an ASCII letter before the colon counts as a drive.
    return path.size() >= 2 && path[1] == u':' && path[0].unicode() < 0x80 && path[0].isLetter();
}

QString inCurrentFolder(const QString& name) {
    return name.isEmpty() ? QStringLiteral(".") : QStringLiteral("./") + name;
}

// Decided by place, not by permissions: root may write anywhere.
bool isInstalledProgramFolder(const QString& folder) {
    // The folder is made absolute and cleaned first, so a trailing slash or ".." still compares
    // equal.
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath())
        .endsWith(QStringLiteral("/" QL_PROGRAM_FOLDER));
}

} // namespace

QString localPath(const QString& windowsStylePath) {
    const QString& path = windowsStylePath;
    if (path.startsWith(u'/')) return path;
    if (hasDriveLetter(path) || path.startsWith(u'\\')) {
        // No drives here: keep only the file name, so "c:\rs485.log" still lands somewhere
        // writable and predictable.
        const qsizetype cut = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'),
                                        hasDriveLetter(path) ? qsizetype(1) : qsizetype(-1)});
        return inCurrentFolder(path.mid(cut + 1));
    }
    // Without a backslash a relative path is already local.
    if (!path.contains(u'\\')) return path;
    QString result = path;
    result.replace(u'\\', u'/');
    // ".\\x" written with a doubled separator is the same file as ".\x".
    if (result.startsWith(QStringLiteral("./"))) {
        // For example, ".\\x" becomes ".//x"; the extra '/' is skipped, giving "./x".
        qsizetype rest = 2;
        while (rest < result.size() && result[rest] == u'/')
            ++rest;
        return inCurrentFolder(result.mid(rest));
    }
    return result;
}

QString writableProgramFolder(const QString& ownFolder, const QString& programName) {
    if (!isInstalledProgramFolder(ownFolder) && QFileInfo(ownFolder).isWritable()) return ownFolder;
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + programName;
    QDir().mkpath(data);
    return data;
}

namespace {

QString programName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

QString writableProgramFolder() {
    return writableProgramFolder(QCoreApplication::applicationDirPath(), programName());
}

// The same folder writableProgramFolder falls back to, but not created here.
QString programDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' +
           programName();
}
