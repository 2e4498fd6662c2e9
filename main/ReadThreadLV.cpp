/*
 * Runs the copying acquisition loop. Each pass asks the library how many blocks are ready and has
 * it copy them into the thread's channel-major arrays. It then builds one TPassUpdate for the
 * visible page, the memo and the capture file, and posts it to the window. PrepareRun must run
 * before the first pass: it sizes the per-board vectors that the two library calls share, and it
 * records the scan size the copy writes with. The columns given to the shared feeders point
 * straight into FCTR and FDI, so they hold only until the next pass resizes those arrays.
 */
#include "main/ReadThreadLV.h"

#include "board/BoardLibrary.h"
#include "main/RawData.h"
#include "main/fMain.h"

#include <QLocale>
#include <QThread>

#include <algorithm>

void TReadThreadForLV::PrepareRun() {
    // A negative board count gives empty vectors rather than a huge size_t.
    const auto boards = size_t(std::max(w.BoardCount, 0));
    FBoardsA.assign(boards, 0);
    FBoardsB.assign(boards, 0);
    // The library copies blocks of the configured scan size, which the scan-size edit may no
    // longer show: the arrays take the larger so a copy never runs past them.
    uint32_t configured = 0;
    // Values above INT32_MAX are clamped, so the stored int32_t never turns negative.
    QlGetParam(uint32_t(w.SyncBoardNo), 258, &configured);
    FLibraryScanSize = int32_t(std::min<uint32_t>(configured, INT32_MAX));
}

bool TReadThreadForLV::Pass() {
    const auto board = uint32_t(w.SyncBoardNo);
    const bool dsa = w.isDsa();
    QThread::msleep(dsa ? 5 : 1);

    int32_t ready = 0;
    if (!QlSyncGetDataEx4(board, FBoardsA.data(), &ready, FBoardsB.data())) return ReadFailed();
    const bool anyChannel =
        w.FChannelCountAI > 0 || w.FChannelCountCTR > 0 || w.FChannelCountDI > 0;
    // With channels configured and no block ready, the pass only blinks the LED without overflow
    // and returns true, so the loop simply tries again.
    if (anyChannel && ready <= 0) {
        QThread::msleep(1);
        Blink(false);
        return true;
    }
    if (!dsa) QThread::msleep(1);

    const size_t blocks = size_t(std::max(ready, 0));
    const size_t points = size_t(std::max(FScanSize, 0)) * blocks;
    // Example: N0 = 1000, a library scan size of 2000 and R = 3 blocks give points = 3000 and room
    // = 6000, so the arrays hold 6000 values per channel although only the first 3000 are read.
    const size_t room = size_t(std::max({FScanSize, FLibraryScanSize, 0})) * blocks;
    const auto nAI = size_t(w.FChannelCountAI), nCTR = size_t(w.FActiveChannelsCNT),
               nDI = size_t(w.FChannelCountDI);
    FAI.resize(nAI * room);
    FCTR.resize(nCTR * room);
    FDI.resize(nDI * room);
    if (!QlSyncReadEasyEx_LV(board, FBoardsB.data(), ready, FAI.data(), FCTR.data(), FDI.data()))
        return ReadFailed();
    const TRunOptions options = w.RunOptions();
    if (SnapshotUsedUp(options.Snapshot)) return false;

    // n never exceeds the values read: a display count of 5000 with points = 3000 shows 3000.
    const int n = int(std::min<size_t>(size_t(DisplayCount(options)), points));
    // Columns without a value this pass stay empty.
    TCounterColumns counters(nCTR);
    TDigitalColumns digital(nDI);
    if (points > 0) {
        for (size_t c = 0; c < nCTR; ++c)
            counters[c].first = FCTR.data() + c * points;
        for (size_t k = 0; k < nDI; ++k)
            digital[k].first = FDI.data() + k * points;
    }

    TPassUpdate update;
    if (options.Graph) {
        switch (options.ActivePage) {
        case TfrmMain::PageAnalog:
            update.page = TfrmMain::PageAnalog;
            update.series.resize(nAI);
            for (size_t ch = 0; ch < nAI; ++ch) {
                const float* values = FAI.data() + ch * points;
                update.series[ch].assign(values, values + n);
            }
            break;
        case TfrmMain::PageCounter: {
            // The grid shows each column's last value of the pass.
            std::vector<int32_t> shown(nCTR, 0);
            // Index points - 1 is the pass's last value; the test guards the case where no block
            // arrived and points is 0.
            if (points > 0)
                for (size_t c = 0; c < nCTR; ++c)
                    shown[c] = counters[c][intptr_t(points) - 1];
            FeedCounter(update, n, counters, shown);
            break;
        }
        case TfrmMain::PageFrequency:
            // The data-acquisition program steps the meters through every point of the pass.
            FeedFrequency(update, dsa ? n : int(points), counters);
            break;
        case TfrmMain::PageDI:
            FeedDigital(update, digital);
            break;
        default:
            break;
        }
    }
    if (options.RawData || options.SaveFile)
        RawLines(update, options, n, points, counters, digital);
    Post(std::move(update));
    Blink(false);
    return true;
}

void TReadThreadForLV::RawLines(TPassUpdate& update, const TRunOptions& options, int n,
                                size_t points, const TCounterColumns& counters,
                                const TDigitalColumns& digital) const {
    update.clearMemo = options.ClearList;
    const auto nAI = size_t(w.FChannelCountAI);
    const QString separator = QLocale().decimalPoint();
    for (int j = 0; j < n; ++j) {
        QString line;
        // The copies arrive scaled, so analog columns take the scaled form whatever the option.
        for (size_t ch = 0; ch < nAI; ++ch) {
            AppendScaled(line, double(FAI[ch * points + size_t(j)]), separator);
            line += QStringLiteral("  ");
        }
        AppendCounterDigital(line, j, options.Binary, counters, digital);
        if (options.RawData) update.memoLines << line;
        if (FCapture && options.SaveFile) FCapture->writeLine(line);
    }
}
