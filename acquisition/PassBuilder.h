#pragma once

// What every reading loop shows of a pass, whatever it read: the page switch, the counter,
// frequency and digital-input pages, and the counter and digital columns of a raw line. The
// loops differ only in where a pass's values lie, which they say through TPassSource.

#include "acquisition/AcqContext.h"
#include "acquisition/PassUpdate.h"
#include "acquisition/RawData.h"
#include "acquisition/RunOptions.h"

#include <cstdint>
#include <vector>

// The values of one column in a pass, wherever the loop finds them: value j lies `step`
// elements after value j - 1. An empty column (no first value) has nothing to show.
template <class T> struct TColumn {
    const T* first = nullptr;
    intptr_t step = 1;
    T operator[](intptr_t j) const { return first[step * j]; }
};
using TCounterColumns = std::vector<TColumn<int32_t>>;
using TDigitalColumns = std::vector<TColumn<uint32_t>>;

// Where one loop finds the values of its current pass.
class TPassSource {
public:
    virtual ~TPassSource() = default;

    // The analog page: n values of every analog channel as its series.
    virtual void FeedAnalog(TPassUpdate& update, int n) = 0;
    // The value the counter grid shows for column c of a page of n points.
    virtual int32_t CounterShown(size_t column, int n) const = 0;
    // How many steps the frequency meters take this pass.
    virtual int FrequencySteps(int n) const { return n; }
    // The spectrum page; a loop without one leaves the page alone.
    virtual void FeedSpectrum(TPassUpdate&, const TRunOptions&) {}

    TCounterColumns counters;
    TDigitalColumns digital;
};

class TPassBuilder {
public:
    // Counts from the configured state: sums at zero, meters before their first step.
    explicit TPassBuilder(const TAcqContext& context);

    // The active page's part of the pass, over n points.
    void Feed(TPassUpdate& update, const TRunOptions& options, int n, TPassSource& source);
    // The counter and digital-input columns of raw line j; empty digital columns are left out.
    void AppendCounterDigital(TRawLine& line, int j, bool binary, const TPassSource& source) const;

private:
    void FeedCounter(TPassUpdate& update, int n, const TPassSource& source);
    void FeedFrequency(TPassUpdate& update, int steps, const TCounterColumns& columns);
    void FeedDigital(TPassUpdate& update, const TDigitalColumns& columns) const;

    const TAcqContext& FContext;
    TRunTotals FTotals;
};
