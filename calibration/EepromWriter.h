#pragma once

// The one guarded way to change a board's EEPROM, identity or adjustment blocks, for every
// tool of both programs: ask (naming board, block and range, with No as the default), back up
// what is there (written, synced and read back), write, read back and compare, and on a
// failure part way write back what was there. Restore goes the same way, after its own checks.

#include "acquisition/BoardInfo.h"
#include "board/Program.h"
#include "calibration/EepromBlocks.h"

#include <QString>

#include <functional>

class QWidget;

class TEepromWriter {
public:
    // Asks over `parent`, keeps backups in `folder` and reports each step through `memo`.
    TEepromWriter(Program program, QWidget* parent, QString folder,
                  std::function<void(const QString&)> memo);

    // Writes `after` into the block in place of what it holds; `what` says what is written.
    // True only when the words were written and read back.
    bool Write(const TBoardInfo& info, TEepromBlock& block, const TBackupWords& after,
               const QString& what);
    // The same with `before` as the backup's content, for a block whose current content was
    // read before the caller changed the library's working copy.
    bool Write(const TBoardInfo& info, TEepromBlock& block, const TBackupWords& before,
               const TBackupWords& after, const QString& what);

    // One word of an EEPROM device, as the register windows write it.
    bool WriteWord(const TBoardInfo& info, uint32_t device, uint8_t side, uint32_t address,
                   uint16_t value);

    // Lists the selected board's backups, lets the user choose one and writes it back.
    bool RestoreChosen(const TBoardInfo& info);
    // Writes a backup file back onto the board, after checking it belongs there.
    bool Restore(const TBoardInfo& info, const QString& path);

    // The board as a backup names it: program, slot, model and serial as the board has it now.
    TBackupBoard BoardOf(const TBoardInfo& info) const;

private:
    bool Refuse(const QString& why);

    Program FProgram;
    QWidget* FParent;
    QString FFolder;
    std::function<void(const QString&)> FMemo;
};
