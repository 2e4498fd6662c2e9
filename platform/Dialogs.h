#pragma once

// Message boxes, file dialogs and modal windows go through one replaceable interface, so
// tests script the answers and record the texts instead of blocking on a modal loop.

#include <QString>

#include <functional>

class QDialog;
class QWidget;

class IDialogs {
public:
    virtual ~IDialogs() = default;

    // An information box with an OK button.
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    // The same with the warning icon, for what went wrong.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& text) = 0;
    // Empty when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    // Shows a dialog modally; returns QDialog::Accepted or QDialog::Rejected.
    virtual int execModal(QDialog& dialog) = 0;
};

// The dialogs in force: Qt's own unless a test has installed others.
IDialogs& dialogs();

// Installs replacement dialogs; nullptr goes back to Qt's. The caller keeps ownership.
void setDialogs(IDialogs* replacement);

// The application's general error handler: runs an event handler and shows the message of
// any error it raises, so no exception crosses the event loop.
void runGuarded(QWidget* parent, const std::function<void()>& handler);
