#include "platform/Paths.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        EXPECT_EQ(localPath(once), once) << "path " << path;
    }
}

TEST(Paths, ProgramFolderFallsBackToTheUsersDataFolder) {
    QTemporaryDir own;
    QTemporaryDir data;
    ASSERT_TRUE(own.isValid() && data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // A writable program folder is used as it is.
    EXPECT_EQ(writableProgramFolder(own.path(), QStringLiteral("QLdaqTest")), own.path());
    // A folder the user cannot write (here: one that does not exist) gives the data folder,
    // created on the way.
    const QString fallback =
        writableProgramFolder(own.path() + QStringLiteral("/missing"), QStringLiteral("QLdaqTest"));
    EXPECT_EQ(fallback, data.path() + QStringLiteral("/QLdaqTest"));
    EXPECT_TRUE(QFileInfo(fallback).isDir());
    qunsetenv("XDG_DATA_HOME");
}
