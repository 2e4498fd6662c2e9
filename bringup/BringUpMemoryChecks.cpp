#include "bringup/BringUpMemoryChecks.h"

#include "board/CntAdjMap.h"
#include "board/ModelBits.h"
#include "board/RegisterAccess.h"
#include "board/Registers.h"

#include <QStringList>

#include <chrono>
#include <vector>

namespace {

// ---- EEPROM ----

struct TBlock {
    TAdjUnit unit;
    uint32_t side; // the EEPROM it lies in: the main board's or the sub-board's
    const char* name;
};

// The blocks of the board that carry a checksum: the counter-adjustment blocks.
std::vector<TBlock> ChecksummedBlocks(const TBoardContext& c) {
    std::vector<TBlock> blocks;
    if (!c.spec || !c.spec->SupportCTR_ADJ) return blocks;
    if (IsMainCntAdjModel(c.program, c.spec->ModelNo))
        blocks.push_back({TAdjUnit::Main, 0, "main counter-adjustment block"});
    if (IsExpCntAdjModel(c.program, c.spec->ModelNo))
        blocks.push_back({TAdjUnit::Expansion, 1, "expansion counter-adjustment block"});
    return blocks;
}

// The block's words and its checksum word; an empty string, or what went wrong.
QString CheckBlock(const TBoardContext& c, const TBlock& block, QStringList& measured) {
    const QString name = QLatin1String(block.name);
    std::vector<uint16_t> words(CntAdjMap::WordCount(block.unit));
    for (uint32_t k = 0; k < words.size(); ++k) {
        if (c.stopped()) return {};
        const uint32_t address = CntAdjMap::Address(block.unit, k);
        if (!ReadEepromWord(c, block.side, address, words[k]))
            return QStringLiteral("%1: word %2 unreadable: %3")
                .arg(name, Hex(address, 4), FailureReason(c));
    }
    const uint32_t at = CntAdjMap::ChecksumAddress(block.unit);
    uint16_t stored = 0;
    if (!ReadEepromWord(c, block.side, at, stored))
        return QStringLiteral("%1: checksum word %2 unreadable: %3")
            .arg(name, Hex(at, 4), FailureReason(c));
    const uint16_t expected = CntAdjMap::Checksum(words);
    measured << QStringLiteral("%1: checksum %2").arg(name, Hex(stored, 4));
    if (stored == expected) return {};
    return QStringLiteral("%1: checksum word %2 holds %3, its words sum to %4: the block lost "
                          "data or was written word by word without its checksum")
        .arg(name, Hex(at, 4), Hex(stored, 4), Hex(expected, 4));
}

// ---- Configuration flash ----

// Summing the whole flash takes the board a while; a real 4 MiB flash well under a second.
constexpr auto kChecksumTime = std::chrono::seconds(3);

} // namespace

TCheck EepromChecksums(const TBoardContext& c) {
    TCheck check;
    const std::vector<TBlock> blocks = ChecksummedBlocks(c);
    if (blocks.empty()) {
        check.result = CheckResult::Skipped;
        check.measured = QStringLiteral("no block with a checksum");
        check.detail = c.spec ? QStringLiteral("no EEPROM block of this board carries a checksum")
                              : c.recordFailure;
        return check;
    }
    check.expected = QStringLiteral("each block's checksum word matches its words");
    QStringList measured, problems;
    for (const TBlock& block : blocks)
        if (const QString problem = CheckBlock(c, block, measured); !problem.isEmpty())
            problems << problem;
    check.measured = measured.join(QStringLiteral("; "));
    if (!problems.isEmpty()) {
        check.result = CheckResult::Fail;
        check.detail = problems.join(QStringLiteral("; ")) +
                       QStringLiteral(": check the block's values and write it again whole");
    } else if (c.stopped()) {
        check.result = CheckResult::Skipped;
        check.detail = QStringLiteral("stopped while reading");
    }
    return check;
}

TCheck FlashChecksum(const TBoardContext& c) {
    const TFlashRegisters regs = FlashRegisters(c.program);
    TCheck check;
    const auto& limit = c.limits.flashChecksum;
    check.expected =
        limit ? Hex(*limit) : QStringLiteral("not judged: the limits give no expected checksum");
    const auto failed = [&check](QString detail) {
        check.result = CheckResult::Fail;
        check.detail = std::move(detail);
        return check;
    };
    const TRegisterRead control = ReadRegister(c.program, c.board, kFlashBar, regs.control);
    if (control.error)
        return failed(QStringLiteral("flash control register unreadable: ") +
                      QString::fromStdString(*control.error));
    if (control.value & FlashControl::Busy) {
        // A download may be running: its commands are not to be disturbed.
        check.result = CheckResult::Skipped;
        check.measured = QStringLiteral("flash busy");
        check.detail = QStringLiteral("the flash was busy (a firmware download running?)");
        return check;
    }
    // The checksum command only reads the flash.
    if (!WriteRegister(c.program, c.board, kFlashBar, regs.control,
                       control.value | FlashControl::Checksum))
        return failed(QStringLiteral("the flash refused the checksum command: ") +
                      FailureReason(c));
    const bool summed = WaitFor(c, kChecksumTime, [&c, &regs] {
        return !(RegisterValue(c.program, c.board, kFlashBar, regs.control) & FlashControl::Busy);
    });
    if (!summed && c.stopped()) {
        check.result = CheckResult::Skipped;
        check.detail = QStringLiteral("stopped while the flash was summed");
        return check;
    }
    if (!summed)
        return failed(QStringLiteral("the flash stayed busy for %1 s after the checksum "
                                     "command: check the flash and its controller")
                          .arg(std::chrono::seconds(kChecksumTime).count()));
    const TRegisterRead sum = ReadRegister(c.program, c.board, kFlashBar, regs.checksum);
    const TRegisterRead size = ReadRegister(c.program, c.board, kFlashBar, regs.size);
    if (sum.error)
        return failed(QStringLiteral("flash checksum register unreadable: ") +
                      QString::fromStdString(*sum.error));
    check.measured =
        Hex(sum.value) +
        (size.error ? QString() : QStringLiteral(" over a flash of %1 bytes").arg(size.value));
    if (limit && sum.value != *limit)
        return failed(QStringLiteral("the flash's checksum differs from the expected one: "
                                     "the firmware in the flash is not the one expected; "
                                     "download the right image"));
    return check;
}
