/*
 * Tests TIniFile against real files in a temporary folder that each test gets to itself. The tests
 * cover defaults for missing data, the layout of new files, byte-exact preservation on rewrite,
 * the accepted forms of booleans, integers and floats, case-insensitive lookup, Latin-1 bytes, and
 * failed replacements. The fixture helpers put, contents and entries all work on the one path that
 * path() returns. The failure tests follow a fixed order: arm a failure, snapshot the path, call
 * updateFile, snapshot again, and then disarm before checking that nothing changed.
 */
#include "platform/IniFile.h"

#include "tests/SyncRecorder.h"
#include "tests/WidgetHelpers.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Fixture whose QTemporaryDir is removed with the fixture, so files from one test never reach
// another.
class IniFileTest : public ::testing::Test {
protected:
    // Stops the test before any file work if the temporary folder could not be created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path() const { return dir.filePath(QStringLiteral("QLdaqTest.ini")); }

    // Writes raw bytes exactly as given and replaces any file at the path, so tests can set up
    // BOMs, CR endings and non-UTF-8 bytes.
    void put(const QByteArray& bytes) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QByteArray contents() const {
        QFile f(path());
        // The marker text makes a comparison fail visibly instead of matching an expected empty
        // file when the path cannot be read.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    QStringList entries() const {
        // Hidden and system entries are included so that a leftover temporary file shows up in a
        // snapshot even if its name starts with a dot.
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
};

// Puts the separator only between lines, so the result has no final line end; for example
// {"a","b"} with "\r\n" gives "a\r\nb".
QByteArray joinLines(const std::vector<const char*>& lines, const char* eol) {
    QByteArray out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += eol;
        out += lines[i];
    }
    return out;
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesDefaults) {
    const struct {
        const char* name;
        const char* file; // nullptr: no file at all
    } cases[] = {
        {"no file", nullptr},
        {"empty file", ""},
        {"other section only", "[Other]\nSampleRate=5\nGraphEnable=0\n"},
        {"section without the keys", "[Default]\nScanSize=7\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one path, so the previous case's file is removed first.
        QFile::remove(path());
        if (c.file) put(c.file);
        {
            // The inner block ends the object's life before the file is checked, because
            // destroying a TIniFile can write pending changes.
            const TIniFile ini(path());
            EXPECT_EQ(ini.readString("Default", "SampleRate", "10000"), "10000");
            EXPECT_EQ(ini.readInteger("Default", "SampleRate", 10000), 10000);
            EXPECT_TRUE(ini.readBool("Default", "GraphEnable", true));
            EXPECT_FALSE(ini.readBool("Default", "RawDataEnable", false));
            EXPECT_EQ(ini.readFloat("Default", "ChartYInc", 0.25), 0.25);
            // Defaults come back, but valueExists still reports that the key is absent.
            EXPECT_FALSE(ini.valueExists("Default", "SampleRate"));
        }
        // Only reading never creates or touches the file.
        EXPECT_EQ(QFile::exists(path()), c.file != nullptr);
        if (c.file) {
            EXPECT_EQ(contents(), QByteArray(c.file));
        }
    }
}

TEST_F(IniFileTest, NewFileIsWrittenInTheClassicForm) {
    // The C locale makes floats come out with a point.
    const LocaleScope locale(QLocale::c());
    TIniFile ini(path());
    ini.writeString("Default", "SampleRate", "10000");
    ini.writeBool("Default", "GraphEnable", true);
    ini.writeBool("Default", "RawDataEnable", false);
    ini.writeFloat("Default", "ChartXMax", 100);
    ini.writeFloat("Default", "ChartYInc", 0.5);
    ini.writeInteger("SHIFT REG - Analog and DIO Setup",
                     "CH0 - AC/DC Coupling and AC Filter Frequency", 2);
    ini.writeInteger("Auto Start", "ConfigSamples", -2000);
    ASSERT_TRUE(ini.updateFile()) << ini.errorString().toStdString();
    EXPECT_FALSE(ini.isModified());
    // In this layout sections and keys stay in the order first written, and a blank line separates
    // sections. Booleans are written as 1 and 0, 100.0 is written as 100, and the file ends with a
    // line end.
    EXPECT_EQ(contents(), QByteArray("[Default]\n"
                                     "SampleRate=10000\n"
                                     "GraphEnable=1\n"
                                     "RawDataEnable=0\n"
                                     "ChartXMax=100\n"
                                     "ChartYInc=0.5\n"
                                     "\n"
                                     "[SHIFT REG - Analog and DIO Setup]\n"
                                     "CH0 - AC/DC Coupling and AC Filter Frequency=2\n"
                                     "\n"
                                     "[Auto Start]\n"
                                     "ConfigSamples=-2000\n"));
}

TEST_F(IniFileTest, TheNewFileIsOnDiskBeforeItTakesTheOldOnesPlace) {
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
        QFile::remove(path());
        if (replacing) put("[Default]\nSampleRate=10000\n");
        TIniFile ini(path());
        ini.writeInteger("Default", "SampleRate", 20000);
        // The recorder starts after the writes and just before updateFile, so it sees only the
        // syncs made by the replacement.
        const SyncRecorder syncs(QFile::encodeName(path()).toStdString());
        ASSERT_TRUE(ini.updateFile());
        EXPECT_TRUE(syncs.syncedBeforeInPlace());
        EXPECT_EQ(contents(), QByteArray("[Default]\nSampleRate=20000\n"));
    }
}

TEST_F(IniFileTest, ValuesRoundTrip) {
    const LocaleScope locale(QLocale::c());
    // The values include extremes and 10.0 / 3. The exact EXPECT_EQ below passes only if the
    // written text rounds back to the identical double.
    const double floats[] = {0, 0.1, -1e-7, 12345.678, 1e15, 1e300, -2.5e-300, 10.0 / 3};
    {
        TIniFile ini(path());
        // The double blank, the '=' and the ';' inside the value must all survive, so nothing
        // after the first '=' may be split off or treated as a comment.
        ini.writeString("S", "Text", "a value with  inner blanks = and ; signs");
        ini.writeString("S", "Empty", "");
        ini.writeInteger("S", "Max", INT_MAX);
        ini.writeInteger("S", "Min", INT_MIN);
        ini.writeBool("S", "Yes", true);
        ini.writeBool("S", "No", false);
        for (size_t i = 0; i < std::size(floats); ++i)
            ini.writeFloat("F", QString::number(i), floats[i]);
        ASSERT_TRUE(ini.updateFile()) << ini.errorString().toStdString();
    }
    const TIniFile ini(path());
    EXPECT_EQ(ini.readString("S", "Text", "?"), "a value with  inner blanks = and ; signs");
    EXPECT_EQ(ini.readString("S", "Empty", "?"), "");
    EXPECT_TRUE(ini.valueExists("S", "Empty"));
    // An empty value exists but is not an integer, so the default comes back.
    EXPECT_EQ(ini.readInteger("S", "Empty", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "Max", 0), INT_MAX);
    EXPECT_EQ(ini.readInteger("S", "Min", 0), INT_MIN);
    EXPECT_TRUE(ini.readBool("S", "Yes", false));
    EXPECT_FALSE(ini.readBool("S", "No", true));
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(ini.readFloat("F", QString::number(i), 42), floats[i]) << "float " << floats[i];
}

TEST_F(IniFileTest, PendingChangesAreWrittenWhenTheObjectGoes) {
    {
        TIniFile ini(path());
        ini.writeInteger("Auto Start", "ConfigSamples", 2000);
        // The change is still pending here and reaches the file only through the destructor.
        EXPECT_TRUE(ini.isModified());
    }
    EXPECT_EQ(contents(), QByteArray("[Auto Start]\nConfigSamples=2000\n"));
}

TEST_F(IniFileTest, ARewriteChangesOnlyTheKeysWritten) {
    // The input mixes ';' and '#' comments, blank lines, blanks around '=', trailing blanks in a
    // value, a section with no blank line before it, and a last line without a line end.
    const std::vector<const char*> before = {
        "; settings of the bench program",
        "# edited by hand",
        "",
        "[Default]",
        "SampleRate = 10000",
        "; Hidden=1",
        "#Hidden2=1",
        "ScanSize=1000",
        "Unknown Key=keep me  ",
        "",
        "[Somebody Else]",
        "Foo=bar",
        "Baz=$10",
        "[Auto Start]",
        "IsAutoStart=0", // no line end after the last line
    };
    // Each new key goes after the last key line of its own section and before that section's blank
    // line. The new section is appended after a blank line. The spacing of "SampleRate = 20000" is
    // kept.
    const std::vector<const char*> after = {
        "; settings of the bench program",
        "# edited by hand",
        "",
        "[Default]",
        "SampleRate = 20000",
        "; Hidden=1",
        "#Hidden2=1",
        "ScanSize=1000",
        "Unknown Key=keep me  ",
        "GraphEnable=1",
        "",
        "[Somebody Else]",
        "Foo=bar",
        "Baz=$10",
        "[Auto Start]",
        "IsAutoStart=0",
        "ConfigSamples=2000",
        "",
        "[New Section]",
        "New Key=1",
        "",
    };
    const struct {
        const char* name;
        const char* eol;
        const char* bom;
        // The last line's own ending must survive a rewrite, even when it differs from the ending
        // the rest of the file uses.
        const char* lastEol; // after the last line, which keeps it
    } cases[] = {
        {"LF", "\n", "", ""},
        {"CRLF with BOM", "\r\n", "\xEF\xBB\xBF", ""},
        {"CR", "\r", "", "\r"},
        {"LF, the last line ended by CR", "\n", "", "\r"},
        {"CRLF, the last line ended by CR", "\r\n", "", "\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = c.bom + joinLines(before, c.eol) + c.lastEol;
        put(original);
        {
            TIniFile ini(path());
            EXPECT_EQ(ini.readInteger("Default", "SampleRate", 0), 10000);
            EXPECT_EQ(ini.readInteger("Auto Start", "IsAutoStart", -1), 0);
            // The trailing blanks are trimmed when read, but the file keeps them.
            EXPECT_EQ(ini.readString("Default", "Unknown Key", ""), "keep me");
            EXPECT_FALSE(ini.valueExists("Default", "; Hidden"));
            EXPECT_FALSE(ini.valueExists("Default", "#Hidden2"));
            // '$' marks hexadecimal, so $10 is 16.
            EXPECT_EQ(ini.readInteger("Somebody Else", "Baz", 0), 16);
            ASSERT_TRUE(ini.updateFile());
        }
        // A rewrite without changes must be byte-identical, including the BOM and a missing final
        // line end.
        EXPECT_EQ(contents(), original) << "a rewrite without changes";
        {
            TIniFile ini(path());
            ini.writeString("Default", "SampleRate", "20000");
            // Writing an unchanged value must leave its line untouched.
            ini.writeString("Default", "ScanSize", "1000"); // the same value
            ini.writeBool("Default", "GraphEnable", true);
            ini.writeInteger("Auto Start", "ConfigSamples", 2000);
            ini.writeInteger("New Section", "New Key", 1);
            ASSERT_TRUE(ini.updateFile());
        }
        QByteArray expected = c.bom + joinLines(after, c.eol);
        // When the last line had its own ending, that ending stays on the IsAutoStart line and
        // added lines use the file's ending. For example, with LF lines and a CR last line, the
        // file holds "IsAutoStart=0\rConfigSamples=2000\n".
        if (*c.lastEol)
            expected.replace(QByteArray("IsAutoStart=0") + c.eol,
                             QByteArray("IsAutoStart=0") + c.lastEol);
        EXPECT_EQ(contents(), expected);
    }
}

// Words in any case, and any integer the integer reader accepts (nonzero is true), are booleans.
// Anything else yields the default.
TEST_F(IniFileTest, BooleansAreReadInEveryForm) {
    const struct {
        const char* text;
        std::optional<bool> expected; // nullopt: not a boolean, the default comes back
    } cases[] = {
        {"1", true},   {"0", false},  {"true", true}, {"TRUE", true}, {"False", false},
        {"yes", true}, {"No", false}, {"on", true},   {"OFF", false}, {" 1 ", true},
        {"2", true},   {"-1", true},  {"$0", false},  {"0x10", true}, {"maybe", {}},
        {"", {}},      {"1.0", {}},   {"truely", {}}, {"y", {}},
    };
    // One section with keys K0, K1 and so on, one for each case in order.
    QByteArray file = "[B]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "K" + QByteArray::number(qulonglong(i)) + "=" + cases[i].text + "\n";
    put(file);
    const TIniFile ini(path());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString key = "K" + QString::number(i);
        // Both defaults are tried, so a default that happens to equal the expected value cannot
        // hide a misread.
        for (const bool def : {false, true})
            EXPECT_EQ(ini.readBool("B", key, def), cases[i].expected.value_or(def))
                << "\"" << cases[i].text << "\" with default " << def;
    }
}

// Blanks around the number are trimmed, but a blank inside it is not. Hexadecimal may use '$' or
// 0x, with the sign before the prefix. Hex takes any 32-bit pattern, so $FFFFFFFF is -1, while
// decimal must fit in int, so 2147483648 is rejected.
TEST_F(IniFileTest, IntegersAreReadInDecimalAndHex) {
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+3", 3},
        {" \t12 ", 12},
        {"007", 7},
        {"$1A", 0x1A},
        {"$1a", 0x1A},
        {"0x1a", 0x1A},
        {"0X1A", 0x1A},
        {"-$10", -16},
        {"$7FFFFFFF", INT_MAX},
        {"$FFFFFFFF", -1},
        {"$100000000", {}},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"99999999999999999999", {}},
        {"12abc", {}},
        {"1 2", {}},
        {"$", {}},
        {"0x", {}},
        {"-", {}},
        {"$G", {}},
        {"1\xB2", {}}, // a byte above 127 after a digit
        {"1.5", {}},
        {"", {}},
    };
    QByteArray file = "[I]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "K" + QByteArray::number(qulonglong(i)) + "=" + cases[i].text + "\n";
    put(file);
    const TIniFile ini(path());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.readInteger("I", "K" + QString::number(i), -99),
                  cases[i].expected.value_or(-99))
            << "\"" << cases[i].text << "\"";
}

// Floats are written with the locale's separator and read with either that separator or a point.
// Group separators are rejected, so in German "1.500" reads as 1.5 and "1.500,5" is rejected.
TEST_F(IniFileTest, FloatsUseTheLocaleSeparatorAndAcceptAPoint) {
    const struct {
        QLocale locale;
        const char* written; // how 1.5 is written
        const char* text;    // read back
        std::optional<double> expected;
    } cases[] = {
        {QLocale::c(), "1.5", "-0.25", -0.25},
        {QLocale::c(), "1.5", "1e-3", 1e-3},
        {QLocale::c(), "1.5", "1,5", {}},
        {QLocale::c(), "1.5", "1,500", {}},
        {QLocale::c(), "1.5", "abc", {}},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1.5", "1,500.5", {}},
        {QLocale(QLocale::German, QLocale::Germany), "1,5", "1,5", 1.5},
        {QLocale(QLocale::German, QLocale::Germany), "1,5", "1.5", 1.5},
        {QLocale(QLocale::German, QLocale::Germany), "1,5", "-2,5E-3", -2.5e-3},
        {QLocale(QLocale::German, QLocale::Germany), "1,5", "1.500", 1.5},
        {QLocale(QLocale::German, QLocale::Germany), "1,5", "1.500,5", {}},
        {QLocale(QLocale::French, QLocale::France), "1,5", "1,5", 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " \"" + c.text + "\"");
        const LocaleScope locale(c.locale);
        put(QByteArray("[F]\nK=") + c.text + "\n");
        TIniFile ini(path());
        // 42 doubles as the default and as the expected value for text that does not parse.
        EXPECT_EQ(ini.readFloat("F", "K", 42), c.expected.value_or(42));
        ini.writeFloat("F", "K", 1.5);
        ini.writeFloat("F", "Big", 1234567.25);
        ASSERT_TRUE(ini.updateFile());
        // written[1] is the separator in "1.5" or "1,5", so Big must come out as "1234567.25" or
        // "1234567,25", with no grouping or exponent.
        const QByteArray bigText = QByteArray("1234567") + c.written[1] + "25";
        EXPECT_EQ(contents(), QByteArray("[F]\nK=") + c.written + "\nBig=" + bigText + "\n");
    }
}

TEST_F(IniFileTest, LookupIgnoresCaseAndARewriteKeepsTheSpelling) {
    put("[Default]\nSampleRate=5\n\n[Auto Start]\nIsAutoStart=1\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.readInteger("DEFAULT", "samplerate", 0), 5);
    EXPECT_TRUE(ini.readBool("auto start", "ISAUTOSTART", false));
    EXPECT_TRUE(ini.sectionExists("default"));
    EXPECT_TRUE(ini.valueExists("default", "SAMPLERATE"));
    ini.writeInteger("default", "SAMPLERATE", 7);
    ini.writeBool("AUTO START", "isautostart", false);
    // Listings and rewrites use the spelling from the file, whatever case the caller used.
    EXPECT_EQ(ini.readSections(), QStringList({"Default", "Auto Start"}));
    EXPECT_EQ(ini.readSection("DEFAULT"), QStringList({"SampleRate"}));
    ASSERT_TRUE(ini.updateFile());
    EXPECT_EQ(contents(), QByteArray("[Default]\nSampleRate=7\n\n[Auto Start]\nIsAutoStart=0\n"));
}

TEST_F(IniFileTest, SectionsAndKeysAreListedErasedAndDeleted) {
    // "top" comes before any section header, and [a] repeats [A] in another case.
    put("top=not in any section\n"
        "[A]\n"
        "k=1\n"
        "k=2\n"
        "Other Key=x\n"
        "[Empty]\n"
        "; only a comment\n"
        "[b]\n"
        "z=1\n"
        "[a]\n"
        "k=3\n"
        "late=4\n");
    TIniFile ini(path());
    // [a] matches [A] without regard to case, so it is not listed a second time, while [b] keeps
    // its own spelling.
    EXPECT_EQ(ini.readSections(), QStringList({"A", "Empty", "b"}));
    // The first of duplicate sections and keys is the one that counts.
    EXPECT_EQ(ini.readSection("a"), QStringList({"k", "Other Key"}));
    EXPECT_EQ(ini.readInteger("A", "k", 0), 1);
    EXPECT_FALSE(ini.valueExists("A", "late"));
    // A key above the first header is not reachable through an empty section name.
    EXPECT_FALSE(ini.valueExists("", "top"));
    EXPECT_TRUE(ini.sectionExists("Empty"));
    EXPECT_TRUE(ini.readSection("Empty").isEmpty());
    EXPECT_TRUE(ini.readSection("None").isEmpty());

    // Both k lines of the first [A] go, while the later [a] keeps its own k.
    ini.deleteKey("A", "K");
    EXPECT_FALSE(ini.valueExists("A", "k")) << "a second copy of the key showed through";
    // Deleting a key or section that is absent changes nothing and does not throw.
    ini.deleteKey("A", "missing");
    ini.deleteKey("missing", "k");
    // Erasing a section removes its header together with the comment line inside it.
    ini.eraseSection("EMPTY");
    ini.eraseSection("missing");
    EXPECT_FALSE(ini.sectionExists("Empty"));
    ASSERT_TRUE(ini.updateFile());
    EXPECT_EQ(contents(), QByteArray("top=not in any section\n"
                                     "[A]\n"
                                     "Other Key=x\n"
                                     "[b]\n"
                                     "z=1\n"
                                     "[a]\n"
                                     "k=3\n"
                                     "late=4\n"));

    // Every section of the name goes here, both [A] and [a].
    ini.eraseSection("a");
    EXPECT_EQ(ini.readSections(), QStringList({"b"}));
    ASSERT_TRUE(ini.updateFile());
    EXPECT_EQ(contents(), QByteArray("top=not in any section\n[b]\nz=1\n"));
}

TEST_F(IniFileTest, Latin1BytesSurviveARoundTrip) {
    // The file holds single bytes above 127, each read as the Latin-1 character of the same code
    // and written back as that one byte.
    put("[Calibration]\nUserName=Ren\xE9\nUserLocation=x\xA0\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.readString("Calibration", "UserName", ""), QString::fromUtf8("Ren\u00E9"));
    // 0xA0 is a no-break space: part of the value, not a blank to trim.
    EXPECT_EQ(ini.readString("Calibration", "UserLocation", ""), QString::fromUtf8("x\u00A0"));
    ini.writeString("Calibration", "CalBoxSerial", QString::fromUtf8("Zo\u00EB\u00FF"));
    // The section and key names outside ASCII are also written as Latin-1 bytes.
    ini.writeString(QString::fromUtf8("Cl\u00E9s"), QString::fromUtf8("\u00C5"), "1");
    ASSERT_TRUE(ini.updateFile());
    EXPECT_EQ(contents(), QByteArray("[Calibration]\nUserName=Ren\xE9\nUserLocation=x\xA0\n"
                                     "CalBoxSerial=Zo\xEB\xFF\n\n[Cl\xE9s]\n\xC5=1\n"));
    const TIniFile again(path());
    EXPECT_EQ(again.readString("Calibration", "CalBoxSerial", ""),
              QString::fromUtf8("Zo\u00EB\u00FF"));
    EXPECT_EQ(again.readInteger(QString::fromUtf8("CL\u00C9S"), QString::fromUtf8("\u00E5"), 0), 1);
}

TEST_F(IniFileTest, AValueStaysOnItsLine) {
    {
        TIniFile ini(path());
        // Each line-break character is written as one blank, so "\r\n" becomes two blanks and the
        // value cannot start a key or a section.
        ini.writeString("S", "K", "first\nInjected=1\r\n[Other]");
        ASSERT_TRUE(ini.updateFile());
    }
    const TIniFile ini(path());
    EXPECT_EQ(ini.readString("S", "K", ""), "first Injected=1  [Other]");
    EXPECT_FALSE(ini.valueExists("S", "Injected"));
    EXPECT_EQ(ini.readSections(), QStringList({"S"}));
}

TEST_F(IniFileTest, WindowsStyleNameIsTheFileInTheCurrentFolder) {
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        // A relative path with '.' and a backslash must name the file in the current folder.
        TIniFile ini(".\\QLdaqTest.ini");
        ini.writeString("Default", "ScanSize", "1000");
        EXPECT_TRUE(ini.updateFile());
    }
    // The current folder is restored before any check, so the result does not affect later tests.
    QDir::setCurrent(saved);
    EXPECT_EQ(contents(), QByteArray("[Default]\nScanSize=1000\n"));
}

// Ways for the replacement to fail. Each leaves something at the ini path that must
// still be there, unchanged, afterwards.
struct FailureCase {
    const char* name;
    // Set for cases that rely only on mode bits; these are skipped when the tests run with
    // effective uid 0.
    bool rootIgnoresIt; // mode bits do not stop root
    // Both functions get the folder and the ini path. arm sets up the failure, and disarm undoes
    // it so the temporary folder can be removed.
    std::function<void(const QString& folder, const QString& file)> arm;
    std::function<void(const QString& folder, const QString& file)> disarm;
};

// Makes gtest print a parameter by its name.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// The saved limit and handler are shared between the lambdas of the size-limit case, which capture
// nothing.
rlimit savedFileSizeLimit;
void (*savedFileSizeSignal)(int) = SIG_DFL;

const FailureCase writeFailures[] = {
    {"FileSizeLimitReached", false,
     [](const QString&, const QString&) {
         // The limit holds for root too; ignoring the signal turns it into EFBIG.
         savedFileSizeSignal = std::signal(SIGXFSZ, SIG_IGN);
         getrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
         rlimit small = savedFileSizeLimit;
         // Only the soft limit drops, to 1024 bytes, below the roughly 4000 bytes of padding the
         // write test adds. An unprivileged process can raise its soft limit back up to the hard
         // limit.
         small.rlim_cur = 1024;
         setrlimit(RLIMIT_FSIZE, &small);
     },
     [](const QString&, const QString&) {
         setrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
         std::signal(SIGXFSZ, savedFileSizeSignal);
     }},
    {"FolderReadOnly", true,
     [](const QString& folder, const QString&) { chmod(QFile::encodeName(folder), 0555); },
     [](const QString& folder, const QString&) { chmod(QFile::encodeName(folder), 0755); }},
    {"TargetIsNowAFolder", false,
     [](const QString&, const QString& file) {
         // A folder of the same name takes the file's place, so the snapshot records the folder's
         // inode and mode.
         QFile::remove(file);
         QDir().mkdir(file);
     },
     [](const QString&, const QString& file) { QDir().rmdir(file); }},
};

const FailureCase readFailures[] = {
    {"NoReadPermission", true,
     [](const QString&, const QString& file) {
         QFile f(file);
         f.open(QIODevice::WriteOnly);
         f.write("[Default]\nSampleRate=1\n");
         f.close();
         // The file exists but cannot be opened for reading.
         chmod(QFile::encodeName(file), 0);
     },
     [](const QString&, const QString& file) { chmod(QFile::encodeName(file), 0644); }},
    {"SocketInItsPlace", false,
     [](const QString&, const QString& file) {
         // Binding leaves a socket entry at the path after the descriptor closes, so something
         // that is not a regular file sits there.
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // addr is zero-filled and at most size - 1 bytes are copied, so sun_path stays
         // terminated.
         std::strncpy(addr.sun_path, QFile::encodeName(file).constData(), sizeof addr.sun_path - 1);
         bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
         close(fd);
     },
     [](const QString&, const QString&) {}},
};

// State at the path that a failed update must not change. A different inode shows replacement by
// rename, mode shows a change of type or permission, and entries show a temporary file left
// behind.
struct Snapshot {
    ino_t inode = 0;
    mode_t mode = 0;
    QByteArray bytes;
    QStringList entries;
    // Compares all four fields, so an unreadable or absent file still compares by its inode, mode
    // and listing.
    bool operator==(const Snapshot&) const = default;
};

class IniFileFailureTest : public IniFileTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    void SetUp() override {
        IniFileTest::SetUp();
        if (GetParam().rootIgnoresIt && geteuid() == 0)
            GTEST_SKIP() << "running as root, which file modes do not stop";
    }

    Snapshot snapshot() const {
        Snapshot s;
        struct stat st {};
        // If stat fails, inode stays 0, which expectFailedUpdate reports as nothing to protect.
        if (stat(QFile::encodeName(path()), &st) == 0) {
            s.inode = st.st_ino;
            s.mode = st.st_mode;
        }
        // Bytes are read only for a regular file, so a folder, a socket or an absent path leaves
        // bytes empty.
        if (S_ISREG(s.mode)) s.bytes = contents();
        s.entries = entries();
        return s;
    }

    // Expects updateFile() to report failure and to leave everything at the path as it
    // was, then removes the armed failure.
    void expectFailedUpdate(TIniFile& ini) {
        const Snapshot before = snapshot();
        const bool written = ini.updateFile();
        const QString error = ini.errorString();
        const Snapshot after = snapshot();
        // Disarming comes after the second snapshot but before the checks. The limit, the
        // permissions and the folder at the path are thus undone for the rest of the run and for
        // the removal of the temporary folder.
        GetParam().disarm(dir.path(), path());
        EXPECT_NE(before.inode, ino_t(0)) << "nothing at the path to protect";
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(after == before) << "the old file was replaced or a temporary file was left";
        // A failed update must keep the changes pending, so a later update can still write them.
        EXPECT_TRUE(ini.isModified()) << "unwritten changes must stay pending";
    }
};

class IniFileWriteFailureTest : public IniFileFailureTest {};
class IniFileReadFailureTest : public IniFileFailureTest {};

TEST_P(IniFileWriteFailureTest, LeavesTheOldFileAndReportsFailure) {
    put("[Default]\nSampleRate=10000\n");
    TIniFile ini(path());
    // 4000 characters push the new file past the 1024-byte limit of the size-limit case.
    ini.writeString("Default", "Padding", QString(4000, u'x'));
    // The failure is armed after the object has read the existing file, so only the replacement
    // step can fail.
    GetParam().arm(dir.path(), path());
    expectFailedUpdate(ini);
}

// A file that exists but cannot be read is not replaced by one holding only our keys.
TEST_P(IniFileReadFailureTest, DoesNotReplaceAFileItCouldNotRead) {
    // Arming comes first here, so the object's initial read already meets the failure.
    GetParam().arm(dir.path(), path());
    TIniFile ini(path());
    // A file that cannot be read yields defaults, just as a missing one does.
    EXPECT_EQ(ini.readInteger("Default", "SampleRate", 10000), 10000);
    ini.writeString("Default", "SampleRate", "20000");
    expectFailedUpdate(ini);
}

std::string caseName(const ::testing::TestParamInfo<FailureCase>& info) {
    // Test names carry the case name, such as FolderReadOnly.
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, IniFileWriteFailureTest, ::testing::ValuesIn(writeFailures),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Cases, IniFileReadFailureTest, ::testing::ValuesIn(readFailures),
                         caseName);

} // namespace
