// The serial FPGA updater against the FPGA loader of simulator/SerialDevices.md: the device
// program on a pseudo-terminal through a real serial port, and the loader on a board's RS-485
// port. The dialog runs from its port's signals; the test waits for the run to end.

#include "download/tests/CaDownloaderSupport.h"
#include "tests/DialogRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

class CaDownloaderPty : public ::testing::Test {
protected:
    void TearDown() override {
        if (device.state() != QProcess::NotRunning) {
            device.terminate();
            device.waitForFinished(5000);
        }
    }

    // Starts the device program; its pseudo-terminal becomes the dialog's typed port.
    void startDevice(const QStringList& options = {}) {
        device.setProgram(QCoreApplication::applicationDirPath() + "/qlsim-serial-device");
        device.setArguments(options + QStringList{"--image", imageState()});
        device.start();
        ASSERT_TRUE(device.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return device.canReadLine(); }, 10000));
        const QString path = QString::fromLocal8Bit(device.readLine()).trimmed();
        ASSERT_TRUE(path.startsWith("/dev/"));
        dialog.FSupportRs485 = false;
        dialog.show();
        quickTiming(dialog);
        dialog.cmbPortNo->setEditText(path);
    }
    QString imageState() const { return QDir(folder.path()).filePath("device.state"); }

    QTemporaryDir folder;
    DialogRecorder recorder;
    QProcess device;
    TfrmCaDownloader2 dialog;
    Downloader downloads{folder.path()};
};

} // namespace

TEST_F(CaDownloaderPty, ImagesAreTransferredAndVerified) {
    startDevice();
    EXPECT_FALSE(dialog.rbtRs485->isEnabled());
    EXPECT_TRUE(dialog.rbtRs232->isChecked());
    // A short last block, and an image of whole blocks whose end the device finds by itself.
    for (int size : {5000, 4096}) {
        recorder.messages.clear();
        downloads.run(dialog, downloads.writeImage(image(size, size), "image.rpd"));
        EXPECT_EQ(recorder.messages, QStringList{"Verification Finished"}) << size;
        EXPECT_EQ(dialog.lblMsg->text(), "Status: Verification Successfully Complete.");
        EXPECT_EQ(dialog.lblStatus->text(), QString("%1 / %1 bytes").arg(size));
        EXPECT_TRUE(dialog.btnSend->isEnabled());
        EXPECT_FALSE(dialog.btnStop->isEnabled());
    }
    // The device holds the 4096-byte image: a different file of that size does not verify.
    recorder.messages.clear();
    downloads.run(dialog, downloads.writeImage(image(4096, 1), "other.rpd"), true);
    EXPECT_EQ(recorder.messages, QStringList{"Verification Failed"});
    EXPECT_EQ(dialog.lblMsg->text(), "Status: Verifying Failed.");
}

TEST_F(CaDownloaderPty, WhatTheDeviceAnswersDecidesTheRun) {
    const struct {
        QStringList options;
        QByteArray image;
        QStringList messages;
        QString status;
        QString bytes; // the run's own count, from zero
    } cases[] = {
        // Acknowledgements in pieces still count once all 32 dots are there.
        {{"--split-acks"},
         image(3000, 7),
         {"Verification Finished"},
         "Status: Verification Successfully Complete.",
         "3000 / 3000 bytes"},
        {{"--buffer-full", "2"},
         image(3000, 7),
         {"Tranferring Failed"},
         "Status: Transferring Failed. (Buffer Full Error)",
         "2048 / 3000 bytes"},
        {{},
         QByteArray(2048, '\xFF'),
         {"Invalid FpgaFile"},
         "Status: Transferring Successfully Complete.",
         "2048 / 2048 bytes"},
        {{"--silent"},
         image(1000, 3),
         {"Cannot change BaudRate"},
         "Status: Ready.",
         "0 / 1000 bytes"},
    };
    for (const auto& c : cases) {
        TearDown();
        startDevice(c.options);
        // Only the silent device's missing answer is waited for in short; a device that
        // answers keeps the program's wait, however slowly a loaded machine lets it answer.
        const bool silent = c.options.contains("--silent");
        dialog.FTiming.reply = silent ? 500 : TfrmCaDownloader2::Timing{}.reply;
        recorder.messages.clear();
        downloads.run(dialog, downloads.writeImage(c.image, "image.rpd"));
        EXPECT_EQ(recorder.messages, c.messages) << c.options.join(' ').toStdString();
        EXPECT_EQ(dialog.lblMsg->text(), c.status) << c.options.join(' ').toStdString();
        EXPECT_EQ(dialog.lblStatus->text(), c.bytes) << c.options.join(' ').toStdString();
    }
}

TEST_F(CaDownloaderPty, StopAsksAndNoGoesOnWhileYesCancels) {
    // The device takes an image once it has heard nothing for a second. The user thinks
    // longer than that about "No": the image goes on under the question and arrives whole.
    // Its wait for the first byte keeps its length: a loaded machine may take more than a
    // second between the rate change and the first block, and the device must not give up.
    startDevice({"--silence-ms", "1000"});
    const QString file = downloads.writeImage(image(4096, 5), "image.rpd");
    const auto stopWhileTransferring = [&](bool yes) {
        recorder.messages.clear();
        recorder.yesNoAnswers = {yes};
        dialog.txtFpgaFile->setText(file);
        dialog.chkOnlyVerify->setChecked(false);
        dialog.btnSend->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return dialog.lblMsg->text() == "Status: Transferring..."; }, kRunLimitMs));
        dialog.btnStop->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Busy(); }, kRunLimitMs));
    };

    recorder.whileAsking = [] { QTest::qWait(1500); };
    stopWhileTransferring(false);
    EXPECT_EQ(recorder.messages, (QStringList{"Stop sending?", "Verification Finished"}));
    EXPECT_EQ(dialog.lblStatus->text(), "4096 / 4096 bytes");
    recorder.whileAsking = nullptr;

    device.readAll(); // what the device reported so far
    stopWhileTransferring(true);
    EXPECT_EQ(recorder.messages, (QStringList{"Stop sending?", "Tranferring Failed"}));
    EXPECT_EQ(dialog.lblMsg->text(), "Status: Transferring Canceled.");
    EXPECT_TRUE(dialog.btnSend->isEnabled());
    EXPECT_FALSE(dialog.btnStop->isEnabled());

    // Once the device has given up on the cancelled image, the dialog works as before.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (device.canReadLine())
                if (device.readLine().trimmed() == "idle") return true;
            return false;
        },
        kRunLimitMs));
    recorder.messages.clear();
    downloads.run(dialog, file);
    EXPECT_EQ(recorder.messages, QStringList{"Verification Finished"});
}

// A device that never answers: Stop asks at once and Yes ends the run at once, in the
// transfer and in the read-back alike, without waiting for an answer that never comes.
TEST_F(CaDownloaderPty, StopAgainstASilentDeviceActsAtOnce) {
    const struct {
        bool onlyVerify;
        QString question, status, message;
    } cases[] = {
        {false, "Stop sending?", "Status: Transferring Canceled.", "Tranferring Failed"},
        {true, "Stop verifying?", "Status: Verification Canceled.", "Verification Failed"},
    };
    startDevice({"--silent"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        recorder.messages.clear();
        recorder.yesNoAnswers = {true};
        dialog.txtFpgaFile->setText(downloads.writeImage(image(1000, 4), "image.rpd"));
        dialog.chkOnlyVerify->setChecked(c.onlyVerify);
        dialog.btnSend->click();
        ASSERT_TRUE(dialog.Busy());
        dialog.btnStop->click();
        EXPECT_FALSE(dialog.Busy());
        EXPECT_EQ(recorder.messages, (QStringList{c.question, c.message}));
        EXPECT_EQ(dialog.lblMsg->text(), c.status);
        EXPECT_TRUE(dialog.btnSend->isEnabled());
    }
}

TEST_F(CaDownloaderPty, ClosingDuringATransferAsksFirst) {
    startDevice({"--silence-ms", "1000"});
    dialog.txtFpgaFile->setText(downloads.writeImage(image(4096, 2), "image.rpd"));
    dialog.btnSend->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.lblMsg->text() == "Status: Transferring..."; },
                                kRunLimitMs));
    recorder.yesNoAnswers = {false};
    dialog.btnClose->click();
    EXPECT_TRUE(dialog.Busy());
    EXPECT_TRUE(dialog.isVisible());
    recorder.yesNoAnswers = {true};
    dialog.btnClose->click();
    EXPECT_FALSE(dialog.Busy());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.btnSend->isEnabled());
    EXPECT_EQ(recorder.messages, QStringList(2, "An update is running. Stop it and close?"));
}

namespace {

// The far end of a pseudo-terminal played by the test itself, for devices the device program
// does not model: it hears and answers exactly what the test says.
class ScriptedDevice {
public:
    ScriptedDevice() {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) return;
        path = QString::fromLocal8Bit(::ptsname(FMaster));
        // Held open so the line never hangs up while the dialog reopens it.
        FSlave = ::open(::ptsname(FMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        if (FSlave >= 0 && ::tcgetattr(FSlave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(FSlave, TCSANOW, &t);
        }
        ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    }
    ~ScriptedDevice() {
        if (FSlave >= 0) ::close(FSlave);
        if (FMaster >= 0) ::close(FMaster);
    }
    ScriptedDevice(const ScriptedDevice&) = delete;
    ScriptedDevice& operator=(const ScriptedDevice&) = delete;

    // What the dialog sent, once `count` bytes have come.
    QByteArray hear(qsizetype count) {
        QByteArray heard;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                char buffer[4096];
                const auto n = ::read(FMaster, buffer,
                                      size_t(std::min<qsizetype>(4096, count - heard.size())));
                if (n > 0) heard.append(buffer, n);
                return heard.size() >= count;
            },
            kRunLimitMs));
        return heard;
    }
    void say(const QByteArray& bytes) {
        EXPECT_EQ(::write(FMaster, bytes.data(), size_t(bytes.size())), bytes.size());
    }

    QString path;

private:
    int FMaster = -1, FSlave = -1;
};

} // namespace

// A device that ends the image early and still answers "done" (its silence ran out, it lost
// part of a block): the dialog counts what went out and was acknowledged, and fails.
TEST(CaDownloaderScripted, DoneForAnIncompleteImageFails) {
    const struct {
        const char* what;
        int acknowledged; // blocks of the four
        bool doneWithAck; // "done" in the same piece as the last acknowledgement
    } cases[] = {
        {"done with the second block's acknowledgement", 2, true},
        {"done instead of the last block's acknowledgement", 3, false},
    };
    QTemporaryDir folder;
    Downloader downloads(folder.path());
    const QByteArray bytes = image(4096, 6);
    const QString file = downloads.writeImage(bytes, "image.rpd");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRecorder recorder;
        ScriptedDevice device;
        TfrmCaDownloader2 dialog;
        dialog.show();
        dialog.cmbPortNo->setEditText(device.path);
        dialog.txtFpgaFile->setText(file);
        dialog.btnSend->click();
        ASSERT_TRUE(dialog.Busy());
        EXPECT_EQ(device.hear(10), "##SMFPGA4\r");
        device.say("115200bps\r");
        for (int block = 0; block < c.acknowledged; ++block) {
            EXPECT_EQ(device.hear(1024), bytes.mid(block * 1024, 1024));
            const bool last = block == c.acknowledged - 1;
            device.say(QByteArray(32, '.') + (last && c.doneWithAck ? "!FPGA_DONE\r" : ""));
        }
        if (!c.doneWithAck) {
            EXPECT_EQ(device.hear(1024), bytes.mid(c.acknowledged * 1024, 1024));
            device.say("!FPGA_DONE\r");
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Busy(); }, kRunLimitMs));
        EXPECT_EQ(recorder.messages, QStringList{"Tranferring Failed"});
        EXPECT_EQ(dialog.lblMsg->text(),
                  "Status: Transferring Failed. (The device stored an incomplete image)");
    }
}

TEST_F(CaDownloaderPty, InputIsCheckedBeforeThePortOpens) {
    dialog.show();
    dialog.txtFpgaFile->setText(QDir(folder.path()).filePath("missing.rpd"));
    dialog.btnSend->click();
    dialog.txtFpgaFile->setText(downloads.writeImage(image(10, 0), "image.rpd"));
    dialog.cmbPortNo->setEditText(QString());
    dialog.btnSend->click();
    dialog.cmbPortNo->setEditText(QDir(folder.path()).filePath("no-such-port"));
    dialog.btnSend->click();
    EXPECT_EQ(
        recorder.errors,
        (QStringList{QDir(folder.path()).filePath("missing.rpd") + " File not found",
                     "CommPort No. is not selected",
                     "Cannot open CommPort " + QDir(folder.path()).filePath("no-such-port")}));
    EXPECT_FALSE(dialog.Busy());
}
