#pragma once

// Short acquisitions of one board on its own, for the checks that look at what the board
// measures. A TBoardRun keeps what those checks change on the board (its channel lists, the
// records of the counter and DI channels, its run parameters) and puts it back when it goes,
// also when a check fails or is stopped.

#include "board/Program.h"
#include "board/Records.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// A counter or DI property record in the program's own form.
struct TCounterRecord {
    daq::TQlChannelCTR daq{};
    dsa::TQlChannelCTR dsa{};
};
struct TDiProperty {
    daq::TQlChannelPropDI daq{};
    dsa::TQlChannelPropDI dsa{};
    uint8_t* bytes(Program program) {
        return isDsa(program) ? reinterpret_cast<uint8_t*>(&dsa) : reinterpret_cast<uint8_t*>(&daq);
    }
};

bool GetCounterRecord(Program program, uint32_t board, uint32_t ch, TCounterRecord& r);
bool AddCounter(Program program, uint32_t board, uint32_t ch, const TCounterRecord& r);
bool GetDiProperty(Program program, uint32_t board, uint32_t ch, TDiProperty& p);
bool SetDiProperty(Program program, uint32_t board, uint32_t ch, TDiProperty& p);

// What one run delivered, channel-major as the copying reads give it: analog inputs in the
// unit of the library's channel factors (volts, or millivolts on dynamic-signal boards).
struct TRunData {
    double rate = 0;    // scans per second the board ran at
    uint32_t scans = 0; // per channel
    std::vector<float> ai;
    std::vector<int32_t> ctr;
    std::vector<uint32_t> di;
};

class TBoardRun {
public:
    // Remembers the board's settings and clears its channel lists, so that a check runs only
    // the channels it adds.
    TBoardRun(Program program, uint32_t board);
    ~TBoardRun();
    TBoardRun(const TBoardRun&) = delete;
    TBoardRun& operator=(const TBoardRun&) = delete;

    // Runs the channels registered now for one block of `scans` scans at a rate near
    // `rate`; every wait is bounded by the read timeout it sets. Empty with `error` set, the
    // library's reason included, when a call fails.
    std::optional<TRunData> run(double rate, uint32_t scans, QString& error);

    // Why the board's settings could not be read, empty when they were: without them a
    // check changes nothing, and nothing is put back.
    const QString& failure() const { return FFailure; }

private:
    bool save();

    const Program FProgram;
    const uint32_t FBoard;
    bool FSaved = false;
    QString FFailure;
    std::vector<std::pair<uint32_t, uint32_t>> FParams; // (id, value)
    std::vector<uint32_t> FAi, FCtr, FDi;               // the registered channels
    std::vector<TCounterRecord> FCounters;              // every counter channel's record
    std::vector<TQlChannelDI> FDiRecords;               // every DI channel's record
    std::vector<TDiProperty> FDiProperties;
};
