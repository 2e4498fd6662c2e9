/*
 * Folds a later pass into one not yet applied. Later values replace earlier ones only where the
 * later pass set them, and the clear flags accumulate.
 */
#include "acquisition/PassUpdate.h"

void TPassUpdate::merge(TPassUpdate&& later) {
    clearCharts = clearCharts || later.clearCharts;
    if (later.page >= 0) {
        page = later.page;
        series = std::move(later.series);
        xStep = later.xStep;
    }
    if (!later.peakFrequency.isEmpty()) {
        peakFrequency = std::move(later.peakFrequency);
        peakAmplitude = std::move(later.peakAmplitude);
    }
    for (auto& [key, text] : later.cells)
        cells[key] = std::move(text);
    // A later clear drops the earlier lines, since the memo would be cleared before the later
    // lines anyway.
    if (later.clearMemo) {
        clearMemo = true;
        memoLines.clear();
    }
    memoLines += later.memoLines;
    if (!later.passTime.isEmpty()) passTime = std::move(later.passTime);
    if (later.hasTotals) {
        hasTotals = true;
        totals = std::move(later.totals);
    }
}
