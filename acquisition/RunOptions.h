#pragma once

// What a reading thread needs of the window's controls, copied on the window's thread
// whenever one of them changes, so that a pass works on one consistent snapshot.

#include <QString>

struct TRunOptions {
    bool ConfigStart = false;
    bool Graph = true;
    bool RawData = false;
    bool SaveFile = false;
    bool Binary = true;
    bool Average = false; // dynamic-signal program's "aver"
    bool ClearList = false;
    bool Snapshot = false;
    bool UseAISkip = false; // dynamic-signal program
    int ActivePage = 0;
    int WindowFunction = 0; // spectrum window, the item index of the window list
    int CurFFTIndex = 0;    // the channel whose spectral peak is reported
    double ChartSpan = 100; // Chart1's bottom-axis span
    QString ScanSizeText;
    QString SnapshotText;
    QString LoopDelayText; // data-acquisition program
    QString SamplingRateText;
};
