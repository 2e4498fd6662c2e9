#pragma once

// A main window on the substitute boards; the settings file lives in the test's current folder.

#include "main/fMain.h"
#include "platform/Dialogs.h"
#include "platform/LogView.h"
#include "tests/WindowTestBase.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <memory>

class MainWindowTest : public WindowTestBase {
protected:
    explicit MainWindowTest(const std::string& config = {}) : WindowTestBase(config) {}
    // The window goes before the board library it uses.
    ~MainWindowTest() override { window.reset(); }

    TfrmMain& open() {
        window = std::make_unique<TfrmMain>(program());
        // As on screen: the first activation runs under the general error handler.
        runGuarded(window.get(), [this] { window->FormActivate(); });
        return *window;
    }

    QString settingsText() const {
        QFile f(QDir(folder.path()).filePath("QLdaqTest.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    void writeSettings(const QByteArray& text) const {
        QFile f(QDir(folder.path()).filePath("QLdaqTest.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    std::unique_ptr<TfrmMain> window;
};
