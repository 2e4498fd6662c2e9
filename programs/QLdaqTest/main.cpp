/*
 * Starts the data-acquisition test program: a Qt application with its name set, showing the main
 * window for the Daq program.
 */
#include "main/fMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TARVI-1616 Test(x64)"));
    TfrmMain window(Program::Daq);
    window.show();
    return QApplication::exec();
}
