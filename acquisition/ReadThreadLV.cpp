/*
 * Runs the copying acquisition loop. Each pass asks the library how many blocks are ready, sizes
 * the channel-major arrays for them, has the library copy the blocks in, and points the counter
 * and digital columns into those arrays. Rows then go to the pass builder and to RawLines, and the
 * update is posted like the in-place loop's. The room per channel kind is fixed at the run's start
 * by ReadRoom.
 */
#include "acquisition/ReadThreadLV.h"

#include "acquisition/RawData.h"
#include "board/BoardLibrary.h"
#include "board/ParamIds.h"

#include <QLocale>

#include <algorithm>

void TReadThreadForLV::PrepareRun() {
    const auto boards = size_t(std::max(FContext->BoardCount, 0));
    FBoardsA.assign(boards, 0);
    FBoardsB.assign(boards, 0);
    // Taken once, so every pass sizes its copies for the same channel counts.
    FRoom = ReadRoom(*FContext);
}

bool TReadThreadForLV::Pass() {
    const TAcqContext& c = *FContext;
    const bool dsa = isDsa();
    // Each pass waits first: 5 ms for the dynamic-signal program, 1 ms otherwise.
    QThread::msleep(dsa ? 5 : 1);

    int32_t ready = 0;
    // The first call fills both board arrays and the ready-block count; B is then handed unchanged
    // to the copy call.
    if (!QlSyncGetDataEx4(Group(), FBoardsA.data(), &ready, FBoardsB.data())) return ReadFailed();
    const bool anyChannel =
        c.FChannelCountAI > 0 || c.FChannelCountCTR > 0 || c.FChannelCountDI > 0;
    // With configured channels and no ready block, the thread blinks and loops again without
    // copying or posting.
    if (anyChannel && ready <= 0) {
        QThread::msleep(1);
        Blink(false);
        return true;
    }
    if (!dsa) QThread::msleep(1);

    const size_t blocks = size_t(std::max(ready, 0));
    // Points per channel = scan size × ready blocks; 1000 × 3 gives 3000.
    FPoints = size_t(std::max(FScanSize, 0)) * blocks;
    const auto nCTR = size_t(std::max(c.FActiveChannelsCNT, 0)),
               nDI = size_t(std::max(c.FChannelCountDI, 0));
    // The library copies the configured scan size of every channel it has registered.
    FAI.resize(FRoom.ai * FPoints);
    FCTR.resize(FRoom.ctr * FPoints);
    FDI.resize(FRoom.di * FPoints);
    if (!QlSyncReadEasyEx_LV(Group(), FBoardsB.data(), ready, FAI.data(), FCTR.data(), FDI.data()))
        return ReadFailed();
    const TRunOptions options = FSink.options();
    if (SnapshotUsedUp(options.Snapshot)) return false;

    // Rows shown never exceed the copied points.
    const int n = int(std::min<size_t>(size_t(DisplayCount(options)), FPoints));
    // Columns without a value this pass stay empty.
    counters.assign(nCTR, {});
    digital.assign(nDI, {});
    // With no points, the columns keep null pointers.
    if (FPoints > 0) {
        for (size_t k = 0; k < nCTR; ++k)
            counters[k].first = FCTR.data() + k * FPoints;
        for (size_t k = 0; k < nDI; ++k)
            digital[k].first = FDI.data() + k * FPoints;
    }

    TPassUpdate update;
    if (options.Graph) FBuilder.Feed(update, options, n, *this);
    if (options.RawData || options.SaveFile) RawLines(update, options, n);
    Post(std::move(update));
    Blink(false);
    return true;
}

void TReadThreadForLV::FeedAnalog(TPassUpdate& update, int n) {
    update.series.resize(size_t(std::max(FContext->FChannelCountAI, 0)));
    for (size_t ch = 0; ch < update.series.size(); ++ch) {
        const float* values = FAI.data() + ch * FPoints;
        update.series[ch].assign(values, values + n);
    }
}

int32_t TReadThreadForLV::CounterShown(size_t column, int) const {
    // The grid shows each column's last value of the pass.
    return FPoints > 0 ? counters[column][intptr_t(FPoints) - 1] : 0;
}

int TReadThreadForLV::FrequencySteps(int n) const {
    // The data-acquisition program steps the meters through every point of the pass.
    return isDsa() ? n : int(FPoints);
}

void TReadThreadForLV::RawLines(TPassUpdate& update, const TRunOptions& options, int n) const {
    update.clearMemo = options.ClearList;
    const auto nAI = size_t(std::max(FContext->FChannelCountAI, 0));
    const QString separator = QLocale().decimalPoint();
    if (options.RawData) update.memoLines.reserve(n);
    TRawLine line;
    for (int j = 0; j < n; ++j) {
        line.clear();
        // The copies arrive scaled, so analog columns take the scaled form whatever the option.
        for (size_t ch = 0; ch < nAI; ++ch) {
            // Value j of channel ch sits at ch × FPoints + j.
            line.appendScaled(double(FAI[ch * FPoints + size_t(j)]), separator);
            line.append(u"  ");
        }
        FBuilder.AppendCounterDigital(line, j, options.Binary, *this);
        if (options.RawData) update.memoLines << line.toString();
        if (FCapture && options.SaveFile) FCapture->writeLine(line.text());
    }
}
