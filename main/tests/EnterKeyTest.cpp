// Needs the main window: it opens every window whose fields are tried.
// Enter in a field of any window does the field's own action or nothing: it never presses a
// button nobody aimed at (starting a reception, a send, an update, a read over typed data, or
// closing a dialog).

#include "main/tests/MainWindowTestSupport.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <set>

namespace {

// What a user sees of a window and of the boxes it showed: any change is an action.
using Look = std::map<QString, QString>;

Look look(const QDialog& window, const DialogRecorder& recorder) {
    Look seen;
    seen[QStringLiteral("(shown)")] = window.isVisible() ? "yes" : "no";
    seen[QStringLiteral("(boxes)")] = recorder.messages.join('|');
    seen[QStringLiteral("(modal)")] = QString::number(recorder.modalCount);
    int n = 0;
    for (const QObject* o : window.findChildren<QObject*>()) {
        const QString key = QStringLiteral("%1#%2").arg(o->objectName()).arg(n++);
        if (const auto* b = qobject_cast<const QAbstractButton*>(o))
            seen[key] = QStringLiteral("%1/%2").arg(b->isEnabled()).arg(b->isChecked());
        else if (const auto* e = qobject_cast<const QLineEdit*>(o))
            seen[key] = e->text();
        else if (const auto* t = qobject_cast<const QPlainTextEdit*>(o))
            seen[key] = t->toPlainText();
        else if (const auto* l = qobject_cast<const QLabel*>(o))
            seen[key] = l->text();
        else if (const auto* p = qobject_cast<const QProgressBar*>(o))
            seen[key] = QString::number(p->value());
        else if (const auto* c = qobject_cast<const QComboBox*>(o))
            seen[key] = QStringLiteral("%1/%2").arg(c->count()).arg(c->currentText());
        else if (const auto* timer = qobject_cast<const QTimer*>(o))
            seen[key] = timer->isActive() ? "running" : "idle";
    }
    return seen;
}

QString differences(const Look& before, const Look& after) {
    QStringList changed;
    for (const auto& [key, value] : after) {
        const auto was = before.find(key);
        if (was == before.end() || was->second != value)
            changed << QStringLiteral("%1: '%2' -> '%3'")
                           .arg(key, was == before.end() ? QString() : was->second, value);
    }
    return changed.join(QStringLiteral("; "));
}

// The controls Enter goes to as text entry: line edits on their own, spin boxes, combo boxes.
QList<QWidget*> fields(QDialog& window) {
    QList<QWidget*> found;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const bool inner =
            qobject_cast<QLineEdit*>(w) && (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                                            qobject_cast<QComboBox*>(w->parentWidget()));
        const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                           qobject_cast<QComboBox*>(w);
        if (field && !inner && w->isVisible() && w->isEnabled()) found << w;
    }
    return found;
}

struct WindowCase {
    const char* opener;    // the main window's button that opens the window
    bool modal;            // the window runs as a modal dialog
    bool dsaOnly, daqOnly; // the program that has the window
    // Fields whose Enter has an action of its own, which may change what the window shows.
    std::set<QString> ownAction;
    // Texts typed first, so that a button pressed by mistake shows: a command to send, an
    // address to read over the typed data.
    std::map<QString, QString> typed = {};
};

const std::map<QString, QString> kRegisterTyped = {{"txtAddr", "0"}, {"txtData", "5A"}};

const WindowCase kWindows[] = {
    {"btnRs485Term", false, false, false, {"txtCommand"}, {{"txtCommand", "*IDN?"}}},
    {"btnCanTerm", false, false, false, {"cmbBaudRateCAN"}},
    {"btnDOTerm", false, false, false, {}},
    {"btnReadWriteReg", false, false, false, {"txtAddr"}, kRegisterTyped},
    {"btnRunScript", false, false, false, {}},
    {"btnReadWriteCTR", false, false, false, {"txtAddr"}, kRegisterTyped},
    {"btnReadWriteI2C", false, true, false, {"txtAddr"}, kRegisterTyped},
    {"btnReadWriteCAN", false, false, false, {"txtAddr"}, kRegisterTyped},
    {"btnClockSetup", false, false, false, {}},
    {"btnChannel", true, false, false, {}},
    {"btnEtcSetup", true, false, false, {}},
    {"btnBoardInfo", true, false, false, {}},
    {"btSetShift", true, true, false, {}},
    {"btnFwDownload", true, false, false, {}},
    {"btnCADownload", true, true, false, {}},
    {"btCallDacSetup", true, false, false, {}},
    {"btSetCntAdj0824", true, true, false, {}},
    {"btSetCntAdj0816_5M", true, false, true, {}},
    {"btSetAIDac0816_5M", true, false, true, {}},
};

class EnterKey : public MainWindowTest {
protected:
    // Presses Enter in every field of the window; a field without an action of its own must
    // leave everything as it was.
    void sweep(QDialog& window, const WindowCase& c) {
        QApplication::setActiveWindow(&window);
        for (const auto& [name, text] : c.typed)
            if (auto* edit = window.findChild<QLineEdit*>(name)) edit->setText(text);
        const QList<QTabWidget*> pages = window.findChildren<QTabWidget*>();
        if (pages.isEmpty()) return sweepShown(window, c);
        for (QTabWidget* tabs : pages)
            for (int page = 0; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                sweepShown(window, c);
            }
    }

    // The fields on show; those with an action of their own last, so theirs cannot hide
    // another's (a send under way leaves "Send" disabled).
    void sweepShown(QDialog& window, const WindowCase& c) {
        QList<QWidget*> all = fields(window);
        std::stable_partition(all.begin(), all.end(), [&](const QWidget* w) {
            return !c.ownAction.count(w->objectName());
        });
        for (QWidget* field : all) {
            if (!field->isVisible() || !field->isEnabled()) continue;
            field->setFocus();
            const Look before = look(window, recorder);
            QTest::keyClick(field, Qt::Key_Return);
            if (c.ownAction.count(field->objectName())) continue;
            EXPECT_EQ(differences(before, look(window, recorder)), QString())
                << c.opener << ": Enter in " << field->objectName().toStdString();
        }
    }

    // Opens the window on the first board that offers it and sweeps it; false when no board
    // offers it.
    bool openAndSweep(TfrmMain& main, const WindowCase& c) {
        auto* opener = main.findChild<QPushButton*>(QString::fromLatin1(c.opener));
        if (!opener) return false;
        for (int board = 0; board < main.lstCardList->count(); ++board) {
            main.lstCardList->setCurrentRow(board);
            if (!opener->isEnabled()) continue;
            if (c.modal) {
                const int before = recorder.modalCount;
                recorder.modalActions.push_back([&](QDialog& d) {
                    sweep(d, c);
                    return int(QDialog::Rejected);
                });
                opener->click();
                recorder.modalActions.clear();
                if (recorder.modalCount > before) return true;
                continue;
            }
            const QList<QDialog*> open = main.findChildren<QDialog*>();
            opener->click();
            for (QDialog* d : main.findChildren<QDialog*>()) {
                if (open.contains(d) || !d->isVisible()) continue;
                sweep(*d, c);
                d->close();
                return true;
            }
            // A window that exists once is shown again.
            for (QDialog* d : open)
                if (d->isVisible()) {
                    sweep(*d, c);
                    d->close();
                    return true;
                }
        }
        return false;
    }
};

} // namespace

TEST_P(EnterKey, EnterInAFieldDoesOnlyTheFieldsOwnAction) {
    TfrmMain& main = open();
    main.FLogFolder = folder.path(); // a receive started by mistake logs here
    ASSERT_GT(main.lstCardList->count(), 0);
    for (const WindowCase& c : kWindows) {
        if ((c.dsaOnly && daq()) || (c.daqOnly && !daq())) continue;
        recorder.messages.clear();
        EXPECT_TRUE(openAndSweep(main, c)) << "no board of the default set opens " << c.opener;
    }
}

QL_BOTH_PROGRAMS(EnterKey);
