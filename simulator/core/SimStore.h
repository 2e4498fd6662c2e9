#pragma once

// The data store: a recording of every block a running acquisition writes, into a file of the
// library's own format (simulator/StoreFile.md), and the reading of such a file.
//
// Recording never holds up the board's clock: the clock copies each block's raw samples into
// one of a fixed set of queue buffers and goes on; a writer thread puts the queued blocks on
// disk in order. When no buffer is free (the disk did not keep up) or a write fails, the
// recording takes no further block and ends with 2306 or 2305: the file keeps the blocks
// before, its header says how many and why it ended, and the stop entry reports the code.

#include "simulator/core/SimConfig.h"
#include "simulator/core/SimStreams.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

struct FileHeader {
    char tag[8];
    uint32_t version;
    uint32_t library; // 1 data-acquisition, 2 dynamic-signal
    uint32_t boardCount;
    uint32_t channelCount;
    uint32_t scanSize;
    float sampleRate;
    uint32_t blockCount; // kRecording until the recording ends
    int32_t endCode;     // 0, or the code the recording ended with
    uint64_t blockBytes;
    int32_t stored[6]; // year, month, day, hour, minute, second (local time)
};
static_assert(sizeof(FileHeader) == 72);

struct FileBoard {
    int32_t boardType; // model number
    int32_t packed;
    int32_t aiAmp;
    int32_t subCtrSupport;
    int32_t channels[3]; // analog, counter and digital-input columns
    int32_t totalChannels;
    int32_t blockSize; // bytes of this board's part of a block
    int32_t aiWidth;   // bytes per analog sample: 2 or 4
};
static_assert(sizeof(FileBoard) == 40);

struct FileChannel {
    int32_t type; // 0 analog, 1 counter, 2 digital input
    int32_t channelIndex;
    int32_t channelNo;
    int32_t syncChannelIndex;
    int32_t board; // position of its board in the group
    int32_t gainMode;
    float factor;
    int32_t offset;
    int32_t currentOnOff, acCoupling, ampGain, singleEnded, icpControl;
    int32_t counterMode, encoderPulseCount, counterBaseClock;
    double voltsPerCount;
};
static_assert(sizeof(FileChannel) == 72);

inline constexpr char kStoreTag[8] = {'Q', 'L', 'S', 'T', 'O', 'R', 'E', 0};
inline constexpr uint32_t kStoreVersion = 1;
inline constexpr uint32_t kRecording = 0xFFFFFFFF;

// One stream of the acquisition, in the order the file keeps them.
struct StorePart {
    ChannelKind kind;
    uint32_t board; // position in the group
    const Stream* stream;
};

// What the file describes besides the parts' samples.
struct StoreLayout {
    FileHeader header{};
    std::vector<FileBoard> boards;
    std::vector<FileChannel> channels;
    std::vector<StorePart> parts;
};

// The description of a recording of the parts' blocks; members are the group's boards (number
// and board) in group order, and the stamp is the local time now.
StoreLayout describeStore(Flavour flavour, const std::vector<std::pair<uint32_t, Board*>>& members,
                          const std::vector<StorePart>& parts, uint32_t scanSize, float sampleRate);

class StoreRecorder {
public:
    // Creates the file and writes its description (SimFail 772 when it cannot), allocates the
    // queue (1793 without memory) and starts the writer.
    StoreRecorder(const std::filesystem::path& path, StoreLayout layout, const StoreDef& def);
    ~StoreRecorder();
    StoreRecorder(const StoreRecorder&) = delete;
    StoreRecorder& operator=(const StoreRecorder&) = delete;

    // The board's clock, after it wrote `block`: queues its samples without waiting for disk.
    void record(uint64_t block);
    // No block comes after this one; the writer completes the file on its own.
    void end();
    // Ends the recording, waits until the file is complete; 0 or the code it ended with.
    int32_t finish();

private:
    void runWriter();
    void fail(int32_t code); // with mutex_ held

    const StoreLayout layout_;
    const bool stalled_;
    int fd_ = -1;
    std::vector<std::vector<uint8_t>> buffers_;

    std::mutex joinMutex_; // finish() may be called from two threads at once
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<size_t> free_;  // buffers the clock may fill
    std::deque<size_t> queued_; // filled buffers, in block order
    bool ending_ = false;
    int32_t code_ = 0;
    uint32_t written_ = 0; // blocks on disk; the writer's
    std::thread writer_;
};

// A store file opened for reading.
class StoreFile {
public:
    // How much of a file whose recording did not end (a crash while recording, or a
    // truncated copy) is taken: none, or its complete blocks.
    enum class Torn { Refused, CompleteBlocks };
    // Reads and checks the description: SimFail 772 for a file this library did not write
    // completely (unless its complete blocks are taken), or that is being recorded.
    StoreFile(const std::filesystem::path& path, Flavour flavour, Torn torn = Torn::Refused);
    ~StoreFile();
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    const StoreLayout& layout() const { return layout_; }
    bool sameFile(const std::filesystem::path& path) const;
    // Blocks first .. first + count - 1, channel-major as the copying reads give them:
    // 1794 for a range outside the file, 772 for a null array of a kind the file holds.
    void read(int32_t first, int32_t count, float* ai, int32_t* ctr, uint32_t* di) const;

private:
    StoreLayout layout_;
    int fd_ = -1;
    uint64_t dataOffset_ = 0;
    uint64_t device_ = 0, inode_ = 0;
    double unitsPerVolt_; // of the library reading the file
};

} // namespace sim
