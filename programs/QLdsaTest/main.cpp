#include "main/fMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TARVI-DSA Test"));
    TfrmMain window(Program::Dsa);
    window.show();
    return QApplication::exec();
}
