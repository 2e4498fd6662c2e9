#pragma once

// The CAN terminal's two workers. TReadThreadCAN starts the board's CAN receiver, polls the
// controllers' state and the received frames, logs every frame and hands status, memo lines
// and log lines to the window; TWriteThreadCAN sends a bus's write list at the rate asked,
// continuously or a number of passes. Neither touches a widget: each posts into its window's
// hand-over, which the window's timer empties.

#include "board/Program.h"
#include "board/Records.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

template <class State> class HandOver;

// What the receive thread needs of the window's check boxes and edits, renewed by the window
// whenever one changes and read once per poll.
struct TCanReadOptions {
    bool hex = true;
    bool maxOn = true;
    int32_t maxFrames = 5;
    bool autoClear = true;
};

class TCanReadOptionsBox {
public:
    void set(const TCanReadOptions& options) {
        const std::lock_guard lock(FMutex);
        FOptions = options;
    }
    TCanReadOptions get() const {
        const std::lock_guard lock(FMutex);
        return FOptions;
    }

private:
    mutable std::mutex FMutex;
    TCanReadOptions FOptions;
};

// Lines the memo keeps at most.
inline constexpr int kCanDataLines = 100;

struct TCanReadState {
    // EFLG, CANINTF and error count of CAN 0, then of CAN 1: the newest replaces.
    std::optional<std::array<QString, 6>> errorState;
    bool clearData = false; // txtData is emptied before dataLines go in
    QStringList dataLines;
    QStringList logLines; // txtLog, in order, never dropped
    int heartbeats = 0;   // polls since the last take (the data-acquisition program's box)
    bool ended = false;

    void merge(TCanReadState&& later);
    std::size_t backlog() const { return std::size_t(logLines.size()); }
};

class TReadThreadCAN : public QThread {
public:
    TReadThreadCAN(Program program, uint32_t board, QString logFile,
                   const TCanReadOptionsBox& options, HandOver<TCanReadState>& out,
                   QObject* parent);
    ~TReadThreadCAN() override;

protected:
    void run() override;

private:
    // Shows and logs a batch.
    void ShowFrames(const TQlCanRawFrame* frames, int32_t n, TCanReadState& state);
    // The error after a failed read, logged; true when the reading should stop.
    bool HandleReadError(TCanReadState& state);
    void Log(const QString& line);
    void Post(TCanReadState&& state);

    const Program FProgram;
    const uint32_t FBoard;
    const QString FLogFile;
    const TCanReadOptionsBox& FOptions;
    HandOver<TCanReadState>& FOut;
    QByteArray FLogBuffer;
    class QFile* FLog = nullptr;
    uint32_t FPreviousScnt = 0;
};

struct TCanWriteState {
    QStringList logLines;          // txtLog, in order
    std::optional<QString> timing; // Edit1: the newest replaces
    bool ended = false;

    void merge(TCanWriteState&& later);
    std::size_t backlog() const { return std::size_t(logLines.size()); }
};

class TWriteThreadCAN : public QThread {
public:
    // passes = 0: until stopped.
    TWriteThreadCAN(uint32_t board, uint32_t canNo, int32_t rate,
                    std::vector<TQlBoardCanFrame> frames, int32_t passes,
                    HandOver<TCanWriteState>& out, QObject* parent);
    ~TWriteThreadCAN() override;

    const uint32_t FCanNo;
    const int32_t FRate; // frames a second

protected:
    void run() override;

private:
    const uint32_t FBoard;
    const std::vector<TQlBoardCanFrame> FFrames;
    const int32_t FPasses;
    HandOver<TCanWriteState>& FOut;
};
