/*
 * Records a running acquisition's blocks into a store file and reads such files back.
 * describeStore builds the header, board and channel records from the group's boards and streams;
 * StoreRecorder writes that description, then takes each block from the clock thread through a
 * fixed pool of buffers that a writer thread puts on disk in order, and finally rewrites the
 * header with the block count and end code. StoreFile checks every count in a file's description
 * before it allocates or reads anything, then returns blocks channel-major. A process-wide set of
 * files being recorded keeps a StoreFile in the same process from opening a file whose recording
 * has not finished.
 */
#include "simulator/core/SimStore.h"

#include "simulator/core/SimScaling.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <set>
#include <utility>

namespace sim {
namespace {

// What the queue may hold: about half a second of the fastest boards' data.
constexpr size_t kQueueBytes = size_t(64) << 20;
constexpr size_t kMinQueueBlocks = 4;
// Upper bounds on what a file's header may claim. StoreFile checks them before resizing its
// vectors, so a damaged header cannot ask for huge allocations.
constexpr uint32_t kMaxBoards = 64;
constexpr uint32_t kMaxChannels = 1u << 16;
constexpr uint32_t kMaxScanSize = 1u << 20;

// The files being recorded, by device and inode: they cannot be opened for reading.
struct Recording {
    std::mutex mutex;
    std::set<std::pair<dev_t, ino_t>> files;
};
// A function-local static, so recorders and readers on any thread share one set, and it is built
// on first use.
Recording& recording() {
    static Recording r;
    return r;
}
std::pair<dev_t, ino_t> identity(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

// Uses positioned writes, so the file offset is never moved. It repeats after partial writes and
// EINTR, and treats a zero-byte write as failure.
bool writeAll(int fd, const void* data, size_t bytes, off_t at) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t n = ::pwrite(fd, p, bytes, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= size_t(n);
        at += n;
    }
    return true;
}

// Mirrors writeAll with pread. A zero return (end of file before `bytes` were read) gives false,
// so a short file fails the read instead of leaving the buffer partly filled.
bool readAll(int fd, void* data, size_t bytes, off_t at) {
    auto* p = static_cast<uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, p, bytes, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= size_t(n);
        at += n;
    }
    return true;
}

// Size of everything before the first block. It is computed in 64 bits, so counts read from a file
// cannot overflow it; for example, 1 board and 7 channels give 72 + 40 + 504 = 616.
uint64_t descriptionBytes(const FileHeader& h) {
    return sizeof(FileHeader) + uint64_t(h.boardCount) * sizeof(FileBoard) +
           uint64_t(h.channelCount) * sizeof(FileChannel);
}

// Every refusal becomes a SimFail exception. Without an argument it carries InvalidValue, the code
// the header documents as 772.
[[noreturn]] void refuse(int32_t code = QlError::InvalidValue) {
    throw SimFail{code};
}

} // namespace

// ---- recording

StoreLayout describeStore(Flavour flavour, const std::vector<std::pair<uint32_t, Board*>>& members,
                          const std::vector<StorePart>& parts, uint32_t scanSize,
                          float sampleRate) {
    StoreLayout layout;
    layout.parts = parts;
    layout.boards.resize(members.size());
    for (size_t m = 0; m < members.size(); ++m) {
        const Board& b = *members[m].second;
        FileBoard& fb = layout.boards[m];
        fb.boardType = int32_t(b.def.model);
        fb.packed = b.packed();
        fb.aiAmp = b.def.aiAmp;
        fb.subCtrSupport = b.def.subCtrSupport;
        // Stays 2 for a board without an analog part, which StoreFile accepts, and is replaced
        // below by the stream's width when there is one.
        fb.aiWidth = 2;
    }
    uint64_t blockBytes = 0;
    int32_t syncIndex[3] = {};
    for (const StorePart& part : parts) {
        const Stream& stream = *part.stream;
        // The kind's value is the index into channels[] and syncIndex and is the type written for
        // each channel. The reader expects 0 analog, 1 counter and 2 digital input.
        const auto kind = size_t(part.kind);
        FileBoard& fb = layout.boards[part.board];
        const Board& b = *members[part.board].second;
        // Group channel numbers count the channels of the boards before this one.
        uint32_t offset = 0;
        for (uint32_t m = 0; m < part.board; ++m)
            offset += members[m].second->channelCount(part.kind);
        fb.channels[kind] = int32_t(stream.columns());
        fb.totalChannels += int32_t(stream.columns());
        fb.blockSize += int32_t(stream.blockBytes());
        if (part.kind == ChannelKind::AI) fb.aiWidth = int32_t(stream.width());
        blockBytes += stream.blockBytes();
        for (uint32_t c = 0; c < stream.columns(); ++c) {
            const ColumnInfo info = stream.info(c);
            FileChannel ch{};
            ch.type = int32_t(kind);
            ch.channelIndex = int32_t(c);
            ch.channelNo = int32_t(offset + info.channel);
            // Numbers the channels of one kind across all parts in part order, independently for
            // each kind.
            ch.syncChannelIndex = syncIndex[kind]++;
            ch.board = int32_t(part.board);
            if (const AiScale* scale = stream.scale(c)) {
                const AiChannel& a = b.ai[info.channel];
                ch.gainMode = a.gain;
                ch.voltsPerCount = scale->voltsPerCount;
                ch.offset = scale->offset;
                ch.factor = flavour == Flavour::Dsa ? dsaFactor(b, info.channel)
                                                    : float(scale->voltsPerCount);
                ch.currentOnOff = a.currentOnOff;
                ch.acCoupling = a.acCoupling;
                ch.ampGain = a.ampGain;
                ch.singleEnded = a.singleEnded;
                ch.icpControl = a.icpControl;
            }
            if (part.kind == ChannelKind::CTR) {
                ch.counterMode = info.counterKind;
                ch.encoderPulseCount = b.ctr[info.channel].encoderPulses;
                ch.counterBaseClock = int32_t(info.counterTickHz);
            }
            layout.channels.push_back(ch);
        }
    }
    FileHeader& h = layout.header;
    std::memcpy(h.tag, kStoreTag, sizeof h.tag);
    h.version = kStoreVersion;
    // The reader compares this value to its own flavour, so a file recorded by one library is
    // refused by the other.
    h.library = flavour == Flavour::Daq ? 1 : 2;
    h.boardCount = uint32_t(members.size());
    h.channelCount = uint32_t(layout.channels.size());
    h.scanSize = scanSize;
    h.sampleRate = sampleRate;
    // Left as kRecording on disk until runWriter rewrites the header. A file whose recorder was
    // killed keeps it, and StoreFile then treats the file as not whole.
    h.blockCount = kRecording;
    h.blockBytes = blockBytes;
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    const int32_t stamp[6] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                              t.tm_hour,        t.tm_min,     t.tm_sec};
    std::copy(std::begin(stamp), std::end(stamp), h.stored);
    return layout;
}

StoreRecorder::StoreRecorder(const std::filesystem::path& path, StoreLayout layout,
                             const StoreDef& def)
    : layout_(std::move(layout)), stalled_(def.stall) {
    const size_t blockBytes = size_t(layout_.header.blockBytes);
    size_t slots = def.queueBlocks;
    // With no size configured, the pool holds about kQueueBytes but never fewer than 4 blocks. A 1
    // MiB block gives 64 buffers, and a 32 MiB block gives max(4, 2) = 4.
    if (slots == 0)
        slots = std::max(kMinQueueBlocks, kQueueBytes / std::max<size_t>(blockBytes, 1));
    try {
        buffers_.resize(slots);
        for (auto& b : buffers_)
            b.resize(blockBytes);
    } catch (const std::bad_alloc&) {
        refuse(QlError::NoDmaBuffer);
    }
    // Pushed in reverse, so back() hands out slot 0 first.
    for (size_t i = slots; i-- > 0;)
        free_.push_back(i);

    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) refuse();
    struct stat st {};
    ::fstat(fd_, &st);
    const auto fail = [this] {
        ::close(fd_);
        refuse();
    };
    {
        Recording& r = recording();
        const std::lock_guard lock(r.mutex);
        // Registered before the description is written, so a StoreFile in this process refuses the
        // file from the moment it exists.
        r.files.insert(identity(st));
    }
    off_t at = 0;
    bool ok = writeAll(fd_, &layout_.header, sizeof(FileHeader), at);
    at += off_t(sizeof(FileHeader));
    ok = ok && writeAll(fd_, layout_.boards.data(), layout_.boards.size() * sizeof(FileBoard), at);
    at += off_t(layout_.boards.size() * sizeof(FileBoard));
    ok = ok &&
         writeAll(fd_, layout_.channels.data(), layout_.channels.size() * sizeof(FileChannel), at);
    if (!ok) {
        const std::lock_guard lock(recording().mutex);
        recording().files.erase(identity(st));
        fail();
    }
    // Started last, once the buffers, free list and descriptor are ready, because the writer uses
    // all of them at once.
    writer_ = std::thread([this] { runWriter(); });
}

StoreRecorder::~StoreRecorder() {
    finish();
}

void StoreRecorder::fail(int32_t code) {
    // The first code wins; a later failure does not overwrite why the recording ended.
    if (!code_) code_ = code;
    ending_ = true;
    wake_.notify_all();
}

void StoreRecorder::record(uint64_t block) {
    size_t slot;
    {
        const std::lock_guard lock(mutex_);
        if (ending_) return;
        // fail runs with mutex_ still held, as it requires. It sets ending_, so every later block
        // returns at once, while the writer still puts the blocks already queued on disk.
        if (free_.empty()) return fail(QlError::FifoFull);
        slot = free_.back();
        free_.pop_back();
    }
    // The buffer is the clock's until it is queued; the block's slots stay as written until
    // the reader takes them, which it cannot before this returns.
    uint8_t* to = buffers_[slot].data();
    for (const StorePart& part : layout_.parts) {
        std::memcpy(to, part.stream->blockData(block), part.stream->blockBytes());
        to += part.stream->blockBytes();
    }
    {
        const std::lock_guard lock(mutex_);
        // Queued in call order, which the writer turns into consecutive positions in the file.
        queued_.push_back(slot);
    }
    wake_.notify_all();
}

void StoreRecorder::end() {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    wake_.notify_all();
}

int32_t StoreRecorder::finish() {
    end();
    {
        const std::lock_guard join(joinMutex_);
        // After the first join the thread is no longer joinable, so the destructor's call after an
        // explicit finish() only reads code_.
        if (writer_.joinable()) writer_.join();
    }
    const std::lock_guard lock(mutex_);
    return code_;
}

void StoreRecorder::runWriter() {
    pthread_setname_np(pthread_self(), "store-writer");
    const uint64_t blockBytes = layout_.header.blockBytes;
    const uint64_t dataOffset = descriptionBytes(layout_.header);
    std::unique_lock lock(mutex_);
    for (;;) {
        // A stalled disk takes nothing until the recording ends.
        wake_.wait(lock, [this] { return ending_ || (!queued_.empty() && !stalled_); });
        // Reached only when ending_ is set or the queue is non-empty. With ending_ set, a stalled
        // writer still drains everything queued before it stops.
        if (queued_.empty()) break;
        const size_t slot = queued_.front();
        queued_.pop_front();
        // Released during the disk write, so record() can keep taking free buffers and queuing
        // while the write runs.
        lock.unlock();
        const bool ok = writeAll(fd_, buffers_[slot].data(), blockBytes,
                                 off_t(dataOffset + written_ * blockBytes));
        lock.lock();
        if (!ok) {
            // What was queued after it cannot follow a gap.
            queued_.clear();
            fail(QlError::DmaError);
            break;
        }
        ++written_;
        // A buffer returns to the free list only after its block is on disk. A slow disk therefore
        // empties free_, and record() then fails with FifoFull.
        free_.push_back(slot);
    }
    // Copied while mutex_ is held, so the block count and end code match the last state the writer
    // saw.
    FileHeader header = layout_.header;
    header.blockCount = written_;
    header.endCode = code_;
    lock.unlock();
    // A write that failed past the blocks counted leaves bytes the header does not count:
    // the file is cut to what it says it holds.
    if (::ftruncate(fd_, off_t(dataOffset + uint64_t(written_) * blockBytes)) != 0 ||
        !writeAll(fd_, &header, sizeof header, 0)) {
        lock.lock();
        if (!code_) code_ = QlError::DmaError;
        lock.unlock();
    }
    struct stat st {};
    ::fstat(fd_, &st);
    ::close(fd_);
    // Removed only after the descriptor is closed, so a reader in this process can open the file
    // only once its header is final.
    Recording& r = recording();
    const std::lock_guard files(r.mutex);
    r.files.erase(identity(st));
}

// ---- reading

StoreFile::StoreFile(const std::filesystem::path& path, Flavour flavour, Torn torn)
    : unitsPerVolt_(unitsPerVolt(flavour)) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) refuse();
    try {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) refuse();
        device_ = st.st_dev;
        inode_ = st.st_ino;
        {
            Recording& r = recording();
            const std::lock_guard lock(r.mutex);
            // Only recordings made by this process are in the set. A file another process is
            // recording is caught below, because its blockCount is still kRecording.
            if (r.files.count(identity(st))) refuse();
        }
        const auto size = uint64_t(st.st_size);
        FileHeader& h = layout_.header;
        if (size < sizeof h || !readAll(fd_, &h, sizeof h, 0)) refuse();
        const uint32_t library = flavour == Flavour::Daq ? 1 : 2;
        if (std::memcmp(h.tag, kStoreTag, sizeof h.tag) != 0 || h.version != kStoreVersion ||
            h.library != library)
            refuse();
        // Bounds the counts before the vectors are resized from them. A blockCount above INT32_MAX
        // is accepted only as the kRecording marker, because read() takes int32 block numbers.
        if (h.boardCount == 0 || h.boardCount > kMaxBoards || h.channelCount > kMaxChannels ||
            h.scanSize == 0 || h.scanSize > kMaxScanSize ||
            (h.blockCount > uint32_t(INT32_MAX) && h.blockCount != kRecording))
            refuse();
        // dataOffset_ is also where block 0 starts for every later read().
        dataOffset_ = descriptionBytes(h);
        if (size < dataOffset_) refuse();
        layout_.boards.resize(h.boardCount);
        layout_.channels.resize(h.channelCount);
        if (!readAll(fd_, layout_.boards.data(), h.boardCount * sizeof(FileBoard),
                     sizeof(FileHeader)) ||
            !readAll(fd_, layout_.channels.data(), h.channelCount * sizeof(FileChannel),
                     off_t(sizeof(FileHeader) + h.boardCount * sizeof(FileBoard))))
            refuse();
        // The counts must agree with each other and with the channel records, so that no
        // read goes past what the file describes.
        uint64_t blockBytes = 0, total = 0;
        for (const FileBoard& b : layout_.boards) {
            if (b.aiWidth != 2 && b.aiWidth != 4) refuse();
            int64_t sum = 0;
            for (int32_t n : b.channels) {
                if (n < 0 || uint32_t(n) > kMaxChannels) refuse();
                sum += n;
            }
            if (sum != b.totalChannels) refuse();
            // Recomputes each board's part from its columns. For example, scanSize 1000 with 4
            // analog channels of width 2 plus 1 counter and 2 digital columns gives 1000 × (4·2 +
            // 3·4) = 20000 bytes, which must equal blockSize.
            const uint64_t bytes =
                uint64_t(h.scanSize) * (uint64_t(b.channels[0]) * uint64_t(b.aiWidth) +
                                        uint64_t(b.channels[1] + b.channels[2]) * 4);
            if (bytes != uint64_t(uint32_t(b.blockSize))) refuse();
            blockBytes += bytes;
            total += uint64_t(sum);
        }
        if (total != h.channelCount || blockBytes != h.blockBytes) refuse();
        // Channel records lie kind by kind, board by board, as the blocks' columns do.
        size_t i = 0;
        // With 2 boards having analog columns 3 and 2, records 0–2 must be analog of board 0 and
        // records 3–4 analog of board 1, before any counter records. read() relies on this when it
        // indexes channels by element.
        for (int32_t kind = 0; kind < 3; ++kind)
            for (int32_t b = 0; b < int32_t(h.boardCount); ++b)
                for (int32_t c = 0; c < layout_.boards[size_t(b)].channels[kind]; ++c, ++i)
                    if (layout_.channels[i].type != kind || layout_.channels[i].board != b)
                        refuse();
        // A file is whole only when its recording ended and its size is exactly the description
        // plus blockCount blocks.
        const bool whole = h.blockCount != kRecording &&
                           size == dataOffset_ + uint64_t(h.blockCount) * h.blockBytes;
        // Only a file that is not whole is opened for its complete blocks, and the torn block
        // at its end, if any, is never read.
        if (whole == (torn == Torn::CompleteBlocks) || (!whole && h.blockBytes == 0)) refuse();
        // For example, with dataOffset_ 616, blocks of 20000 bytes and a size of 616 + 50000, 2
        // blocks are taken and the trailing 10000 bytes are never read.
        if (!whole)
            h.blockCount = uint32_t(std::min<uint64_t>(
                (size - dataOffset_) / h.blockBytes,
                h.blockCount == kRecording ? uint64_t(INT32_MAX) : h.blockCount));
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

StoreFile::~StoreFile() {
    ::close(fd_);
}

bool StoreFile::sameFile(const std::filesystem::path& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

void StoreFile::read(int32_t first, int32_t count, float* ai, int32_t* ctr, uint32_t* di) const {
    const FileHeader& h = layout_.header;
    // The sum is taken in 64 bits, so a large first plus count cannot wrap past the check.
    if (first < 0 || count <= 0 || int64_t(first) + count > int64_t(h.blockCount))
        refuse(QlError::InvalidBlockCount);
    void* const out[3] = {ai, ctr, di};
    for (size_t kind = 0; kind < 3; ++kind)
        for (const FileBoard& b : layout_.boards)
            if (!out[kind] && b.channels[kind] > 0) refuse();

    const uint64_t scans = h.scanSize;
    // Each channel's output run holds `points` values: all scans of every requested block, one
    // after another.
    const uint64_t points = scans * uint64_t(count);
    std::vector<uint8_t> block(h.blockBytes);
    for (int32_t r = 0; r < count; ++r) {
        if (!readAll(fd_, block.data(), block.size(),
                     off_t(dataOffset_ + uint64_t(first + r) * h.blockBytes)))
            refuse(QlError::DmaError);
        // The parts lie kind by kind, board by board; their columns are the kind's elements
        // in the same order.
        const uint8_t* part = block.data();
        size_t element[3] = {};
        for (size_t kind = 0; kind < 3; ++kind) {
            for (const FileBoard& b : layout_.boards) {
                const auto columns = uint32_t(b.channels[kind]);
                const uint32_t width = kind == 0 ? uint32_t(b.aiWidth) : 4;
                for (uint32_t c = 0; c < columns; ++c, ++element[kind]) {
                    // Index of this block's first scan in the channel's run. With 1000 scans and
                    // count 2, points is 2000, so element 1 in block r = 1 starts at 2000 + 1000 =
                    // 3000.
                    const uint64_t at = element[kind] * points + uint64_t(r) * scans;
                    const uint8_t* sample = part + size_t(c) * width;
                    // Within a part the columns are interleaved by scan, so one column's
                    // successive samples lie one full scan of the part apart.
                    const size_t stride = size_t(columns) * width;
                    if (kind == 0) {
                        const FileChannel& ch = layout_.channels[element[0]];
                        const AiScale scale{ch.voltsPerCount, ch.offset, 0, 0, width,
                                            unitsPerVolt_};
                        for (uint64_t j = 0; j < scans; ++j, sample += stride)
                            ai[at + j] = scale.value(rawSample(sample, width));
                    } else {
                        auto* to = static_cast<uint8_t*>(out[kind]) + at * 4;
                        for (uint64_t j = 0; j < scans; ++j, sample += stride)
                            std::memcpy(to + j * 4, sample, 4);
                    }
                }
                // Moves to the next board's part, which begins right after scans × columns × width
                // bytes.
                part += size_t(scans) * columns * width;
            }
        }
    }
}

} // namespace sim
