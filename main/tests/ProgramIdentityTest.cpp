// Needs no window: it tests what main/ sets where a program starts.

#include "main/ProgramStart.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

// The desktop ties a window to its menu entry by the desktop file name, and shows the
// window's icon in docks and switchers; every window without its own shows the program's.
TEST(ProgramIdentity, NamesTheMenuEntryAndGivesEveryWindowTheProgramsIcon) {
    const struct {
        Program program;
        const char* desktopFile;
    } cases[] = {{Program::Daq, "org.example.qltest.QLdaqTest"},
                 {Program::Dsa, "org.example.qltest.QLdsaTest"}};
    QImage pictures[2];
    for (int i = 0; i < 2; ++i) {
        SetProgramIdentity(cases[i].program);
        EXPECT_EQ(QGuiApplication::desktopFileName(), cases[i].desktopFile);
        const QIcon icon = QApplication::windowIcon();
        const QList<QSize> sizes = icon.availableSizes();
        for (const int side : {48, 256})
            EXPECT_TRUE(sizes.contains(QSize(side, side))) << cases[i].desktopFile << " " << side;
        pictures[i] = icon.pixmap(48).toImage();
        EXPECT_EQ(QWidget().windowIcon().cacheKey(), icon.cacheKey()) << "a window of its own";
    }
    EXPECT_NE(pictures[0], pictures[1]) << "each program has its own icon";
    QApplication::setWindowIcon(QIcon());
    QGuiApplication::setDesktopFileName(QString());
}
