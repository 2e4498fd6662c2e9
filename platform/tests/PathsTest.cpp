/*
 * Tests that localPath turns Windows-style names into paths under the current folder and leaves
 * local ones alone, that a second pass changes nothing, and that writableProgramFolder returns the
 * program's own folder only in the cases marked own, otherwise a folder named after the program
 * under XDG_DATA_HOME. The last test points that variable at a temporary folder and restores it at
 * its end.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A drive, UNC or rooted name keeps only its file name, under "./": "C:\\Program
// Files\\Tools\\cal.ini" gives "./cal.ini". A relative name only has its backslashes turned into
// slashes.
TEST(Paths, MapsWindowsNamesIntoTheCurrentFolder) {
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {".\\QLdaqTest.ini", "./QLdaqTest.ini"},
        {".\\\\adccap.dat", "./adccap.dat"},
        {".\\scripts\\run.txt", "./scripts/run.txt"},
        {"c:\\rs485.log", "./rs485.log"},
        {"d:\\log_1616_reg.txt", "./log_1616_reg.txt"},
        {"C:\\Program Files\\Tools\\cal.ini", "./cal.ini"},
        {"e:/data/x.rpd", "./x.rpd"},
        {"c:drive-relative.txt", "./drive-relative.txt"},
        {"\\\\server\\share\\remote.log", "./remote.log"},
        {"\\rooted.txt", "./rooted.txt"},
        {"sub\\file.txt", "sub/file.txt"},
        {"..\\up.txt", "../up.txt"},
        // Already local: left alone.
        {"log_1616.txt", "log_1616.txt"},
        {"./QLdaqTest.ini", "./QLdaqTest.ini"},
        {"/var/tmp/capture.dat", "/var/tmp/capture.dat"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localPath(QString::fromLatin1(c.given)), QString::fromLatin1(c.expected))
            << "path " << c.given;
}

TEST(Paths, IsIdempotent) {
    for (const char* path : {".\\QLdaqTest.ini", "c:\\rs485.log", "sub\\file.txt"}) {
        const QString once = localPath(QString::fromLatin1(path));
        // The mapped name is already local, so "./rs485.log" maps to itself.
        EXPECT_EQ(localPath(once), once) << "path " << path;
    }
}

TEST(Paths, AnInstalledOrReadOnlyProgramKeepsItsFilesInTheUsersDataFolder) {
    QTemporaryDir root;
    QTemporaryDir data;
    ASSERT_TRUE(root.isValid() && data.isValid());
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // The fallback is the data folder plus the name given to writableProgramFolder.
    const QString fallback = data.path() + QStringLiteral("/QLdaqTest");
    // Every folder but the missing one is writable: an installed program's folder counts as
    // installed whoever runs it, root too.
    const struct {
        const char* folder;
        // True when the folder itself is expected back rather than the fallback.
        bool own;
    } cases[] = {
        {"build/release/bin", true},      {"usr/lib/qltest", false},
        {"usr/local/lib/qltest/", false}, {"unpacked/usr/lib/qltest/../qltest", false},
        {"usr/lib/qltest-copy", true},    {"missing", false},
    };
    for (const auto& c : cases) {
        const QString folder = root.path() + u'/' + QString::fromLatin1(c.folder);
        // The "missing" folder is never made, so a folder that does not exist is tried too.
        if (!folder.endsWith(QStringLiteral("missing"))) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        const QString chosen = writableProgramFolder(folder, QStringLiteral("QLdaqTest"));
        EXPECT_EQ(chosen, c.own ? folder : fallback) << c.folder;
    }
    EXPECT_TRUE(QFileInfo(fallback).isDir()) << "the data folder is created on the way";
    qputenv("XDG_DATA_HOME", previous);
}
