/*
 * Every change to a board's EEPROM blocks goes through one sequence: refuse words the block
 * rejects, ask the user, save what the block holds to a backup file, write, read back and compare,
 * and after a failure write the old words back. Each refusal goes both to an error dialog and to
 * the memo callback. Every path returns false unless the new words were read back. Restore loads a
 * backup and checks that it was taken of this program, slot and model, and of this serial unless
 * the backup itself carries that serial. It then goes through the same write.
 */
#include "calibration/EepromWriter.h"

#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "calibration/fConfirmWrite.h"
#include "calibration/fRestoreBackup.h"
#include "platform/Dialogs.h"

#include <QFileInfo>

namespace {

// Used in memo lines and restore messages. The model is printed as at least four upper-case hex
// digits, so model 0x1A reads "001A".
QString boardText(const TBackupBoard& b) {
    return QStringLiteral("the board in slot %1 (model %2, serial %3)")
        .arg(b.SlotNo)
        .arg(QString::asprintf("%4.4X", b.ModelNo), b.SerialNo);
}

// True only when the user accepts the confirmation dialog; closing it any other way counts as No.
bool confirmed(QWidget* parent, const QString& text) {
    TfrmConfirmWrite dialog(text, parent);
    return dialogs().execModal(dialog) == QDialog::Accepted;
}

// Finds the serial a backup's words would give the board. It first tries an identity record at
// kIdentityBase. Failing that, it tries a misc-info record at address 0, but only when the words
// are exactly that record's size, as a board-info block is. Otherwise it returns an empty text.
QString serialIn(const TBackupWords& words) {
    TQlBoardIdInfo ids{};
    if (recordFromWords(words, kIdentityBase, ids)) return SerialNoText(ids.MainBoard);
    TQlBoardMiscInfoEx misc{};
    if (words.size() == sizeof misc / 2 && recordFromWords(words, 0, misc))
        return SerialNoText(misc.MainBoard);
    return {};
}

} // namespace

TEepromWriter::TEepromWriter(Program program, QWidget* parent, QString folder,
                             std::function<void(const QString&)> memo)
    : FProgram(program), FParent(parent), FFolder(std::move(folder)), FMemo(std::move(memo)) {}

// The serial comes from the library's identity read when that succeeds. If the read fails, it
// falls back to the serial in the board info, so backups name the serial the board holds now.
TBackupBoard TEepromWriter::BoardOf(const TBoardInfo& info) const {
    TQlBoardIdInfo ids{};
    const QString serial =
        QlGetBoardInfo(info.BoardNo, &ids) ? SerialNoText(ids.MainBoard) : info.SerialNo;
    return {isDsa(FProgram) ? QStringLiteral("dsa") : QStringLiteral("daq"), info.SlotNo,
            info.SpecInfo.ModelNo, serial};
}

// Returns false so that every caller can end with return Refuse(...).
bool TEepromWriter::Refuse(const QString& why) {
    dialogs().showError(FParent, why);
    FMemo(why);
    return false;
}

// Takes the backup content from the block itself. When the block cannot be read, nothing is asked
// or written.
bool TEepromWriter::Write(const TBoardInfo& info, TEepromBlock& block, const TBackupWords& after,
                          const QString& what) {
    const auto before = block.Read();
    if (!before)
        return Refuse(QStringLiteral("Cannot read the %1 block to back it up; nothing was written.")
                          .arg(block.Name()));
    return Write(info, block, *before, after, what);
}

// The steps go in a fixed order: refuse, ask, save the backup, write. This keeps any write from
// happening before the old words are on disk.
bool TEepromWriter::Write(const TBoardInfo& info, TEepromBlock& block, const TBackupWords& before,
                          const TBackupWords& after, const QString& what) {
    const TBackupBoard board = BoardOf(info);
    const QString refusal = block.Refusal(after);
    if (!refusal.isEmpty())
        return Refuse(QStringLiteral("Cannot write the %1 block: %2. Nothing was written.")
                          .arg(block.Name(), refusal));
    // The address range and word count come from `before`, the words the backup will hold, not
    // from `after`.
    const QString question =
        QStringLiteral("Overwrite %1?\n\nBoard: slot %2, model %3, serial %4\nBlock: %5, "
                       "addresses %6 (%7 words)\n\nWhat is there now is saved to a backup file "
                       "first.")
            .arg(what)
            .arg(board.SlotNo)
            .arg(QString::asprintf("%4.4X", board.ModelNo), board.SerialNo, block.Name(),
                 AddressRange(before))
            .arg(before.size());
    if (!confirmed(FParent, question)) {
        FMemo(QStringLiteral("Nothing was written."));
        return false;
    }
    QString error;
    // SaveBackup signals failure with an empty path and puts the cause in `error`.
    const QString path =
        SaveBackup(FFolder, {board, block.Name(), QDateTime::currentDateTime(), before}, error);
    if (path.isEmpty())
        return Refuse(
            QStringLiteral("Cannot save the backup: %1. Nothing was written.").arg(error));
    FMemo(QStringLiteral("Backup of %1 (%2): %3").arg(boardText(board), block.Name(), path));

    // Called only after a failed write. It reports the library's last failure for this board when
    // there is one; otherwise it takes the mismatch to be in the read-back words.
    const auto reason = [&] {
        const auto failure = LastCallFailure(FProgram, int32_t(info.BoardNo));
        return failure ? QString::fromStdString(failure->text)
                       : QStringLiteral("the words read back differ");
    };
    // A write counts only when Write succeeds, a read-back succeeds, and Holds accepts the result.
    // Holds is plain equality unless the block overrides it.
    const auto writeAndCheck = [&block](const TBackupWords& words) {
        if (!block.Write(words)) return false;
        const auto back = block.Read();
        return back && block.Holds(*back, words);
    };
    if (writeAndCheck(after)) {
        FMemo(QStringLiteral("Written and read back: %1 of %2.").arg(block.Name(), board.SerialNo));
        return true;
    }
    const QString why = reason();
    const QString failed =
        QStringLiteral("Writing the %1 block failed: %2.").arg(block.Name(), why);
    // Rolls back with the same write-and-check. Both outcomes still return false through Refuse.
    if (writeAndCheck(before))
        return Refuse(failed + QStringLiteral(" What was there before was written back; the "
                                              "board is as it was."));
    return Refuse(failed +
                  QStringLiteral(" Writing back what was there failed too: the block may hold "
                                 "part of the new words. The backup is %1.")
                      .arg(path));
}

bool TEepromWriter::WriteWord(const TBoardInfo& info, uint32_t device, uint8_t side,
                              uint32_t address, uint16_t value) {
    // A one-word map such as {0x0012: 0xABCD}. It gives MakeBlock the address, and it gives Write
    // the new content. The description then reads "the EEPROM word at 0012 with ABCD".
    const TBackupWords after{{address, value}};
    const auto block = MakeBlock(FProgram, info, WordBlock(FProgram, device, side), after);
    return Write(
        info, *block, after,
        QString::asprintf("the EEPROM word at %4.4X with %4.4X", address, uint32_t(value)));
}

// Cancelling, or accepting with no selection, returns false without a memo line.
bool TEepromWriter::RestoreChosen(const TBoardInfo& info) {
    const TBackupBoard board = BoardOf(info);
    TfrmRestoreBackup dialog(boardText(board), BackupsOf(FFolder, board), FParent);
    if (dialogs().execModal(dialog) != QDialog::Accepted || dialog.SelectedPath().isEmpty())
        return false;
    return Restore(info, dialog.SelectedPath());
}

// All checks run before anything is asked or written, and each failure ends in a refusal.
bool TEepromWriter::Restore(const TBoardInfo& info, const QString& path) {
    QString error;
    const auto backup = LoadBackup(path, error);
    if (!backup)
        return Refuse(QStringLiteral("Cannot restore %1. Nothing was written.").arg(error));
    const TBackupBoard board = BoardOf(info);
    const TBackupBoard& of = backup->Board;
    if (of.Program != board.Program || of.SlotNo != board.SlotNo || of.ModelNo != board.ModelNo)
        return Refuse(QStringLiteral("The backup is of %1 (%2 program); the selected board is %3. "
                                     "Nothing was written.")
                          .arg(boardText(of), of.Program, boardText(board)));
    const auto block = MakeBlock(FProgram, info, backup->Block, backup->Words);
    if (!block)
        return Refuse(QStringLiteral("Restoring %1 blocks is not offered.").arg(backup->Block));
    // A different serial is allowed only when the backup's own identity words carry the serial the
    // backup was filed under. Even then, the user must confirm.
    if (of.SerialNo != board.SerialNo) {
        // Only a backup that holds the identity can give the board its serial back.
        if (serialIn(backup->Words) != of.SerialNo)
            return Refuse(QStringLiteral("The backup is of board %1; the selected board is %2. "
                                         "Nothing was written.")
                              .arg(of.SerialNo, board.SerialNo));
        if (!confirmed(FParent, QStringLiteral("The board's serial is now %1; the backup was "
                                               "taken when it was %2.\n\nGive the board the "
                                               "serial %2 back?")
                                    .arg(board.SerialNo, of.SerialNo))) {
            FMemo(QStringLiteral("Nothing was written."));
            return false;
        }
    }
    FMemo(QStringLiteral("Restoring %1...").arg(path));
    // Uses the overload that reads the block, so the current content is backed up again before the
    // restored words go in.
    const bool ok = Write(info, *block, backup->Words,
                          QStringLiteral("the %1 block with the backup of %2 (%3)")
                              .arg(backup->Block,
                                   backup->Time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                   QFileInfo(path).fileName()));
    FMemo(ok ? QStringLiteral("Restore OK: written and read back.")
             : QStringLiteral("Restore Failed"));
    return ok;
}
