/*
 * Table-driven tests of the string-to-number conversions. StrToFloat must accept only plain
 * numbers that use the current locale's decimal separator. Anything else must make it throw
 * ConvertError with a message that quotes the input. StrToInt, StrToIntDef and HexToInt must
 * accept decimal and hexadecimal forms within the int32 range, and must reject blanks, empty text
 * and digits outside ASCII.
 */
#include "platform/Convert.h"

#include "tests/WidgetHelpers.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

TEST(Convert, FloatsFollowTheUserLocale) {
    // Each case pairs a locale with a text; an empty value means StrToFloat must throw for that
    // text under that locale.
    const struct {
        QLocale::Language language;
        const char* text;
        std::optional<double> value; // none: not a number
    } cases[] = {
        {QLocale::C, "2.5", 2.5},
        {QLocale::C, "-1e3", -1000},
        {QLocale::C, "250", 250},
        {QLocale::C, "2,5", std::nullopt},
        {QLocale::C, "1,000", std::nullopt}, // no group separators
        {QLocale::C, " 5", std::nullopt},
        {QLocale::C, "5 ", std::nullopt},
        {QLocale::C, "", std::nullopt},
        {QLocale::C, "abc", std::nullopt},
        {QLocale::C, "inf", std::nullopt},
        {QLocale::C, "nan", std::nullopt},
        {QLocale::German, "2,5", 2.5},
        {QLocale::German, "2.5", std::nullopt},
    };
    for (const auto& c : cases) {
        // The locale is set again for each case, so a German case reads a comma as the decimal
        // separator and a point as invalid.
        const LocaleScope locale{QLocale(c.language)};
        const QString text = QString::fromLatin1(c.text);
        if (c.value) {
            EXPECT_EQ(StrToFloat(text), *c.value) << c.text;
            continue;
        }
        // StrToFloat is called outside EXPECT_THROW so the catch block can also compare the
        // message text, which embeds the input.
        try {
            StrToFloat(text);
            ADD_FAILURE() << c.text << " was taken for a number";
        } catch (const ConvertError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
    }
}

TEST(Convert, IntegersInDecimalAndHexadecimal) {
    const struct {
        QString text;
        std::optional<int32_t> value; // none: not an integer
    } cases[] = {
        {"42", 42},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$FFFFFFFF", -1},
        {"0x1f", 31},
        {" 5", std::nullopt}, // blanks are not part of a number
        {"", std::nullopt},
        {QStringLiteral("1") + QChar(0xB2), std::nullopt}, // superscript two
        {QStringLiteral("1") + QChar(0xB9), std::nullopt}, // superscript one
        {QString(QChar(0x0661)), std::nullopt},            // an Arabic-Indic digit
    };
    for (const auto& c : cases) {
        // -99 stands both as the default and as the expected result for every rejected text, so
        // one line checks both outcomes. For example, "2147483648" is one past INT32_MAX and falls
        // back to -1, while "$FFFFFFFF" yields the 32-bit pattern -1.
        EXPECT_EQ(StrToIntDef(c.text, -99), c.value.value_or(-99)) << c.text.toStdString();
        if (c.value) continue;
        try {
            // Only rejected texts get here, and StrToInt must throw wherever StrToIntDef fell back
            // to its default.
            StrToInt(c.text);
            ADD_FAILURE() << c.text.toStdString() << " was taken for a number";
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.what(), "'" + c.text.toStdString() + "' is not a valid integer value");
        }
    }
    EXPECT_EQ(HexToInt("1A"), 26);
    // A character outside ASCII is not a hex digit, even though its code fits in a byte.
    EXPECT_THROW(HexToInt(QString(QChar(0xE9))), ConvertError);
}
