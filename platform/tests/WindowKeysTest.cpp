#include "platform/WindowKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// What one Enter did in a small window: a field with an action of its own, a plain field, a
// spin box, a check box, and buttons made before and after the keys were set.
TEST(WindowKeys, EnterDoesWhatTheFocusedControlStandsFor) {
    const struct {
        const char* focus;
        bool withDefault; // "Apply" is the window's default button
        int own, apply, later;
    } cases[] = {
        {"own", false, 1, 0, 0},  {"own", true, 1, 0, 0},   {"plain", false, 0, 0, 0},
        {"plain", true, 0, 0, 0}, {"spin", true, 0, 0, 0},  {"check", false, 0, 0, 0},
        {"check", true, 0, 1, 0}, {"later", true, 0, 0, 1}, {"apply", false, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + (c.withDefault ? " with a default" : ""));
        QDialog window;
        auto* layout = new QVBoxLayout(&window);
        auto* apply = new QPushButton(QStringLiteral("Apply"));
        apply->setObjectName(QStringLiteral("apply"));
        apply->setDefault(c.withDefault);
        auto* own = new QLineEdit;
        own->setObjectName(QStringLiteral("own"));
        auto* plain = new QLineEdit;
        plain->setObjectName(QStringLiteral("plain"));
        auto* spin = new QSpinBox;
        spin->setObjectName(QStringLiteral("spin"));
        auto* check = new QCheckBox(QStringLiteral("Check"));
        check->setObjectName(QStringLiteral("check"));
        for (QWidget* w : std::initializer_list<QWidget*>{apply, own, plain, spin, check})
            layout->addWidget(w);
        setWindowKeys(&window);
        // Made after the keys were set, first in the focus chain: Qt would make it the
        // default as the window is shown.
        auto* later = new QPushButton(QStringLiteral("Later"));
        later->setObjectName(QStringLiteral("later"));
        layout->insertWidget(0, later);

        int owns = 0, applies = 0, laters = 0;
        QObject::connect(own, &QLineEdit::returnPressed, [&] { ++owns; });
        QObject::connect(apply, &QPushButton::clicked, [&] { ++applies; });
        QObject::connect(later, &QPushButton::clicked, [&] { ++laters; });
        window.show();
        QApplication::setActiveWindow(&window);
        auto* focus = window.findChild<QWidget*>(QString::fromLatin1(c.focus));
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(owns, c.own);
        EXPECT_EQ(applies, c.apply);
        EXPECT_EQ(laters, c.later);
        EXPECT_TRUE(window.isVisible());
    }
}

} // namespace
