// The Dev page's restore of an EEPROM backup.

#include "calibration/CalToolsPage.h"

#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "calibration/CalBackupWords.h"
#include "platform/Dialogs.h"

#include <QFileInfo>

void TCalToolsPage::btRestoreEepromClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    const QString path = dialogs().openFileName(this, QStringLiteral("Restore"), FHost.DataFolder(),
                                                QStringLiteral("EEPROM backups (*.eeprom)"));
    if (path.isEmpty()) return;
    const auto backup = LoadBackup(path);
    if (!backup)
        return dialogs().showMessage(this, QStringLiteral("%1 is not a backup.").arg(path));
    if (backup->Serial != info->SerialNo)
        return dialogs().showMessage(
            this, QStringLiteral("The backup is of board %1; the selected board is %2.")
                      .arg(backup->Serial, info->SerialNo));
    if (!dialogs().askYesNo(this,
                            QStringLiteral("Board %1: write %2 (%3) back?")
                                .arg(info->SerialNo, QFileInfo(path).fileName(), backup->Block)))
        return;
    AddMemo2(QStringLiteral("Restoring %1...").arg(path));
    AddMemo2(Restore(*info, *backup) ? QStringLiteral("Restore OK: written and read back.")
                                     : QStringLiteral("Restore Failed"));
}

// Says what failed, with the library's reason when it gives one; false, for the restore's end.
bool TCalToolsPage::RestoreFailed(uint32_t board, const QString& what) {
    const auto failure = LastCallFailure(FProgram, int32_t(board));
    AddMemo2(what +
             (failure ? QStringLiteral(": ") + QString::fromStdString(failure->text) : QString()));
    return false;
}

bool TCalToolsPage::Restore(const TBoardInfo& info, const TEepromBackup& backup) {
    const uint32_t board = info.BoardNo;
    const auto failed = [&](const QString& what) { return RestoreFailed(board, what); };
    for (const TAdjUnit unit : {TAdjUnit::Main, TAdjUnit::Expansion}) {
        if (backup.Block != CntAdjBlockName(unit)) continue;
        for (const auto& [address, word] : backup.Words)
            if (!WriteCntAdjWord(FProgram, board, unit, true, address, word))
                return failed(QString::asprintf("Write - [%8.8x] : Writing Failed", address));
        for (const auto& [address, word] : backup.Words) {
            uint16_t back = 0;
            if (!ReadCntAdjWord(FProgram, board, unit, true, address, back) || back != word)
                return failed(QString::asprintf("Read - [%8.8x] : Verify Failed", address));
        }
        return true;
    }
    for (const bool expansion : {false, true}) {
        if (backup.Block != adjBlockName(expansion)) continue;
        TQlBoardAdjChannelProp record{}, back{};
        if (!recordFromWords(backup, 0, record)) return failed(QStringLiteral("Damaged backup"));
        const uint32_t unit = expansion ? 1 : 0;
        if (!QlSetAdjChannelProp(board, unit, record)) return failed(QStringLiteral("Set Failed"));
        if (!QlGetAdjChannelProp(board, unit, &back)) return failed(QStringLiteral("Read Failed"));
        for (int i = 0; i < TQlBoardAdjChannelProp::PinCount; ++i)
            if (back.SupportAdj[i] && (back.AdjAcCoupling[i] != record.AdjAcCoupling[i] ||
                                       back.AdjTrgLevel[i].High != record.AdjTrgLevel[i].High ||
                                       back.AdjTrgLevel[i].Low != record.AdjTrgLevel[i].Low))
                return failed(QStringLiteral("Verify Failed at pin %1").arg(i));
        return true;
    }
    if (backup.Block == QLatin1String("calibration") || backup.Block == QLatin1String("ai-dac"))
        return RestoreCalibration(info, backup);
    AddMemo2(QStringLiteral("Restoring %1 blocks is not offered.").arg(backup.Block));
    return false;
}

bool TCalToolsPage::RestoreCalibration(const TBoardInfo& info, const TEepromBackup& backup) {
    const uint32_t board = info.BoardNo;
    const auto failed = [&](const QString& what) { return RestoreFailed(board, what); };
    // Calibration records of channel c and mode or range m start at c * 0x100 + m * 4.
    std::vector<uint32_t> starts;
    for (const auto& [address, word] : backup.Words)
        if (address < kCalAdjBase && (starts.empty() || starts.back() != (address & ~3u)))
            starts.push_back(address & ~3u);
    const auto each = [&](const auto& action) {
        for (const uint32_t start : starts) {
            const uint32_t channel = start / 0x100, mode = (start % 0x100) / 4;
            if (isDsa()) {
                dsa::TQlChannelCalDac cal{};
                if (!recordFromWords(backup, start, cal)) return false;
                if (!action(channel, mode, &cal, nullptr)) return false;
            } else {
                uint16_t bytes[3] = {};
                for (const auto& [address, word] : backup.Words)
                    if (address >= start && address < start + 3) bytes[address - start] = word;
                daq::TQlChannelCalDac cal{uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2])};
                if (!action(channel, mode, nullptr, &cal)) return false;
            }
        }
        return true;
    };
    const bool set = each([&](uint32_t c, uint32_t m, const dsa::TQlChannelCalDac* s,
                              const daq::TQlChannelCalDac* q) {
        return s ? QlSetChannelCalDacDsa(board, c, m, *s)
                 : QlSetChannelCalDacDaq(board, c, uint8_t(m), q);
    });
    if (!set) return failed(QStringLiteral("Set Failed"));
    for (uint32_t c = 0; !isDsa(); ++c) {
        TQlChannelCalAdj adj{};
        if (!recordFromWords(backup, kCalAdjBase + 2 * c, adj)) break;
        if (!QlSetChannelCalAdj(board, c, adj)) return failed(QStringLiteral("Set Failed"));
    }
    if (!QlWriteEeprom(board)) return failed(QStringLiteral("Writing TIMEOUT."));
    TQlBoardIdInfo ids{}, back{};
    const bool identity = recordFromWords(backup, kIdentityBase, ids);
    if (identity && !QlSetBoardInfo(board, ids))
        return failed(QStringLiteral("SetBoardInfo Error."));

    if (!QlReadEeprom(board)) return failed(QStringLiteral("Reading Failed"));
    const bool same = each([&](uint32_t c, uint32_t m, const dsa::TQlChannelCalDac* s,
                               const daq::TQlChannelCalDac* q) {
        if (s) {
            dsa::TQlChannelCalDac now{};
            return QlGetChannelCalDacDsa(board, c, m, &now) &&
                   std::memcmp(&now, s, sizeof now) == 0;
        }
        daq::TQlChannelCalDac now{};
        return QlGetChannelCalDacDaq(board, c, uint8_t(m), &now) &&
               std::memcmp(&now, q, sizeof now) == 0;
    });
    if (!same) return failed(QStringLiteral("Verify Failed"));
    if (identity && (!QlGetBoardInfo(board, &back) || std::memcmp(&back, &ids, sizeof ids) != 0))
        return failed(QStringLiteral("Verify Failed (identity)"));
    return true;
}
