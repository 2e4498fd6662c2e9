/*
 * Sizes the per-channel read-position arrays and works out how many elements each channel kind's
 * reads may fill, taking the larger of the configured count and the library's current count.
 */
#include "acquisition/ReadPositions.h"

#include "board/BoardLibrary.h"

#include <algorithm>

void TReadPositions::resize(size_t channels) {
    for (auto* v : {&BufferPos, &BufferInc, &ReadBlock, &AbsStart, &AbsEnd})
        v->assign(channels, 0);
}

TReadRoom ReadRoom(const TAcqContext& context) {
    const auto group = uint32_t(context.SyncBoardNo);
    const auto larger = [](int32_t configured, int32_t now) {
        // Negative counts clamp to 0. For example, a configured count of 3 against a library count
        // of 4 gives 4, and counters then get 8.
        return size_t(std::max({configured, now, 0}));
    };
    return {larger(context.FChannelCountAI, QlSyncGetChannelCount(group)),
            2 * larger(context.FChannelCountCTR, QlSyncGetChannelCountCTR(group)),
            larger(context.FChannelCountDI, QlSyncGetChannelCountDI(group))};
}
