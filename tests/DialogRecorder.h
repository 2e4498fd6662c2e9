#pragma once

// Stands in for the message boxes and dialogs during a test: records every text shown,
// answers questions and file dialogs from scripted queues, and runs modal windows through
// a scripted action instead of a modal loop.

#include "platform/Dialogs.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>

class DialogRecorder final : public IDialogs {
public:
    DialogRecorder() { setDialogs(this); }
    ~DialogRecorder() override { setDialogs(nullptr); }

    QStringList messages;
    QStringList errors;
    std::deque<bool> yesNoAnswers; // empty: No
    // Runs while a question is open, as the time a user takes to answer.
    std::function<void()> whileAsking;
    std::deque<QString> fileNames; // empty: cancelled
    // Each modal window takes the next action; the action fills the dialog and returns
    // the result it closes with. With none queued the window is cancelled.
    std::deque<std::function<int(QDialog&)>> modalActions;
    int modalCount = 0;

    void showMessage(QWidget*, const QString& text) override { messages << text; }
    // Errors are recorded with the other texts, and once more on their own.
    void showError(QWidget*, const QString& text) override {
        messages << text;
        errors << text;
    }
    bool askYesNo(QWidget*, const QString& text) override {
        messages << text;
        if (whileAsking) whileAsking();
        return take(yesNoAnswers, false);
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return take(fileNames, QString());
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return take(fileNames, QString());
    }
    int execModal(QDialog& dialog) override {
        ++modalCount;
        // Showing runs the window's own activation, as a real modal loop would.
        dialog.show();
        const auto action = take(modalActions, std::function<int(QDialog&)>());
        const int result = action ? action(dialog) : QDialog::Rejected;
        dialog.hide();
        return result;
    }

private:
    template <class T> static T take(std::deque<T>& queue, T fallback) {
        if (queue.empty()) return fallback;
        T v = std::move(queue.front());
        queue.pop_front();
        return v;
    }
};
