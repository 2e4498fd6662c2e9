// Every entry that changes a board's EEPROM, identity or adjustment blocks is called from the
// guarded writer's blocks only. What else calls them is listed here with the reason, and a new
// caller fails this test until it goes through the writer (or is listed with its reason).

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

TEST(EepromWriters, OnlyTheWritersBlocksCallTheWritingEntries) {
    // File -> the writing entries it may call, and why.
    const std::map<QString, std::set<QString>> allowed = {
        // The blocks the guarded writer writes.
        {"calibration/EepromBlocks.cpp",
         {"QlWriteEepromForCntAdj", "QlWriteEepromExDsa", "QlWriteEepromExDaq", "QlWriteEeprom",
          "QlSetBoardInfo", "QlSetBoardInfoExDsa", "QlSetBoardInfoExDaq", "QlSetAdjChannelProp"}},
        // Selects the expansion module's counter device at start-up: a register device, not
        // the EEPROM.
        {"main/fMainBoards.cpp", {"QlWriteEepromExDsa", "QlWriteEepromExDaq"}},
        // Register devices, the PLL and port controls; their EEPROM devices go to the writer.
        {"registers/fI2CRegRW.cpp", {"QlWriteEepromExDsa"}},
        {"registers/fCtrRegRW.cpp", {"QlWriteEepromExDsa"}},
    };
    static const QRegularExpression call(
        QStringLiteral("\\b(QlWriteEeprom\\w*|QlSetBoardInfo\\w*|QlSetAdjChannelProp\\w*)\\s*\\("));
    const QDir root(QStringLiteral(QL_SOURCE_DIR));
    QStringList bypasses;
    int scanned = 0;
    QDirIterator it(root.path(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = root.relativeFilePath(it.next());
        // The binding declares the entries, the substitute implements them, tests drive them.
        if (file.startsWith("board/") || file.startsWith("simulator/") ||
            file.startsWith("build") || file.contains("/tests/") || file.startsWith("tests/") ||
            file.startsWith("bench/"))
            continue;
        QFile f(root.filePath(file));
        if (!f.open(QIODevice::ReadOnly)) continue;
        ++scanned;
        const QString text = QString::fromUtf8(f.readAll());
        const auto found = allowed.find(file);
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const QString entry = m.next().captured(1);
            if (found == allowed.end() || !found->second.count(entry))
                bypasses << file + ": " + entry;
        }
    }
    EXPECT_GT(scanned, 0) << "no sources under " << root.path().toStdString();
    EXPECT_TRUE(bypasses.isEmpty()) << bypasses.join('\n').toStdString();
}
