/*
 * Playback of the library's store file. TStoredFile bounds the start block and the block count,
 * with MaxReadBlocks capping a read by memory. TFileReader owns buffers for B blocks and is its
 * own TPassSource, so the shared pass builder turns each read into an analog-chart pass.
 * TReadFileThread loops through read, post and advance by one block until the file ends,
 * interruption is requested or a read fails, then reports the end.
 */
#include "acquisition/ReadFileThread.h"

#include "acquisition/RunOptions.h"
#include "board/BoardLibrary.h"

#include <algorithm>

int32_t TStoredFile::MaxReadBlocks() const {
    // Computed in 64 bits: the counts come from a file.
    const int64_t blockBytes =
        int64_t(std::max(ScanSize, 0)) *
        (int64_t(std::max(ChannelsAI, 0)) + std::max(ChannelsCTR, 0) + std::max(ChannelsDI, 0)) * 4;
    // For example, ScanSize 1000 with 4 channels gives 16000 bytes a block, so 268435456 / 16000 =
    // 16777 blocks fit, clamped to TotalBlocks. A zero-byte block allows the whole file.
    const int64_t fit = blockBytes > 0 ? kMaxReadBytes / blockBytes : TotalBlocks;
    return int32_t(std::clamp<int64_t>(fit, 0, TotalBlocks));
}

TFileReader::TFileReader(const TStoredFile& file, int32_t blocks)
    : FFile(file), FBlocks(blocks),
      FPoints(size_t(std::max(file.ScanSize, 0)) * size_t(std::max(blocks, 0))),
      FAI(size_t(std::max(file.ChannelsAI, 0)) * FPoints),
      FCTR(size_t(std::max(file.ChannelsCTR, 0)) * FPoints),
      FDI(size_t(std::max(file.ChannelsDI, 0)) * FPoints) {}

bool TFileReader::Read(int32_t index) {
    return QlSyncReadDataFile(index, FBlocks, FAI.data(), FCTR.data(), FDI.data());
}

TPassUpdate TFileReader::Pass() {
    TPassUpdate update;
    TRunOptions options;
    options.ActivePage = PageAnalog;
    // With the page fixed to analog, the builder only calls FeedAnalog; the empty context has no
    // counter rows.
    FBuilder.Feed(update, options, int(FPoints), *this);
    return update;
}

void TFileReader::FeedAnalog(TPassUpdate& update, int n) {
    update.series.resize(size_t(std::max(FFile.ChannelsAI, 0)));
    for (size_t ch = 0; ch < update.series.size(); ++ch) {
        // Channel-major layout: channel ch starts FPoints values in.
        const float* values = FAI.data() + ch * FPoints;
        update.series[ch].assign(values, values + n);
    }
}

int32_t TFileReader::CounterShown(size_t, int) const {
    // Playback shows the analog chart only.
    return 0;
}

TReadFileThread::TReadFileThread(const TStoredFile& file, int32_t index, int32_t blocks,
                                 PlaybackSink& sink)
    : FFile(file), FBlocks(blocks), FIndex(index), FSink(sink) {
    setObjectName(QStringLiteral("file-playback"));
}

TReadFileThread::~TReadFileThread() {
    // Waiting keeps run from touching the members or the sink after destruction.
    requestInterruption();
    wait();
}

void TReadFileThread::run() {
    TFileReader reader(FFile, FBlocks);
    QString error;
    while (!isInterruptionRequested()) {
        if (!reader.Read(FIndex)) {
            error = QStringLiteral("Data Read Error");
            break;
        }
        FSink.postPass(reader.Pass());
        // Each display moves on by one block; the last one ends at the file's last block.
        if (int64_t(FIndex) + 1 + FBlocks > FFile.TotalBlocks) break;
        FSink.postBlockIndex(++FIndex);
    }
    // This is reached on every exit; the error is empty after an interruption or the file's end.
    FSink.playbackEnded(error);
}
