#pragma once

// Images, shortened waits and runs of the serial FPGA updater, for its tests here and for the
// main window's journey to it.

#include "download/fCA_Downloader2.h"

#include <QByteArray>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

constexpr int kRunLimitMs = 60000;

inline QByteArray image(int size, int seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed * 13 + i / 251) & 0xFF);
    return bytes;
}

// Only the pause before the read-back is shortened. The other waits keep the program's
// values: they run out only when the device fails to answer, and a loaded machine (the
// sanitizer builds run the device program too) must not make a slow answer a missing one.
inline void quickTiming(TfrmCaDownloader2& dialog) {
    dialog.FTiming.settle = 10;
}

class Downloader {
public:
    explicit Downloader(const QString& folder) : FFolder(folder) {}

    QString writeImage(const QByteArray& bytes, const QString& name) const {
        QFile file(QDir(FFolder).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Starts a run and waits for it to end.
    static void run(TfrmCaDownloader2& dialog, const QString& file, bool onlyVerify = false) {
        dialog.txtFpgaFile->setText(file);
        dialog.chkOnlyVerify->setChecked(onlyVerify);
        dialog.btnSend->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Busy(); }, kRunLimitMs));
    }

private:
    QString FFolder;
};
