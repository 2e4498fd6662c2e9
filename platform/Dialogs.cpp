/*
 * Provides the Qt-backed IDialogs that dialogs() returns until setDialogs installs another. Each
 * method forwards to the matching QMessageBox or QFileDialog static, or to QDialog::exec, with
 * boxes titled by the application name. runGuarded reports a handler's std::exception through
 * whichever dialogs are installed.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include <exception>

namespace {

class QtDialogs final : public IDialogs {
public:
    void showMessage(QWidget* parent, const QString& text) override {
        QMessageBox::information(parent, QApplication::applicationName(), text);
    }
    void showError(QWidget* parent, const QString& text) override {
        QMessageBox::warning(parent, QApplication::applicationName(), text);
    }
    bool askYesNo(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, QApplication::applicationName(), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, caption, folder, filter);
    }
    int execModal(QDialog& dialog) override { return dialog.exec(); }
};

QtDialogs gQtDialogs;
IDialogs* gDialogs = &gQtDialogs;

} // namespace

IDialogs& dialogs() {
    return *gDialogs;
}

void setDialogs(IDialogs* replacement) {
    // Null falls back to the built-in instance, so dialogs() always has an object to dereference.
    gDialogs = replacement ? replacement : &gQtDialogs;
}

void runGuarded(QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        // Only std::exception is caught; what() is decoded as local 8-bit text.
        dialogs().showError(parent, QString::fromLocal8Bit(e.what()));
    }
}
