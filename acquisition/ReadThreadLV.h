#pragma once

// The copying acquisition loop ("Use ReadEasyEx"): the library copies whole blocks into the
// thread's own arrays, analog values already in engineering units, channel-major.

#include "acquisition/ReadThread.h"

#include <cstdint>
#include <vector>

class TReadThreadForLV final : public TAcqThread, private TPassSource {
public:
    using TAcqThread::TAcqThread;

protected:
    void PrepareRun() override;
    bool Pass() override;

private:
    void FeedAnalog(TPassUpdate& update, int n) override;
    int32_t CounterShown(size_t column, int n) const override;
    int FrequencySteps(int n) const override;
    void RawLines(TPassUpdate& update, const TRunOptions& options, int n) const;

    // One element per board; the library fills them and B travels unchanged to the copy.
    std::vector<uint32_t> FBoardsA, FBoardsB;
    // The blocks of the pass: value k of channel c at c * FPoints + k, FPoints = N0 * R.
    std::vector<float> FAI;
    std::vector<int32_t> FCTR;
    std::vector<uint32_t> FDI;
    size_t FPoints = 0;
    TReadRoom FRoom; // channels the copies may hold, taken at the start
};
