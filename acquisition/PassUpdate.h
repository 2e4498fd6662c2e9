#pragma once

// What one pass of a reading thread changes on the window, as copies: the library's buffers
// are valid only until its next read. Passes that arrive faster than the window applies them
// are merged: the newest chart points, cells and totals win, memo lines keep their order.

#include "acquisition/ChannelTables.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

// The data pages of the main window, in tab order.
enum TPage { PageAnalog = 0, PageCounter = 1, PageFrequency = 2, PageDI = 3, PageFFT = 4 };

enum class TGrid { Counter, Frequency, DI };

// What a run has counted and measured so far, as the pages last showed it.
struct TRunTotals {
    std::vector<int64_t> FSumCTR;            // last main-counter value per counter row
    std::vector<int64_t> FSumSubCTR;         // last sub-counter value per counter row
    std::vector<TFreqMeasure> FFreqMeasures; // the meters after their last step
};

struct TPassUpdate {
    bool clearCharts = false;                // empty the series of the data charts first
    int page = -1;                           // the page whose chart the series belong to
    std::vector<std::vector<double>> series; // y per series index; x is the point index...
    double xStep = 1;                        // ...times this step
    QString peakFrequency, peakAmplitude;    // the spectrum's peak report, when given
    std::map<std::tuple<TGrid, int, int>, QString> cells; // (grid, row, column) -> text
    bool clearMemo = false;                               // clear Memo1 before the lines
    QStringList memoLines;
    QString passTime; // the pass time text, when measured
    bool hasTotals = false;
    TRunTotals totals;

    // Folds a later pass into this one.
    void merge(TPassUpdate&& later);
    std::size_t backlog() const { return std::size_t(memoLines.size()); }
};
