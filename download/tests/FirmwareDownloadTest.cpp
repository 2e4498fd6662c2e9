// "FW Download" / "Firm Down": the button's rule, and the download dialog writing images into
// the substitute boards' configuration flash (simulator/ConfigFlash.md).

#include "download/fFirmDown.h"
#include "download/tests/FirmwareBoards.h"
#include "tests/ToolWindowTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ramp(size_t n, uint8_t first) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(first + i);
    return v;
}

// Images as they come: padded with 0xFF at the start.
Bytes padded(size_t n) {
    Bytes v = ramp(n, 0x30);
    v[0] = 0xFF;
    return v;
}

class FirmwareDownload : public ToolWindowTest {
protected:
    explicit FirmwareDownload(const std::string& flashOfBoard1 = {})
        : ToolWindowTest(kBoards +
                         "[flash]\nboard = 1\nerase_us = 0\npage_us = 0\n"
                         "checksum_us = 0\n" +
                         flashOfBoard1) {}

    QString image(const Bytes& bytes, const QString& name = QStringLiteral("image.rpd")) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    // Opens the dialog for board 1 as the main window does and runs `act` in it.
    void withDialog(const std::function<void(TfrmFwDownloadDlg&)>& act) {
        TfrmFwDownloadDlg dialog(host);
        dialog.FCurrBoardNo = 1;
        recorder.modalActions.push_back([&](QDialog&) {
            act(dialog);
            return int(QDialog::Rejected);
        });
        recorder.execModal(dialog);
    }

    static void load(TfrmFwDownloadDlg& d, const QString& path, DialogRecorder& recorder) {
        recorder.fileNames.push_back(path);
        d.btOpen->click();
    }
    static void waitFor(const std::function<bool()>& done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Downloads what is loaded and waits for the end; returns the progress reported.
    static std::vector<int> download(TfrmFwDownloadDlg& d) {
        d.btDownload->click();
        EXPECT_EQ(d.btDownload->text(), "Stop &Download");
        EXPECT_EQ(d.ProgressBar->value(), 0);
        // The window applies what the thread reports only from its timer, so nothing is missed.
        std::vector<int> progress;
        QObject::connect(d.ProgressBar, &QProgressBar::valueChanged,
                         [&](int v) { progress.push_back(v); });
        waitFor([&] { return !d.FStartDownLoadFlag; });
        EXPECT_EQ(d.btDownload->text(), "&Download");
        EXPECT_TRUE(d.btDownload->isEnabled());
        QObject::disconnect(d.ProgressBar, nullptr, nullptr, nullptr);
        return progress;
    }
    static QStringList status(const TfrmFwDownloadDlg& d) {
        return d.memoStatus->toPlainText().split(u'\n');
    }

    // The flash of board 1 as the board keeps it across power cycles.
    Bytes storedFlash() const {
        const QString name = QStringLiteral("%1-01010082.state").arg(daq() ? "daq" : "dsa");
        QFile f(QDir(QString::fromStdString(sim.stateFolder().string())).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) return {};
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("flash ")) {
                const QByteArray bytes = QByteArray::fromHex(line.mid(6));
                return Bytes(bytes.begin(), bytes.end());
            }
        return {};
    }
    // What the board holds after downloading `image`: the stream its programmer sends.
    static Bytes held(const Bytes& image) {
        Bytes v(image.begin() + 1, image.end());
        v.push_back(0xFF);
        return v;
    }
    static uint32_t sum(const Bytes& v) { return std::accumulate(v.begin(), v.end(), uint32_t(0)); }
};

QString hex8(uint32_t v) {
    return QStringLiteral("%1").arg(v, 8, 16, QChar('0')).toUpper();
}

} // namespace

TEST_P(FirmwareDownload, OpenShowsTheSizeAndTheByteSum) {
    withDialog([&](TfrmFwDownloadDlg& d) {
        EXPECT_EQ(d.windowTitle(),
                  daq() ? "Tarvi DAQ Firmware Download" : "KX42_RB7 Firmware Download");
        d.btDownload->click();
        EXPECT_FALSE(d.FStartDownLoadFlag) << "nothing loaded";
        load(d, image({1, 2, 3}), recorder);
        EXPECT_EQ(d.lblFileFullName->text(), image({1, 2, 3}));
        EXPECT_TRUE(d.FIsReadAlready);
        EXPECT_EQ(status(d),
                  (QStringList{"File size = 3 bytes", "", "",
                               daq() ? "CheckSum : 00000006" : "CheckSum : 00000006 ", ""}));
        d.btClearStatus->click();
        EXPECT_EQ(d.memoStatus->toPlainText(), "");
    });
}

// Every page is programmed, the last partial one too; the board's sum matches only for
// images that begin with 0xFF, whose first byte is not sent.
TEST_P(FirmwareDownload, ImagesAreProgrammedAndTheChecksumsCompared) {
    struct Case {
        const char* what;
        Bytes image;
        std::vector<int> progress;
        bool sumsEqual;
    };
    const Case cases[] = {
        {"two pages", padded(512), {50, 100}, true},
        {"a partial last page", padded(300), {85, 100}, true},
        {"no 0xFF padding", ramp(256, 1), {100}, false},
    };
    withDialog([&](TfrmFwDownloadDlg& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            d.btClearStatus->click();
            load(d, image(c.image), recorder);
            d.btClearStatus->click();
            EXPECT_EQ(download(d), c.progress);
            EXPECT_EQ(d.stxtProgress->text(), "100 %");
            const uint32_t board = sum(held(c.image));
            EXPECT_EQ(d.FCheckSumValFromFpga, board);
            EXPECT_EQ(status(d),
                      (QStringList{"Start download ...", "",
                                   QStringLiteral("CheckSum : File[0x%1], FPGA[0x%2]")
                                       .arg(hex8(sum(c.image)), hex8(board)),
                                   "",
                                   c.sumsEqual ? "Finish to download successfully!"
                                               : "Finish to download, but Check Sum Error!"}));
            EXPECT_EQ(storedFlash(), held(c.image));
        }
    });
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();

    // The board sums the last image again after a reload.
    reloadBoards();
    const TFlashRegisters regs = FlashRegisters(program());
    const auto read = [&](uint32_t offset) {
        return daq() ? QlReadDword(1, 1, offset) : QlReadDwordEx(1, 1, offset);
    };
    daq() ? QlWriteDword(1, 1, regs.control, FlashControl::Checksum)
          : QlWriteDwordEx(1, 1, regs.control, FlashControl::Checksum);
    EXPECT_EQ(read(regs.control), 0u) << "not busy";
    EXPECT_EQ(read(regs.checksum), sum(held(cases[2].image)));
}

// A file that cannot be an image says why, loads nothing (a larger one than the flash is not
// even read) and leaves the board's flash as it was.
TEST_P(FirmwareDownload, AFileThatCannotBeAnImageSaysWhyAndLoadsNothing) {
    sim.writeConfig(kBoards + "[flash]\nboard = 1\nsize = 0x200\nerase_us = 0\npage_us = 0\n");
    reloadBoards();
    const struct {
        QString path;
        QString why;
    } cases[] = {
        {QDir(folder.path()).filePath("missing.rpd"), "the file does not exist"},
        {folder.path(), "the name is a folder"},
        {image({}, "empty.rpd"), "the file is empty"},
        {image(padded(513), "large.rpd"), "the image is larger than the flash [513 > 512 bytes]"},
    };
    withDialog([&](TfrmFwDownloadDlg& d) {
        load(d, image(padded(512)), recorder);
        download(d);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.why.toStdString());
            load(d, image(padded(512)), recorder);
            d.btClearStatus->click();
            load(d, c.path, recorder);
            EXPECT_EQ(status(d), QStringList{"Image not loaded : " + c.why});
            EXPECT_FALSE(d.FIsReadAlready);
            EXPECT_TRUE(d.FBuffer.isEmpty());
            d.btDownload->click();
            EXPECT_FALSE(d.FStartDownLoadFlag);
        }
    });
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    EXPECT_EQ(storedFlash(), held(padded(512))) << "not erased";
}

class FirmwareDownloadFaults : public FirmwareDownload {
protected:
    explicit FirmwareDownloadFaults(const std::string& fault) : FirmwareDownload(fault) {}
    // Timeouts after a few quick tries.
    static void quickWait(TfrmFwDownloadDlg& d) {
        d.FReadyWait = TReadyWait{3, std::chrono::milliseconds(1), std::chrono::milliseconds(0)};
    }
    const QString incomplete = QStringLiteral(
        "the board's flash is incomplete; download an image again before a power cycle");
};

class FirmwareEraseStuck : public FirmwareDownloadFaults {
protected:
    FirmwareEraseStuck() : FirmwareDownloadFaults("stuck_erase = 1\n") {}
};

TEST_P(FirmwareEraseStuck, TheEraseErrorIsShownAndTheButtonComesBack) {
    withDialog([&](TfrmFwDownloadDlg& d) {
        quickWait(d);
        load(d, image(padded(512)), recorder);
        d.btClearStatus->click();
        download(d);
        EXPECT_EQ(status(d), (QStringList{"FW download error : Erase Error!", incomplete}));
    });
    EXPECT_EQ(recorder.messages, (QStringList{"FW download error : Still Busy at the beginning!",
                                              "FW download error : Erase Error!"}));
}

class FirmwarePageStuck : public FirmwareDownloadFaults {
protected:
    FirmwarePageStuck() : FirmwareDownloadFaults("stuck_page = 1\n") {}
};

// A write that times out ends with a finish all the same.
TEST_P(FirmwarePageStuck, AWriteTimeoutEndsTheDownloadWithItsError) {
    withDialog([&](TfrmFwDownloadDlg& d) {
        quickWait(d);
        load(d, image(padded(1024)), recorder);
        d.btClearStatus->click();
        EXPECT_EQ(download(d), std::vector<int>{25});
        EXPECT_EQ(d.stxtProgress->text(), "25 %");
        EXPECT_EQ(status(d),
                  (QStringList{"Start download ...", "",
                               "FW download error : Still Busy during write! [511]", incomplete}));
    });
    EXPECT_EQ(recorder.messages, QStringList{"FW download error : Still Busy during write! [511]"});
}

// Stop, and closing during a download: the flash stays busy at the third page, so the
// download waits there at half of a 1024-byte image until it is stopped.
TEST_P(FirmwarePageStuck, StopAndCloseEndTheDownloadWithoutAComparison) {
    sim.writeConfig(kBoards + "[flash]\nboard = 1\nerase_us = 0\npage_us = 0\nstuck_page = 2\n");
    reloadBoards();
    withDialog([&](TfrmFwDownloadDlg& d) {
        load(d, image(padded(1024)), recorder);
        d.btClearStatus->click();
        d.btDownload->click();
        waitFor([&] { return d.ProgressBar->value() == 50; });
        d.btDownload->click();
        EXPECT_FALSE(d.FStartDownLoadFlag);
        EXPECT_EQ(d.ProgressBar->value(), 50);
        EXPECT_EQ(d.stxtProgress->text(), "50 %");
        EXPECT_EQ(status(d),
                  (QStringList{"Start download ...", "", "User stop downloading", incomplete}));

        // Closing asks; No keeps the download going, Yes stops it and closes. The flash stays
        // busy until the next power-on, so this download waits at the erase.
        d.btDownload->click();
        recorder.yesNoAnswers = {false};
        d.btClose->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.FStartDownLoadFlag);
        recorder.yesNoAnswers = {true};
        d.btClose->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_FALSE(d.FStartDownLoadFlag);
        EXPECT_EQ(d.FDownloadThread, nullptr);
    });
    EXPECT_EQ(recorder.messages.count("A download is running. Stop it and close?"), 2);
}

QL_BOTH_PROGRAMS(FirmwareDownload);
QL_BOTH_PROGRAMS(FirmwareEraseStuck);
QL_BOTH_PROGRAMS(FirmwarePageStuck);
