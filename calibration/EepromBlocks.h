#pragma once

// The blocks of a board's non-volatile memory that the tools change, each seen as words at
// addresses (the map is in calibration/EepromBackups.md): how to read them, whether a set of
// words fits the board, how to write them and load what the hardware uses from them. These
// are the only places that call the library's writing entries; everything reaches them
// through the guarded writer (calibration/EepromWriter.h).

#include "acquisition/BoardInfo.h"
#include "board/Program.h"
#include "calibration/EepromBackup.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

class TEepromBlock {
public:
    virtual ~TEepromBlock() = default;
    // The block's name in backups.
    QString Name() const { return FName; }
    // The words the board holds now; none when one cannot be read.
    virtual std::optional<TBackupWords> Read() = 0;
    // Why these words cannot be written to this board; empty when they can.
    virtual QString Refusal(const TBackupWords& words) const = 0;
    // Writes the words and loads what the hardware uses from them; false at the first failure.
    virtual bool Write(const TBackupWords& words) = 0;
    // Whether words read back hold what was written.
    virtual bool Holds(const TBackupWords& read, const TBackupWords& written) const {
        return read == written;
    }

protected:
    explicit TEepromBlock(QString name) : FName(std::move(name)) {}

private:
    QString FName;
};

// Where each record lies among a calibration block's words.
inline constexpr uint32_t kCalAdjBase = 0x8000;    // per channel: gain, offset
inline constexpr uint32_t kIdentityBase = 0x10000; // the identity block's words
uint32_t CalDacAddress(uint32_t channel, uint32_t mode);

// The calibration modes a board keeps per channel: 4 ranges on the data-acquisition boards;
// 10, 8 (with the ICP gains) or 5 on the dynamic-signal boards.
uint32_t CalibrationModes(Program program, const TBoardInfo& info);

// The block of the given name on a board, reading and writing the addresses given (blocks of
// fixed shape ignore them); none for a name no tool writes.
std::unique_ptr<TEepromBlock> MakeBlock(Program program, const TBoardInfo& info,
                                        const QString& name, const TBackupWords& shape);

// Block names: the counter-adjustment words, the trigger-level records, the calibration with
// or without the identity, the identity with the board's configuration, one memory word.
QString CntAdjBlock(bool expansion);
QString AdjustBlock(bool expansion);
inline const QString kCalibrationBlock = QStringLiteral("calibration");
inline const QString kCalibrationIdentityBlock = QStringLiteral("calibration-identity");
inline const QString kBoardInfoBlock = QStringLiteral("board-info");
// Device (and, on the data-acquisition boards, side) of a memory word's block.
QString WordBlock(Program program, uint32_t device, uint8_t side);

// The working copy of the calibration a store would write, as words (every channel and mode,
// and the data-acquisition channels' adjustment); and setting it without a store.
std::optional<TBackupWords> CalibrationWorkingCopy(Program program, const TBoardInfo& info);
bool SetCalibrationWorkingCopy(Program program, uint32_t board, const TBackupWords& words);

// Records as words from `base` on, and back; false when a word is missing.
template <class Record> void addRecordWords(TBackupWords& words, uint32_t base, const Record& r) {
    static_assert(sizeof(Record) % 2 == 0);
    uint16_t w[sizeof(Record) / 2];
    std::memcpy(w, &r, sizeof r);
    for (uint32_t k = 0; k < sizeof(Record) / 2; ++k)
        words[base + k] = w[k];
}
template <class Record> bool recordFromWords(const TBackupWords& words, uint32_t base, Record& r) {
    uint16_t w[sizeof(Record) / 2];
    for (uint32_t k = 0; k < sizeof(Record) / 2; ++k) {
        const auto it = words.find(base + k);
        if (it == words.end()) return false;
        w[k] = it->second;
    }
    std::memcpy(&r, w, sizeof r);
    return true;
}
