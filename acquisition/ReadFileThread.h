#pragma once

// Playback of the store file the board library recorded: reads of B blocks at a time, made
// into passes of the analog chart by the pass builder every reading loop uses, and the
// playback thread TReadFileThread that steps through the file one block at a time.

#include "acquisition/AcqContext.h"
#include "acquisition/PassBuilder.h"
#include "acquisition/PassUpdate.h"

#include <QString>
#include <QThread>

#include <cstddef>
#include <cstdint>
#include <vector>

// What playback needs of the open file: its shape and the totals over its boards.
struct TStoredFile {
    int32_t ScanSize = 0;    // S
    int32_t TotalBlocks = 0; // blocks in the file
    int32_t ChannelsAI = 0;  // A
    int32_t ChannelsCTR = 0; // C
    int32_t ChannelsDI = 0;  // D

    bool ValidIndex(int64_t index) const { return index >= 0 && index < TotalBlocks; }
    // The most blocks one read may take: no more than the file holds, and no more than fit
    // the memory a read may use.
    int32_t MaxReadBlocks() const;
    bool ValidBlockCount(int64_t blocks) const { return blocks >= 1 && blocks <= MaxReadBlocks(); }
};

// The bytes a read's buffers may take together.
inline constexpr int64_t kMaxReadBytes = int64_t(256) << 20;

// Reads B blocks of the open file into its own buffers and shows their analog values. The
// library fills the buffers channel-major: value k of channel c at c * (S * B) + k.
class TFileReader final : private TPassSource {
public:
    // `blocks` must be valid for the file.
    TFileReader(const TStoredFile& file, int32_t blocks);

    // Blocks index .. index + B - 1; false when the library refuses them.
    bool Read(int32_t index);
    // The analog chart's pass of the blocks read last: S * B points per channel.
    TPassUpdate Pass();

private:
    void FeedAnalog(TPassUpdate& update, int n) override;
    int32_t CounterShown(size_t column, int n) const override;

    const TStoredFile FFile;
    const int32_t FBlocks; // B
    const size_t FPoints;  // S * B
    const TAcqContext FContext{};
    TPassBuilder FBuilder{FContext};
    std::vector<float> FAI;
    std::vector<int32_t> FCTR;
    std::vector<uint32_t> FDI;
};

// What the playback thread hands its window, never waiting for it.
class PlaybackSink {
public:
    virtual ~PlaybackSink() = default;
    virtual std::size_t postPass(TPassUpdate&& pass) = 0;
    // The first block of the next display.
    virtual void postBlockIndex(int32_t index) = 0;
    // Playback is over; `error` says why when a read failed, empty otherwise.
    virtual void playbackEnded(const QString& error) = 0;
};

class TReadFileThread final : public QThread {
public:
    // Plays from block `index`, B = `blocks` blocks per display; both must be valid.
    TReadFileThread(const TStoredFile& file, int32_t index, int32_t blocks, PlaybackSink& sink);
    // Asks the thread to end and waits for it.
    ~TReadFileThread() override;

protected:
    void run() override;

private:
    const TStoredFile FFile;
    const int32_t FBlocks;
    int32_t FIndex;
    PlaybackSink& FSink;
};
