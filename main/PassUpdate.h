#pragma once

// What one pass of a reading thread changes on the window, as copies: the library's buffers
// are valid only until its next read. Passes that arrive faster than the window applies them
// are merged: the newest chart points and cells win, memo lines keep their order.

#include <QString>
#include <QStringList>

#include <map>
#include <tuple>
#include <vector>

enum class TGrid { Counter, Frequency, DI };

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

    // Folds a later pass into this one.
    void merge(TPassUpdate&& later);
};
