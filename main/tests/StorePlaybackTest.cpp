// Recording a run through the board library and playing the file back in the main window.

#include "board/ErrorCodes.h"
#include "board/ParamIds.h"
#include "main/tests/AcquisitionRunSupport.h"

#include <QGroupBox>
#include <QListWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Blocks of 1000 scans; the blocks of the recording start at scan 0.
constexpr int kBlocks = 10;

class StorePlayback : public AcquisitionRun {
protected:
    explicit StorePlayback(const std::string& config = kManualBoard) : AcquisitionRun(config) {}

    TfrmMain& configureStore() {
        TfrmMain& w = configure();
        w.FStorePath = QDir(folder.path()).filePath("StoreTest.dat");
        return w;
    }

    // A run of which the library records `blocks` blocks from its start.
    void record(int blocks = kBlocks) {
        start();
        window->btStartStore->click();
        for (int left = blocks; left > 0; left -= 5)
            feed(uint32_t(std::min(left, 5)));
        window->btStopStore->click();
        stop();
    }

    void openFile() {
        window->btOpenFile->click();
        ASSERT_TRUE(window->FileOpen()) << recorder.messages.join(" | ").toStdString();
    }

    void setBlocks(int index, int blocks) {
        window->edBlockIndex->setText(QString::number(index));
        (daq() ? window->edReadBlockCount : window->edBlockCount)->setText(QString::number(blocks));
    }

    // The chart shows blocks first .. first + blocks - 1 of the recording on both channels.
    void expectBlocks(int first, int blocks) {
        for (int ch = 0; ch < 2; ++ch) {
            const std::vector<double>& ys = window->Chart1->seriesValues(ch);
            ASSERT_EQ(ys.size(), size_t(blocks * kScanSize)) << "channel " << ch;
            for (size_t j = 0; j < ys.size(); ++j)
                ASSERT_NEAR(ys[j], analogAt(GetParam(), uint32_t(ch), first * kScanSize + j),
                            analogTolerance(GetParam()))
                    << "channel " << ch << " point " << j;
        }
        EXPECT_EQ(window->Chart1->bottomAxis().maximum(), blocks * kScanSize);
    }

    void play() {
        window->btPlayFile->click();
        ASSERT_TRUE(waitUntil([this] { return !window->Playing(); }));
    }

    // The buttons of the "File Read" group that are enabled, by caption, and the store's.
    QString enabled() const {
        QStringList on;
        for (QPushButton* b : {window->btStartStore, window->btStopStore, window->btOpenFile,
                               window->btCloseFile, window->btPlayFile, window->btPauseFile,
                               window->btReadFile, window->btDownMoveFile, window->btUpMoveFile})
            if (b->isEnabledTo(window.get())) on << b->text();
        return on.join(',');
    }

    std::string storeFile() const {
        return QDir(folder.path()).filePath("StoreTest.dat").toStdString();
    }
    std::vector<char> storeBytes() const {
        std::ifstream in(storeFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void writeStore(const std::vector<char>& bytes) const {
        std::ofstream(storeFile(), std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
};

// The bytes of one block, from the store file's header.
uint64_t readBlockBytes(const std::vector<char>& file) {
    uint64_t bytes = 0;
    std::memcpy(&bytes, file.data() + 40, sizeof bytes);
    return bytes;
}

constexpr const char* kClosed = "Start Store,Open File";
constexpr const char* kOpen = "Close File,Play,Read,<-,->";

} // namespace

TEST_P(StorePlayback, ARecordedRunOpensWithItsCounts) {
    TfrmMain& w = configureStore();
    EXPECT_EQ(enabled(), kClosed);
    record();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
    openFile();
    const int width = daq() ? 2 : 4; // bytes per analog sample of this board
    const QStringList expected = {
        "Board Count [1], Scan Size [1000], Total Blocks [10]",
        QString("[0] Total Ch Count[5] - AI[2], CTR[2], DI[1] - Block Size[%1]")
            .arg(kScanSize * (2 * width + 3 * 4)),
        "Whole Channel Count [5]",
        "4th ch : Index[4], type[2], ChIndex[0], ChNo[0], SyncChIndex[0]",
    };
    EXPECT_EQ(w.Memo1->toPlainText().split('\n'), expected);
    EXPECT_EQ(w.lblTotalBlockCount->text(), "/ 10");
    ASSERT_EQ(w.lstSeriesList->count(), 2);
    EXPECT_EQ(w.lstSeriesList->item(1)->text(), "CH #1");
    EXPECT_EQ(w.lstSeriesList->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(enabled(), kOpen);

    w.btCloseFile->click();
    EXPECT_EQ(enabled(), kClosed);
    TQlStoreFileInfo info{};
    EXPECT_FALSE(QlSyncGetFileInfoFromFile(&info)) << "the library keeps no file open";
}

// Read, the steps at both ends and Play, at B = 1 and B = 2: every display is the blocks it
// names, Play ends with the last block it could show in the edit and no error.
TEST_P(StorePlayback, ReadStepAndPlayShowTheBlocksNamed) {
    TfrmMain& w = configureStore();
    record();
    openFile();

    setBlocks(3, 1);
    w.btReadFile->click();
    expectBlocks(3, 1);

    const struct {
        int index;
        QPushButton* button;
        int shown;
    } steps[] = {{9, w.btUpMoveFile, 9},
                 {0, w.btDownMoveFile, 0},
                 {4, w.btUpMoveFile, 5},
                 {4, w.btDownMoveFile, 3}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.button->text().toStdString() + " at " + std::to_string(s.index));
        setBlocks(s.index, 1);
        s.button->click();
        EXPECT_EQ(w.edBlockIndex->text(), QString::number(s.shown));
        expectBlocks(s.shown, 1);
    }

    for (const int blocks : {1, 2}) {
        SCOPED_TRACE(blocks);
        setBlocks(0, blocks);
        play();
        EXPECT_EQ(w.edBlockIndex->text(), QString::number(kBlocks - blocks));
        expectBlocks(kBlocks - blocks, blocks);
        EXPECT_EQ(enabled(), kOpen);
    }
    setBlocks(8, 2);
    w.btReadFile->click();
    expectBlocks(8, 2);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

TEST_P(StorePlayback, IndexAndBlockCountOutsideTheFileAreRefused) {
    TfrmMain& w = configureStore();
    record();
    openFile();
    const struct {
        int index, blocks;
        const char* message;
    } cases[] = {
        {10, 1, "Invalid Block Index"},
        {0, 0, "Invalid Block Count: read 1 to 10 blocks at a time"},
        {0, 11, "Invalid Block Count: read 1 to 10 blocks at a time"},
        {0, 2000000000, "Invalid Block Count: read 1 to 10 blocks at a time"},
    };
    for (const auto& c : cases)
        for (QPushButton* b : {w.btReadFile, w.btPlayFile, w.btUpMoveFile, w.btDownMoveFile}) {
            // The steps test the index only.
            if (c.index < kBlocks && (b == w.btUpMoveFile || b == w.btDownMoveFile)) continue;
            SCOPED_TRACE(b->text().toStdString() + " " + c.message);
            recorder.messages.clear();
            setBlocks(c.index, c.blocks);
            b->click();
            EXPECT_EQ(recorder.messages, QStringList{c.message});
            EXPECT_FALSE(w.Playing());
            EXPECT_EQ(w.edBlockIndex->text(), QString::number(c.index));
        }
    // A range that runs past the end goes to the library, which refuses it.
    recorder.messages.clear();
    setBlocks(9, 2);
    w.btReadFile->click();
    EXPECT_EQ(recorder.messages, QStringList{"Data Read Error"});
    recorder.messages.clear();
    play();
    EXPECT_EQ(recorder.messages, QStringList{"Data Read Error"});
    EXPECT_EQ(enabled(), kOpen);
}

// Close while the thread plays: the thread ends, the file closes, and the playback's own end
// arriving later changes nothing.
TEST_P(StorePlayback, CloseDuringPlayEndsIt) {
    TfrmMain& w = configureStore();
    record();
    openFile();
    for (int i = 0; i < 5; ++i) {
        setBlocks(0, 1);
        w.btPlayFile->click();
        EXPECT_EQ(enabled(), "Close File,Pause");
        w.btCloseFile->click();
        EXPECT_FALSE(w.FReadFileThread);
        QCoreApplication::processEvents(); // the playback's own end, queued before it ended
        EXPECT_EQ(enabled(), kClosed);
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        openFile();
    }
}

TEST_P(StorePlayback, FilesTheLibraryRefusesAreClosedAgain) {
    TfrmMain& w = configureStore();
    record();
    const std::vector<char> good = storeBytes();
    std::vector<char> otherProgram = good;
    otherProgram[12] ^= 3; // the library field of the header
    // A file cut short inside its first block has nothing to offer.
    const uint64_t blockBytes = readBlockBytes(good);
    const std::vector<char> noBlock(good.begin(),
                                    good.end() - std::ptrdiff_t(kBlocks * blockBytes - 1));
    for (const auto& bad : {otherProgram, noBlock}) {
        writeStore(bad);
        recorder.messages.clear();
        w.btOpenFile->click();
        EXPECT_EQ(recorder.messages, QStringList{"File Open Error"});
        EXPECT_EQ(enabled(), kClosed);
    }
    writeStore(good);
    openFile();
    EXPECT_EQ(w.lblTotalBlockCount->text(), "/ 10");
}

// A recording cut off by a crash keeps its "being recorded" mark and may end inside a block; a
// copy may be cut short. Open File offers the complete blocks and says how many; the torn
// block is never read and the file stays as it is.
TEST_P(StorePlayback, ACutOffFileOffersItsCompleteBlocks) {
    TfrmMain& w = configureStore();
    record();
    const std::vector<char> good = storeBytes();
    const uint64_t blockBytes = readBlockBytes(good);
    const struct {
        const char* what;
        bool marked; // the header's block count still says "recording"
        uint64_t cut;
        int complete;
    } cases[] = {
        {"crash inside the last block", true, blockBytes / 2, 9},
        {"crash between two blocks", true, 0, 10},
        {"copy cut short inside a block", false, blockBytes + 1, 8},
    };
    const auto question = [](int blocks) {
        return QString("The store file is incomplete: its recording was cut off.\n"
                       "Recover its %1 complete blocks? The incomplete block at its end is "
                       "not read.")
            .arg(blocks);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> bytes(good.begin(), good.end() - std::ptrdiff_t(c.cut));
        if (c.marked) std::fill_n(bytes.begin() + 32, 4, '\xFF');
        writeStore(bytes);
        recorder.messages.clear();
        recorder.yesNoAnswers = {true};
        openFile();
        EXPECT_EQ(recorder.messages, QStringList{question(c.complete)});
        EXPECT_EQ(w.lblTotalBlockCount->text(), QString("/ %1").arg(c.complete));
        setBlocks(c.complete - 1, 1);
        w.btReadFile->click();
        expectBlocks(c.complete - 1, 1);
        // The library reads nothing past the complete blocks.
        setBlocks(c.complete - 1, 2);
        w.btReadFile->click();
        EXPECT_EQ(recorder.messages, (QStringList{question(c.complete), "Data Read Error"}));
        w.btCloseFile->click();
        EXPECT_EQ(storeBytes(), bytes);
    }
    // Declined, nothing is open.
    recorder.messages.clear();
    w.btOpenFile->click();
    EXPECT_EQ(recorder.messages, (QStringList{question(8), "File Open Error"}));
    EXPECT_EQ(enabled(), kClosed);
}

// Each step of Open File that the library refuses stops it with its message and leaves no file
// open; a read the library refuses says so in Read and in Play.
TEST_P(StorePlayback, EveryRefusalHasItsMessage) {
    const struct {
        const char* entry;
        const char* message;
        bool opens;
    } cases[] = {
        {"QlSyncOpenDataFile", "File Open Error", false},
        {"QlSyncGetFileInfoFromFile", "Get File Info Error", false},
        {"QlSyncGetBoardInfoFromFile", "Get Board Info Error", false},
        {"QlSyncGetChannelInfoFromFile", "Get Channel Info Error", false},
        {"QlSyncReadDataFile", "Data Read Error", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        window.reset();
        recorder.messages.clear();
        sim.writeConfig(std::string(kManualBoard) + "[fault]\nentry = " + c.entry +
                        "\ncode = 2561\n");
        TfrmMain& w = configureStore();
        record(2);
        recorder.messages.clear();
        w.btOpenFile->click();
        if (!c.opens) {
            EXPECT_EQ(recorder.messages, QStringList{c.message});
            EXPECT_EQ(enabled(), kClosed);
            float ai[2000];
            int32_t ctr[2000];
            uint32_t di[1000];
            EXPECT_FALSE(QlSyncReadDataFile(0, 1, ai, ctr, di));
            uint32_t code = 0;
            QlGetParam(0, QlParam::LastError, &code);
            EXPECT_EQ(code, uint32_t(QlError::InvalidValue)) << "a file stayed open";
            continue;
        }
        for (QPushButton* b : {w.btReadFile, w.btPlayFile}) {
            recorder.messages.clear();
            b->click();
            ASSERT_TRUE(waitUntil([&] { return !w.Playing(); }));
            EXPECT_EQ(recorder.messages, QStringList{c.message});
            EXPECT_EQ(enabled(), kOpen);
        }
    }
}

// Recording and playback exclude each other and a run: the group is off while a run or a
// recording goes on; a refused start says why and changes nothing; the run's end ends the
// recording in the library too.
TEST_P(StorePlayback, StoreButtonsFollowTheRunAndTheLibrary) {
    TfrmMain& w = configureStore();
    w.btStartStore->click();
    EXPECT_EQ(recorder.messages, QStringList{"Start Store Error: Acq. not started"});
    EXPECT_EQ(enabled(), kClosed);
    EXPECT_TRUE(w.grFileReadGroup->isEnabled());

    start();
    EXPECT_FALSE(w.grFileReadGroup->isEnabled());
    w.btStartStore->click();
    EXPECT_TRUE(w.Recording());
    EXPECT_FALSE(w.btStartStore->isEnabled());
    EXPECT_TRUE(w.btStopStore->isEnabled());
    feed(3);
    stop();
    EXPECT_FALSE(w.Recording());
    EXPECT_TRUE(w.grFileReadGroup->isEnabled());
    EXPECT_EQ(enabled(), kClosed);
    EXPECT_FALSE(QlSyncStopDataStore(0)) << "the library still recorded";
    openFile();
    EXPECT_EQ(w.lblTotalBlockCount->text(), "/ 3");
    EXPECT_EQ(recorder.messages.size(), 1);
}

QL_BOTH_PROGRAMS(StorePlayback);

namespace {

class StoreSlowDisk : public StorePlayback {
protected:
    StoreSlowDisk()
        : StorePlayback(std::string(kManualBoard) + "[store]\nqueue_blocks = 2\nstall = 1\n") {}
};

} // namespace

TEST_P(StoreSlowDisk, ARecordingTheDiskCouldNotKeepUpWithSaysSo) {
    TfrmMain& w = configureStore();
    record(5);
    EXPECT_EQ(
        recorder.messages,
        QStringList{"Store Error: FIFO Full Error - the file holds the blocks stored before."});
    openFile();
    EXPECT_EQ(w.lblTotalBlockCount->text(), "/ 2");
}

QL_BOTH_PROGRAMS(StoreSlowDisk);
