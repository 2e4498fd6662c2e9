#pragma once

// A main window on the substitute boards, with its own board set, state folder and
// current folder (where the settings file lives), and recorded message boxes.

#include "board/BoardLibrary.h"
#include "main/fMain.h"
#include "platform/Dialogs.h"
#include "platform/LogView.h"
#include "tests/DialogRecorder.h"
#include "tests/ProgramParam.h"
#include "tests/SimulatorFixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class MainWindowTest : public ::testing::TestWithParam<Program> {
protected:
    explicit MainWindowTest(const std::string& config = {}) : sim(config) {
        previousFolder = QDir::currentPath();
        QDir::setCurrent(folder.path());
    }
    ~MainWindowTest() override {
        window.reset();
        UnloadBoardLibrary();
        QDir::setCurrent(previousFolder);
    }

    Program program() const { return GetParam(); }
    bool daq() const { return program() == Program::Daq; }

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

    SimulatorEnvironment sim;
    QTemporaryDir folder;
    QString previousFolder;
    DialogRecorder recorder;
    std::unique_ptr<TfrmMain> window;
};
