/*
 * Checks the text a raw-data line is built into, BitsToText grouping, the capture file's header
 * and UTF-16 lines, frequency steps from counter differences, and how a later pass update merges
 * into an earlier one.
 */
#include "acquisition/RawData.h"
#include "acquisition/BitsToText.h"
#include "acquisition/ChannelTables.h"
#include "acquisition/PassUpdate.h"
#include "tests/WidgetHelpers.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

TEST(RawData, ColumnsFollowTheirFormats) {
    // The C locale fixes the decimal point as '.', so the expected strings do not depend on the
    // machine running the test.
    const LocaleScope locale(QLocale::c());
    TRawLine line;
    line.appendHex(uint16_t(-2), 4);
    line.appendHex(0xABCDEF01u, 8);
    line.appendScaled(1.234567);
    line.appendScaled(-0.5);
    line.appendScaled(0);
    line.appendScaled(-0.000001);
    // Hex columns end in a tab, while scaled columns have a fixed width with a sign slot (a space
    // when positive) and five decimals and no separator; -0.000001 rounds to "-0.00000" and keeps
    // its sign.
    EXPECT_EQ(line.toString(), "FFFE\tABCDEF01\t 1.23457-0.50000 0.00000-0.00000");

    const struct {
        int32_t value;
        bool binary, sub, subFollows;
        const char* text;
    } counters[] = {
        {255, true, false, false, "000000FF\t"},
        {255, true, false, true, "000000FF"},
        {-1, true, true, false, "[FFFFFFFF]\t"},
        {42, false, false, false, "         42\t"},
        {42, false, false, true, "         42"},
        {-7, false, true, false, "[         -7]\t"},
        {INT32_MIN, false, false, false, "-2147483648\t"},
    };
    // Binary counters print 8 hex digits and the others are right-aligned in 11 characters, which
    // INT32_MIN fills exactly; sub wraps the value in brackets and subFollows drops the trailing
    // tab.
    for (const auto& c : counters) {
        TRawLine s;
        s.appendCounter(c.value, c.binary, c.sub, c.subFollows);
        EXPECT_EQ(s.toString(), c.text) << c.value;
    }
    TRawLine di;
    di.appendDigital(0xA5, true);
    di.appendDigital(0xA5, false);
    // With false, the byte is shown as 32 bits in groups of four, each group followed by a space.
    EXPECT_EQ(di.toString(), "000000A5\t0000 0000 0000 0000 0000 0000 1010 0101 \t");
}

// The buffer is reused from line to line: a shorter line after a longer one carries nothing of
// it, and the texts handed on keep theirs.
TEST(RawData, LinesReuseTheirBufferWithoutLeftovers) {
    TRawLine line;
    for (int i = 0; i < 64; ++i)
        line.appendHex(0xFFFFFFFFu, 8);
    const QString longLine = line.toString();
    line.clear();
    line.appendHex(0x12, 4);
    EXPECT_EQ(line.toString(), "0012\t");
    // 64 columns of 9 characters give 576, so the earlier string is intact after clear().
    EXPECT_EQ(longLine.size(), 64 * 9);
    EXPECT_EQ(longLine.left(9), "FFFFFFFF\t");
    line.clear();
    EXPECT_EQ(line.toString(), QString());
}

TEST(RawData, ScaledValuesUseTheLocalesDecimalSeparator) {
    const LocaleScope locale(QLocale(QLocale::German));
    TRawLine line;
    line.appendScaled(2.5);
    // The second argument replaces the locale's decimal separator.
    line.appendScaled(-1234.000004, u"<>");
    EXPECT_EQ(line.toString(), " 2,50000-1234<>00000");
}

TEST(RawData, BitsToTextGroupsFromTheLeastSignificantBit) {
    EXPECT_EQ(BitsToText(0xA5, 8, 4), "1010 0101 ");
    // 32 bits plus one space after each of the 8 groups make 40 characters; a group size of 0 puts
    // a space after every bit, and a count of -1 takes all 32.
    EXPECT_EQ(BitsToText(0, 32, 4).size(), 40);
    EXPECT_EQ(BitsToText(5, 3, 0), "1 0 1 ");
    EXPECT_EQ(BitsToText(0x80000000u, -1, 8), "10000000 00000000 00000000 00000000 ");
}

TEST(RawData, CaptureFileHeaderAndUtf16Lines) {
    QTemporaryDir dir;
    const QString path = dir.filePath("adccap.dat");
    {
        TCaptureFile file(path, 3, 2, 10000, 1000);
        ASSERT_TRUE(file.isOpen());
        file.writeLine(u"A\t1");
        file.writeLine(QString::fromUtf8("\xC3\xA9"));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // A header of five int32 values (20 bytes), then UTF-16 text with CRLF: "A\t1" plus CRLF is 5
    // units (10 bytes), and the accented letter plus CRLF is 3 units (6 bytes).
    ASSERT_EQ(bytes.size(), 20 + 2 * 5 + 2 * 3);
    int32_t header[5];
    std::memcpy(header, bytes.constData(), sizeof header);
    // The constructor's four numbers come back with a 0 in the third slot.
    EXPECT_EQ((std::vector<int32_t>(header, header + 5)),
              (std::vector<int32_t>{3, 2, 0, 10000, 1000}));
    EXPECT_EQ(bytes.mid(20, 10), QByteArray("A\0\t\0"
                                            "1\0\r\0\n\0",
                                            10));
    EXPECT_EQ(bytes.mid(30), QByteArray("\xE9\0\r\0\n\0", 6));

    // The folder does not exist, so the file does not open and writeLine is ignored.
    TCaptureFile nowhere(dir.filePath("missing/adccap.dat"), 1, 0, 1, 1);
    EXPECT_FALSE(nowhere.isOpen());
    nowhere.writeLine(u"ignored"); // a run goes on without its file
}

TEST(FrequencySteps, CountDifferencesAndWrap) {
    TFreqMeasure m;
    m.TickPeriodMs = 0.0000125; // 80 MHz
    FreqStep(m, 0, 0);
    // 80000 ticks × 0.0000125 ms is 1 ms for 1 event, which gives 1000 Hz.
    FreqStep(m, 80000, 1); // 1 ms between events
    EXPECT_DOUBLE_EQ(m.FrequencyHz, 1000.0);
    // A zero difference in ticks or in events leaves FrequencyHz unchanged.
    FreqStep(m, 80000, 5); // ticks did not move: the last frequency stands
    EXPECT_DOUBLE_EQ(m.FrequencyHz, 1000.0);
    FreqStep(m, 120000, 5); // events did not move
    EXPECT_DOUBLE_EQ(m.FrequencyHz, 1000.0);

    TFreqMeasure wrap;
    wrap.TickPeriodMs = 1;
    wrap.CurTicks = 0x7FFFFFF0;
    wrap.CurEvents = 0;
    FreqStep(wrap, 0x10, 1);
    // The step moves the old CurTicks into PrevTicks before the difference is taken.
    EXPECT_EQ(wrap.PrevTicks, 0x7FFFFFF0);
    EXPECT_DOUBLE_EQ(wrap.FrequencyHz, 1000.0 / 0x1F) << "0x7FFFFFF0 -> 0x10 is 0x1F ticks";
}

TEST(PassHandOver, LaterPassesReplaceViewsAndKeepMemoLines) {
    TPassUpdate a;
    a.page = 0;
    a.series = {{1, 2}};
    a.cells[{TGrid::Counter, 1, 1}] = "1";
    a.cells[{TGrid::Counter, 2, 1}] = "2";
    a.memoLines = {"a1", "a2"};
    TPassUpdate b;
    b.page = 0;
    b.series = {{3}};
    b.cells[{TGrid::Counter, 1, 1}] = "10";
    b.memoLines = {"b1"};
    b.passTime = "0.001";
    // Merging replaces series and passTime with the later pass's, overwrites cells key by key
    // (counter cell 2 keeps "2"), and appends memo lines.
    a.merge(std::move(b));
    EXPECT_EQ(a.series, (std::vector<std::vector<double>>{{3}}));
    EXPECT_EQ((a.cells[{TGrid::Counter, 1, 1}]), "10");
    EXPECT_EQ((a.cells[{TGrid::Counter, 2, 1}]), "2");
    EXPECT_EQ(a.memoLines, (QStringList{"a1", "a2", "b1"}));
    EXPECT_EQ(a.passTime, "0.001");

    TPassUpdate cleared;
    cleared.clearMemo = true;
    cleared.memoLines = {"c1"};
    TPassUpdate noView;
    noView.memoLines = {"n1"};
    a.merge(std::move(cleared));
    a.merge(std::move(noView));
    EXPECT_TRUE(a.clearMemo);
    EXPECT_EQ(a.memoLines, (QStringList{"c1", "n1"})) << "lines before a clear are not shown";
    EXPECT_EQ(a.page, 0) << "a pass without chart points keeps the last ones";
}
