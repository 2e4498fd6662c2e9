// The limits file: what a good file sets per model, and the line each kind of bad line names.

#include "bringup/BringUpLimits.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test writes its limits text into a fresh temporary folder, and the file goes once the
// fixture is destroyed.
class BringUpLimitsFile : public ::testing::Test {
protected:
    // Overwrites limits.ini with `text` and loads it for `program`, Daq unless named; on a bad
    // file the result is empty and `error` holds the message.
    std::optional<TLimitsTable> load(const QByteArray& text, Program program = Program::Daq) {
        const QString path = dir.filePath(QStringLiteral("limits.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        // Cleared first, so a message left by an earlier case in the same loop cannot satisfy a
        // later case's contains check.
        error.clear();
        return LoadBringUpLimits(program, path, error);
    }

    QTemporaryDir dir;
    QString error;
};

// [default] is the base of every model, wherever it stands; a model section overrides only
// the keys it names; models are found by name or number.
TEST_F(BringUpLimitsFile, AGoodFileSetsDefaultsAndModels) {
    // [default] stands after a model section yet still forms that model's base; text after ";" or
    // "#" is ignored; [4368] is a decimal model number, while the checksum 12ab without 0x is read
    // as hexadecimal.
    const auto table = load("; bench 3\n"
                            "[TARVI-1616-500]   # by name\n"
                            "ai_tolerance_percent = 2.5\n"
                            "\n"
                            "[default]\n"
                            "counter_tolerance_ppm = 50\n"
                            "[0x2110]\n"
                            "flash_checksum = 0xdeadBEEF\n"
                            "[4368]\n"
                            "flash_checksum = 12ab\n");
    ASSERT_TRUE(table) << error.toStdString();
    EXPECT_EQ(table->defaults.counterTolerancePpm, 50);
    // A key no section sets keeps the built-in value, and an unset flash checksum means none is
    // expected.
    EXPECT_EQ(table->defaults.aiTolerancePercent, TBringUpLimits{}.aiTolerancePercent);
    EXPECT_FALSE(table->defaults.flashChecksum);

    // Found through its section's name, it takes counter_tolerance_ppm 50 from [default].
    const TBringUpLimits& byName = table->For(0x1120);
    EXPECT_EQ(byName.aiTolerancePercent, 2.5);
    EXPECT_EQ(byName.counterTolerancePpm, 50);
    EXPECT_FALSE(byName.flashChecksum);
    // Hex digits are read in either case.
    EXPECT_EQ(table->For(0x2110).flashChecksum, 0xDEADBEEFu);
    EXPECT_EQ(table->For(0x2110).aiTolerancePercent, TBringUpLimits{}.aiTolerancePercent);
    EXPECT_EQ(table->For(4368).flashChecksum, 0x12ABu);
    // A model with no section of its own gets the defaults.
    EXPECT_EQ(table->For(0x1999).counterTolerancePpm, 50) << "a model not named: the defaults";
}

// A model name is the program's own: the other program's names are unknown.
TEST_F(BringUpLimitsFile, ModelNamesArePerProgram) {
    // The same text passes for Dsa and fails for Daq, with the line number in the message.
    EXPECT_TRUE(load("[TARVI-1624-200]\ncounter_tolerance_ppm = 1\n", Program::Dsa))
        << error.toStdString();
    EXPECT_FALSE(load("[TARVI-1624-200]\ncounter_tolerance_ppm = 1\n", Program::Daq));
    EXPECT_TRUE(error.contains(QLatin1String("line 1: unknown model: TARVI-1624-200")))
        << error.toStdString();
}

TEST_F(BringUpLimitsFile, EachBadLineIsNamed) {
    struct Case {
        const char* what;
        QByteArray text;
        const char* error;
    };
    const std::vector<Case> cases{
        {"unknown section", "[default]\n[TARVI-9999]\n", "line 2: unknown model: TARVI-9999"},
        {"unknown key", "[default]\ncounter_ppm = 5\n", "line 2: unknown key: counter_ppm"},
        {"key outside a section", "\nai_tolerance_percent = 1\n",
         "line 2: a key before the first [section]"},
        {"no equals sign", "[default]\nai_tolerance_percent 1\n", "line 2: expected key = value"},
        {"unclosed section", "[default\n", "line 1: expected [section]"},
        {"not a number", "[default]\n\nai_tolerance_percent = one\n",
         "line 3: ai_tolerance_percent needs a positive number: one"},
        {"zero tolerance", "[default]\ncounter_tolerance_ppm = 0\n",
         "line 2: counter_tolerance_ppm needs a positive number: 0"},
        {"negative tolerance", "[default]\nai_tolerance_percent = -1\n",
         "line 2: ai_tolerance_percent needs a positive number"},
        {"checksum not hex", "[0x1120]\nflash_checksum = 12G4\n",
         "line 2: flash_checksum needs a hexadecimal word: 12G4"},
        {"checksum wider than 32 bits", "[default]\nflash_checksum = 0x100000000\n",
         "line 2: flash_checksum needs a hexadecimal word"},
        {"checksum empty", "[default]\nflash_checksum =\n",
         "line 2: flash_checksum needs a hexadecimal word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(load(c.text));
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        // Every message also names the file, limits.ini here.
        EXPECT_TRUE(error.contains(QLatin1String("limits.ini"))) << error.toStdString();
    }
}

TEST_F(BringUpLimitsFile, AMissingFileSaysSo) {
    QString missing;
    // Called directly rather than through load, which would create the file first.
    EXPECT_FALSE(
        LoadBringUpLimits(Program::Daq, dir.filePath(QStringLiteral("none.ini")), missing));
    EXPECT_TRUE(missing.contains(QLatin1String("cannot read the limits file")))
        << missing.toStdString();
}

} // namespace
