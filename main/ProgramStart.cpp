#include "main/ProgramStart.h"

#include "acquisition/BoardKinds.h"
#include "bringup/BringUpCommand.h"
#include "main/fMain.h"
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QListWidget>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// Boxes become lines on standard error; questions and file dialogs are declined.
class ConsoleDialogs final : public IDialogs {
public:
    void showMessage(QWidget*, const QString& text) override { print(text); }
    void showError(QWidget*, const QString& text) override { print(text); }
    bool askYesNo(QWidget*, const QString& text) override {
        print(text);
        return false;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    int execModal(QDialog&) override { return QDialog::Rejected; }

private:
    static void print(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

// Prints the listed boards; true when there was at least one.
bool PrintBoards(Program program, const TfrmMain& window) {
    const int count = window.lstCardList->count();
    for (int i = 0; i < count; ++i) {
        const TBoardInfo* info = window.BoardInfoAt(i);
        if (!info) continue;
        std::printf("%s: %s, serial %s, slot %d\n", qPrintable(window.lstCardList->item(i)->text()),
                    qPrintable(ModelName(program, info->ModelType)), qPrintable(info->SerialNo),
                    info->SlotNo);
    }
    std::fflush(stdout);
    return count > 0;
}

// The named button of the window in front: a modal dialog first, then any shown window.
QAbstractButton* FrontButton(const QString& name) {
    QWidgetList windows = QApplication::topLevelWidgets();
    if (QWidget* modal = QApplication::activeModalWidget()) windows.prepend(modal);
    for (QWidget* w : windows) {
        if (!w->isVisible()) continue;
        auto* button = w->findChild<QAbstractButton*>(name);
        if (button && button->isVisible() && button->isEnabled()) return button;
    }
    return nullptr;
}

// Presses the named buttons one after another, leaving the windows they open time to show.
void PressButtons(QStringList names) {
    if (names.isEmpty()) return;
    QTimer::singleShot(500, qApp, [names]() mutable {
        const QString name = names.takeFirst();
        QAbstractButton* button = FrontButton(name);
        // Scheduled first: a button that opens a modal dialog returns only when it closes.
        PressButtons(names);
        if (button)
            button->click();
        else
            std::fprintf(stderr, "no button %s to press\n", qPrintable(name));
    });
}

} // namespace

void SetProgramIdentity(Program program) {
    const QString name = isDsa(program) ? QStringLiteral("QLdsaTest") : QStringLiteral("QLdaqTest");
    QGuiApplication::setDesktopFileName(QStringLiteral(QL_APP_ID_PREFIX ".") + name);
    // One file per size, in a folder named for it.
    const QString file = name.toLower() + QStringLiteral(".png");
    QIcon icon;
    for (const QString& size : QDir(QStringLiteral(":/icons")).entryList(QDir::Dirs))
        icon.addFile(QStringLiteral(":/icons/%1/%2").arg(size, file));
    QApplication::setWindowIcon(icon);
}

int RunProgram(Program program, int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The bring-up test of an unattended station needs no display.
    if (IsBringUpCommand(arguments)) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return RunBringUpCommand(program, arguments, out, err);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(isDsa(program) ? QStringLiteral("TARVI-DSA Test")
                                                    : QStringLiteral("TARVI-1616 Test(x64)"));
    SetProgramIdentity(program);
    const bool listBoards = qEnvironmentVariableIsSet("QL_LIST_BOARDS");
    // Outlives the window, whose destructor may still report.
    ConsoleDialogs console;
    if (listBoards) setDialogs(&console);

    int status = 0;
    {
        TfrmMain window(program);
        window.show();
        if (listBoards) {
            QTimer::singleShot(0, &window, [&] {
                // Does nothing when the activation that showing the window queued ran first.
                runGuarded(&window, [&] { window.FormActivate(); });
                status = PrintBoards(program, window) ? 0 : 1;
                window.close();
            });
        }
        PressButtons(qEnvironmentVariable("QL_PRESS_BUTTONS").split(u' ', Qt::SkipEmptyParts));
        const int loop = QApplication::exec();
        if (!listBoards) status = loop;
    }
    setDialogs(nullptr);
    return status;
}
