#pragma once

// The copying acquisition loop ("Use ReadEasyEx"): the library copies whole blocks into the
// thread's own arrays, analog values already in engineering units, channel-major.

#include "main/ReadThread.h"

#include <cstdint>
#include <vector>

class TReadThreadForLV final : public TAcqThread {
public:
    using TAcqThread::TAcqThread;

protected:
    void PrepareRun() override;
    bool Pass() override;

private:
    void RawLines(TPassUpdate& update, const TRunOptions& options, int n, size_t points,
                  const TCounterColumns& counters, const TDigitalColumns& digital) const;

    // One element per board; the library fills them and B travels unchanged to the copy.
    std::vector<uint32_t> FBoardsA, FBoardsB;
    // The blocks of the pass: value k of channel c at c * points + k, points = N0 * R.
    std::vector<float> FAI;
    std::vector<int32_t> FCTR;
    std::vector<uint32_t> FDI;
    int32_t FLibraryScanSize = 0; // the scan size the group was configured with
};
