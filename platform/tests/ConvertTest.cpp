#include "platform/Convert.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

TEST(Convert, FloatsFollowTheUserLocale) {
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
    const QLocale previous;
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.language));
        const QString text = QString::fromLatin1(c.text);
        if (c.value) {
            EXPECT_EQ(StrToFloat(text), *c.value) << c.text;
            continue;
        }
        try {
            StrToFloat(text);
            ADD_FAILURE() << c.text << " was taken for a number";
        } catch (const ConvertError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
    }
    QLocale::setDefault(previous);
}
