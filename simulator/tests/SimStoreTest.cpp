// The data store: what a recording holds, how it ends, and what the file entries accept.

#include "simulator/core/SimStore.h"
#include "simulator/tests/SimAcquisitionSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The three boards of kThreeBoards with analog inputs 0 and 1 of the master, 9 (the first of
// board 1) and 12 (board 2, packed in the dynamic-signal library); counter 0 with a
// sub-counter and counter 4 (board 1); digital inputs of boards 0 and 1.
constexpr uint32_t kAi = 4, kCtrColumns = 3, kDi = 2, kChannels = kAi + kCtrColumns + kDi;

std::vector<char> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

// What a copying read or a file read gives for `blocks` blocks.
struct Blocks {
    explicit Blocks(uint32_t blocks)
        : ai(kAi * kScans * blocks), ctr(kCtrColumns * kScans * blocks), di(kDi * kScans * blocks) {
    }
    std::vector<float> ai;
    std::vector<int32_t> ctr;
    std::vector<uint32_t> di;

    bool operator==(const Blocks& other) const {
        // Bit for bit: the file gives what the live read gave, not something close to it.
        return std::memcmp(ai.data(), other.ai.data(), ai.size() * sizeof(float)) == 0 &&
               ai.size() == other.ai.size() && ctr == other.ctr && di == other.di;
    }
};

class SimStore : public AcquisitionTest {
protected:
    explicit SimStore(const std::string& config = kThreeBoards) : AcquisitionTest(config) {}

    void SetUp() override {
        AcquisitionTest::SetUp();
        for (uint32_t ch : {0u, 1u, 9u})
            addAi(ch);
        addAi(12);
        addCounter({0, 2, 0, 1});
        addCounter({4, 0});
        addDi(0, true);
        addDi(1, false);
        storePath = (sim_.folder() / "StoreTest.dat").string();
    }
    void TearDown() override {
        QlSyncStopDataStore(0);
        QlSyncCloseDataFile();
        AcquisitionTest::TearDown();
    }

    Blocks readLive(uint32_t blocks) {
        Blocks b(blocks);
        EXPECT_TRUE(QlSyncReadEasyEx(0, int32_t(blocks), b.ai.data(), b.ctr.data(), b.di.data()))
            << lastError();
        return b;
    }
    Blocks readFile(int32_t first, uint32_t blocks) {
        Blocks b(blocks);
        EXPECT_TRUE(
            QlSyncReadDataFile(first, int32_t(blocks), b.ai.data(), b.ctr.data(), b.di.data()))
            << lastError();
        return b;
    }
    static bool advance(uint32_t blocks) { return advanceBlocks(0, blocks); }
    TQlStoreFileInfo fileInfo() {
        TQlStoreFileInfo info{};
        EXPECT_TRUE(QlSyncGetFileInfoFromFile(&info)) << lastError();
        return info;
    }

    std::string storePath;
};

TEST_P(SimStore, FileGivesWhatTheCopyingReadsGaveForTheSameBlocks) {
    configureAndStart();
    ASSERT_TRUE(advance(1));
    readLive(1); // before the recording: not in the file
    ASSERT_TRUE(QlSyncStartDataStore(0, storePath.c_str())) << lastError();
    std::vector<Blocks> live;
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(advance(2));
        live.push_back(readLive(2));
    }
    ASSERT_TRUE(QlSyncStopDataStore(0)) << lastError();
    ASSERT_TRUE(advance(1)); // after the recording: not in the file either

    ASSERT_TRUE(QlSyncOpenDataFile(storePath.c_str())) << lastError();
    const TQlStoreFileInfo info = fileInfo();
    EXPECT_EQ(info.nBoardCount, 3);
    EXPECT_EQ(info.nScanSize, int32_t(kScans));
    EXPECT_EQ(info.nTotalBlockCount, 6);
    EXPECT_FLOAT_EQ(info.fSampleRate, 1000.0f);
    EXPECT_GE(info.nStoreYear, 2024);
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_TRUE(readFile(2 * pass, 2) == live[size_t(pass)]) << "blocks " << 2 * pass;
    // A range that starts inside one pass's blocks reads the same values as their halves.
    const Blocks across = readFile(1, 2);
    Blocks expected(2);
    for (size_t e = 0; e < kAi; ++e) {
        std::copy_n(live[0].ai.begin() + long(e * 2 * kScans + kScans), kScans,
                    expected.ai.begin() + long(e * 2 * kScans));
        std::copy_n(live[1].ai.begin() + long(e * 2 * kScans), kScans,
                    expected.ai.begin() + long(e * 2 * kScans + kScans));
    }
    EXPECT_EQ(std::memcmp(across.ai.data(), expected.ai.data(), kAi * 2 * kScans * 4), 0);
}

TEST_P(SimStore, FileDescribesTheGroupsBoardsAndChannels) {
    configureAndStart();
    ASSERT_TRUE(QlSyncStartDataStore(0, storePath.c_str())) << lastError();
    ASSERT_TRUE(advance(1));
    ASSERT_TRUE(QlSyncStopDataStore(0));
    ASSERT_TRUE(QlSyncOpenDataFile(storePath.c_str())) << lastError();
    ASSERT_EQ(fileInfo().nBoardCount, 3);

    // Per board: analog, counter columns and digital inputs, and the bytes of its block part
    // (16-bit analog samples, or 32-bit on an unpacked dynamic-signal board).
    const int32_t aiWidth = daq() ? 2 : 4;
    const int32_t boards[3][4] = {{2, 2, 1, int32_t(kScans) * (2 * aiWidth + 3 * 4)},
                                  {1, 1, 1, int32_t(kScans) * (aiWidth + 2 * 4)},
                                  {1, 0, 0, int32_t(kScans) * 2}};
    const auto check = [&](const auto* records) {
        for (int b = 0; b < 3; ++b) {
            const auto& r = records[b];
            EXPECT_EQ(r.nChannelCountAI, boards[b][0]) << b;
            EXPECT_EQ(r.nChannelCountCTR, boards[b][1]) << b;
            EXPECT_EQ(r.nChannelCountDI, boards[b][2]) << b;
            EXPECT_EQ(r.nTotalChannelCount, boards[b][0] + boards[b][1] + boards[b][2]) << b;
            EXPECT_EQ(r.nBlockSize, boards[b][3]) << b;
        }
    };
    if (daq()) {
        daq::TQlStoreBoardInfo records[3]{};
        ASSERT_TRUE(QlSyncGetBoardInfoFromFileDaq(records));
        check(records);
    } else {
        dsa::TQlStoreBoardInfo records[3]{};
        ASSERT_TRUE(QlSyncGetBoardInfoFromFileDsa(records));
        check(records);
        EXPECT_EQ(records[2].nPackedMode, 1);
        EXPECT_EQ(records[0].nSupportSubCTR, 1);
    }

    // Analog channels first, then counter columns (a sub-counter repeats its counter), then
    // digital inputs; channel numbers are the group's.
    struct Expected {
        int32_t type, channelNo, syncIndex;
    };
    const Expected channels[kChannels] = {{0, 0, 0}, {0, 1, 1}, {0, 9, 2}, {0, 12, 3}, {1, 0, 0},
                                          {1, 0, 1}, {1, 4, 2}, {2, 0, 0}, {2, 1, 1}};
    const auto checkChannels = [&](const auto* records) {
        for (uint32_t i = 0; i < kChannels; ++i) {
            EXPECT_EQ(records[i].nIndex, int32_t(i));
            EXPECT_EQ(records[i].nChannelType, channels[i].type) << i;
            EXPECT_EQ(records[i].nChannelNo, channels[i].channelNo) << i;
            EXPECT_EQ(records[i].nSyncChannelIndex, channels[i].syncIndex) << i;
        }
    };
    if (daq()) {
        daq::TQlStoreChannelInfo records[kChannels]{};
        ASSERT_TRUE(QlSyncGetChannelInfoFromFileDaq(records));
        checkChannels(records);
        EXPECT_FLOAT_EQ(records[0].Factor, 10.0f / 32767);
    } else {
        dsa::TQlStoreChannelInfo records[kChannels]{};
        ASSERT_TRUE(QlSyncGetChannelInfoFromFileDsa(records));
        checkChannels(records);
        EXPECT_EQ(records[0].Factor, QlSyncGetChannelFactor(0, 0));
        EXPECT_EQ(records[0].Offset, QlSyncGetChannelOffset(0, 0));
        EXPECT_EQ(records[4].nCounterMode, 2);
    }
}

// The recording takes every block the group writes, read or not, and ends with the run: the
// stop entry then reports how it went, once.
TEST_P(SimStore, RecordingEndsWithTheRunWhateverEndsIt) {
    struct Case {
        const char* ending;
        bool (*end)();
    };
    const Case cases[] = {
        {"stop", [] { return QlSyncStop(0); }},
        {"group closed", [] { return QlSyncClose(0); }},
        {"configured again", [] { return QlSyncConfigure(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        if (!QlSyncSetMaster(0) || !QlSyncAddSlave(1) || !QlSyncAddSlave(2)) FAIL();
        ASSERT_TRUE(QlSyncConfigure(0)) << lastError();
        ASSERT_TRUE(QlSyncStart(0)) << lastError();
        ASSERT_TRUE(QlSyncStartDataStore(0, storePath.c_str())) << lastError();
        EXPECT_FALSE(QlSyncStartDataStore(0, storePath.c_str()));
        EXPECT_EQ(lastError(), QlError::AlreadyStarted);
        ASSERT_TRUE(advance(3));
        ASSERT_TRUE(c.end()) << lastError();
        // Final as soon as the run's end returns.
        ASSERT_TRUE(QlSyncOpenDataFile(storePath.c_str())) << lastError();
        EXPECT_EQ(fileInfo().nTotalBlockCount, 3);
        QlSyncCloseDataFile();
        EXPECT_TRUE(QlSyncStopDataStore(0)) << lastError();
        EXPECT_FALSE(QlSyncStopDataStore(0));
        EXPECT_EQ(lastError(), QlError::NotStarted);
    }
}

TEST_P(SimStore, StartIsRefusedWithoutARunOrAUsablePath) {
    EXPECT_FALSE(QlSyncStartDataStore(0, storePath.c_str()));
    EXPECT_EQ(lastError(), QlError::NotStarted);
    EXPECT_FALSE(fs::exists(storePath));
    configureAndStart();
    const std::string tooLong = (sim_.folder() / std::string(1100, 'x')).string();
    const std::string longest(1023, '/');
    const struct {
        const char* what;
        const char* path;
    } paths[] = {
        {"null", nullptr},
        {"empty", ""},
        {"over 1023 bytes", tooLong.c_str()},
        {"missing folder", "/nonexistent-folder/StoreTest.dat"},
        {"a folder", sim_.folder().c_str()},
    };
    for (const auto& p : paths) {
        EXPECT_FALSE(QlSyncStartDataStore(0, p.path)) << p.what;
        EXPECT_EQ(lastError(), QlError::InvalidValue) << p.what;
    }
    // 1023 bytes fit: this one is taken and names the root folder, which is no file.
    EXPECT_FALSE(QlSyncStartDataStore(0, longest.c_str()));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_FALSE(QlSyncStopDataStore(0));
    EXPECT_EQ(lastError(), QlError::NotStarted);
}

// Files this library did not write completely are refused, and a good file opens after them.
TEST_P(SimStore, OpenChecksTheFileAndReadChecksTheRange) {
    configureAndStart();
    ASSERT_TRUE(QlSyncStartDataStore(0, storePath.c_str())) << lastError();
    ASSERT_TRUE(advance(3));
    // Being recorded: refused.
    EXPECT_FALSE(QlSyncOpenDataFile(storePath.c_str()));
    ASSERT_TRUE(QlSyncStopDataStore(0)) << lastError();
    const std::vector<char> good = fileBytes(storePath);
    const auto bad = (sim_.folder() / "bad.dat").string();

    using Edit = void (*)(std::vector<char>&);
    const struct {
        const char* what;
        Edit edit;
    } edits[] = {
        {"truncated", [](std::vector<char>& f) { f.pop_back(); }},
        {"one byte long", [](std::vector<char>& f) { f.push_back(0); }},
        {"header only", [](std::vector<char>& f) { f.resize(sizeof(sim::FileHeader) - 4); }},
        {"another tag", [](std::vector<char>& f) { f[0] = 'X'; }},
        {"another version", [](std::vector<char>& f) { f[8] = 2; }},
        {"the other library's", [](std::vector<char>& f) { f[12] ^= 3; }},
        {"more analog channels than channels",
         [](std::vector<char>& f) { f[sizeof(sim::FileHeader) + 16] = 9; }},
        {"more boards than records", [](std::vector<char>& f) { f[16] = 4; }},
        {"a channel record out of order",
         [](std::vector<char>& f) { f[sizeof(sim::FileHeader) + 3 * sizeof(sim::FileBoard)] = 2; }},
    };
    for (const auto& e : edits) {
        std::vector<char> bytes = good;
        e.edit(bytes);
        writeBytes(bad, bytes);
        EXPECT_FALSE(QlSyncOpenDataFile(bad.c_str())) << e.what;
        EXPECT_EQ(lastError(), QlError::InvalidValue) << e.what;
        // Nothing stays open after a refused file.
        TQlStoreFileInfo info{};
        EXPECT_FALSE(QlSyncGetFileInfoFromFile(&info)) << e.what;
    }
    EXPECT_FALSE(QlSyncOpenDataFile(nullptr));
    EXPECT_FALSE(QlSyncOpenDataFile((sim_.folder() / "missing.dat").c_str()));

    ASSERT_TRUE(QlSyncOpenDataFile(storePath.c_str())) << lastError();
    EXPECT_EQ(fileInfo().nTotalBlockCount, 3);
    Blocks b(2);
    const struct {
        int32_t first, count;
    } outside[] = {{-1, 1}, {0, 0}, {0, -1}, {2, 2}, {3, 1}, {0, 4}, {INT32_MAX, 2}};
    for (const auto& r : outside) {
        EXPECT_FALSE(QlSyncReadDataFile(r.first, r.count, b.ai.data(), b.ctr.data(), b.di.data()))
            << r.first << "+" << r.count;
        EXPECT_EQ(lastError(), QlError::InvalidBlockCount);
    }
    EXPECT_FALSE(QlSyncReadDataFile(0, 1, b.ai.data(), nullptr, b.di.data()));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_TRUE(QlSyncReadDataFile(2, 1, b.ai.data(), b.ctr.data(), b.di.data()));

    // Closing any number of times; then every file entry but open fails.
    EXPECT_TRUE(QlSyncCloseDataFile());
    EXPECT_TRUE(QlSyncCloseDataFile());
    TQlStoreFileInfo info{};
    EXPECT_FALSE(QlSyncGetFileInfoFromFile(&info));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_FALSE(QlSyncReadDataFile(0, 1, b.ai.data(), b.ctr.data(), b.di.data()));
}

// A file whose recording did not end (the "recording" mark left by a crash) or that was cut
// short opens for its complete blocks, and only such a file; the rest is checked as for any.
TEST_P(SimStore, TornFilesOpenForTheirCompleteBlocks) {
    configureAndStart();
    ASSERT_TRUE(QlSyncStartDataStore(0, storePath.c_str())) << lastError();
    ASSERT_TRUE(advance(3));
    int32_t blocks = -1;
    EXPECT_FALSE(QlSyncOpenTornDataFile(storePath.c_str(), &blocks)) << "being recorded";
    ASSERT_TRUE(QlSyncStopDataStore(0)) << lastError();
    EXPECT_FALSE(QlSyncOpenTornDataFile(storePath.c_str(), &blocks)) << "whole";
    ASSERT_TRUE(QlSyncOpenDataFile(storePath.c_str())) << lastError();
    std::vector<Blocks> recorded; // the first n blocks at n - 1
    for (uint32_t n = 1; n <= 3; ++n)
        recorded.push_back(readFile(0, n));
    QlSyncCloseDataFile();
    const std::vector<char> good = fileBytes(storePath);
    uint64_t blockBytes = 0;
    std::memcpy(&blockBytes, good.data() + 40, sizeof blockBytes);
    const auto bad = (sim_.folder() / "bad.dat").string();

    const struct {
        const char* what;
        bool marked;      // the header's count says "recording"
        uint64_t keep;    // bytes of the blocks kept
        int32_t complete; // -1: refused
        int library = 0;  // the header's library field flipped
    } cases[] = {
        {"crash inside the third block", true, 2 * blockBytes + 1, 2},
        {"crash between blocks", true, 3 * blockBytes, 3},
        {"crash before the first block", true, 0, 0},
        {"cut inside the last block", false, 3 * blockBytes - 1, 2},
        {"the other library's", true, 2 * blockBytes, -1, 3},
    };
    const size_t description = good.size() - size_t(3 * blockBytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> bytes(good.begin(), good.begin() + std::ptrdiff_t(description + c.keep));
        if (c.marked) std::memset(bytes.data() + 32, 0xFF, 4);
        bytes[12] = char(bytes[12] ^ c.library);
        writeBytes(bad, bytes);
        EXPECT_FALSE(QlSyncOpenDataFile(bad.c_str()));
        blocks = -1;
        if (c.complete < 0) {
            EXPECT_FALSE(QlSyncOpenTornDataFile(bad.c_str(), &blocks));
            EXPECT_EQ(lastError(), QlError::InvalidValue);
            continue;
        }
        ASSERT_TRUE(QlSyncOpenTornDataFile(bad.c_str(), &blocks)) << lastError();
        EXPECT_EQ(blocks, c.complete);
        EXPECT_EQ(fileInfo().nTotalBlockCount, c.complete);
        Blocks b(1);
        EXPECT_FALSE(QlSyncReadDataFile(c.complete, 1, b.ai.data(), b.ctr.data(), b.di.data()));
        EXPECT_EQ(lastError(), QlError::InvalidBlockCount);
        if (c.complete > 0) {
            EXPECT_EQ(readFile(0, uint32_t(c.complete)), recorded[size_t(c.complete - 1)]);
        }
        EXPECT_EQ(fileBytes(bad), bytes) << "the file is not changed";
        QlSyncCloseDataFile();
    }
    EXPECT_FALSE(QlSyncOpenTornDataFile(bad.c_str(), nullptr));
}

TEST_P(SimStore, RecordingOverTheFileBeingReadIsRefused) {
    configureAndStart();
    ASSERT_TRUE(QlSyncStartDataStore(0, storePath.c_str())) << lastError();
    ASSERT_TRUE(advance(1));
    ASSERT_TRUE(QlSyncStopDataStore(0));
    ASSERT_TRUE(QlSyncOpenDataFile(storePath.c_str())) << lastError();
    EXPECT_FALSE(QlSyncStartDataStore(0, storePath.c_str()));
    EXPECT_EQ(lastError(), QlError::InvalidValue);
    EXPECT_EQ(fileInfo().nTotalBlockCount, 1);
    QlSyncCloseDataFile();
    EXPECT_TRUE(QlSyncStartDataStore(0, storePath.c_str())) << lastError();
}

QL_BOTH_PROGRAMS(SimStore);

// A disk that takes no write while the queue holds two blocks: the third block ends the
// recording, which the stop entry reports; the file keeps the two blocks before.
class SimStoreSlowDisk : public SimStore {
protected:
    SimStoreSlowDisk()
        : SimStore(std::string(kThreeBoards) + "[store]\nqueue_blocks = 2\nstall = 1\n") {}
};

TEST_P(SimStoreSlowDisk, ADiskThatCannotKeepUpEndsTheRecordingWithAnError) {
    configureAndStart();
    ASSERT_TRUE(QlSyncStartDataStore(0, storePath.c_str())) << lastError();
    ASSERT_TRUE(advance(2));
    const Blocks live = readLive(2);
    ASSERT_TRUE(advance(2));
    // The acquisition itself goes on.
    readLive(2);
    EXPECT_FALSE(QlSyncStopDataStore(0));
    EXPECT_EQ(lastError(), QlError::FifoFull);
    ASSERT_TRUE(QlSyncOpenDataFile(storePath.c_str())) << lastError();
    EXPECT_EQ(fileInfo().nTotalBlockCount, 2);
    EXPECT_TRUE(readFile(0, 2) == live);
}

QL_BOTH_PROGRAMS(SimStoreSlowDisk);

} // namespace
