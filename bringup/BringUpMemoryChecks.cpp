/*
 * Two read-only board checks. EepromBlocks reads each counter-adjustment block the model has in
 * two ways: word by word through the EEPROM register reads, and as one record through the board
 * library. It requires both reads to agree, then judges the header fields, since the blocks carry
 * no checksum. FlashChecksum asks the flash controller to sum the configuration flash, polls its
 * busy bit for a bounded time, and compares the sum with the limits' value when one is given. Both
 * set Fail with a detail on a problem, turn a stop request into Skipped, and leave the result
 * unset when all is well.
 */
#include "bringup/BringUpMemoryChecks.h"

#include "board/BoardLibrary.h"
#include "board/CntAdjMap.h"
#include "board/ModelBits.h"
#include "board/RegisterAccess.h"
#include "board/Registers.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

// ---- EEPROM ----

struct TBlock {
    TAdjUnit unit;
    uint32_t side; // the EEPROM it lies in: the main board's or the sub-board's
    const char* name;
};

// The blocks the board keeps in its EEPROM: the counter-adjustment blocks.
std::vector<TBlock> CntAdjBlocks(const TBoardContext& c) {
    std::vector<TBlock> blocks;
    // No spec (its record failed) or no counter-adjustment support gives an empty list, which
    // EepromBlocks reports as Skipped.
    if (!c.spec || !c.spec->SupportCTR_ADJ) return blocks;
    // A model may have the main block, the expansion block, both or neither; the side field picks
    // which EEPROM ReadEepromWord addresses.
    if (IsMainCntAdjModel(c.program, c.spec->ModelNo))
        blocks.push_back({TAdjUnit::Main, 0, "main counter-adjustment block"});
    if (IsExpCntAdjModel(c.program, c.spec->ModelNo))
        blocks.push_back({TAdjUnit::Expansion, 1, "expansion counter-adjustment block"});
    return blocks;
}

// The library's records are copied raw into the word vector, so each record must be exactly two
// bytes per word of its block; a change to either layout stops the build here instead of shifting
// the comparison.
static_assert(sizeof(TQlBoardCntAdjCalData) == 2 * CntAdjMap::WordCount(TAdjUnit::Main));
static_assert(sizeof(TQlBoardExpCntAdjCalData) == 2 * CntAdjMap::WordCount(TAdjUnit::Expansion));

// The block through the library's block entry, as words in record order.
bool ReadThroughLibrary(const TBoardContext& c, TAdjUnit unit, std::vector<uint16_t>& words) {
    // Sized before the copy so memcpy has room; with the static_asserts above, sizeof data equals
    // the vector's size in bytes.
    words.resize(CntAdjMap::WordCount(unit));
    if (unit == TAdjUnit::Main) {
        TQlBoardCntAdjCalData data{};
        if (!QlReadEepromForCntAdj(c.board, &data)) return false;
        std::memcpy(words.data(), &data, sizeof data);
    } else {
        TQlBoardExpCntAdjCalData data{};
        if (!QlReadEepromForExpCntAdj(c.board, &data)) return false;
        std::memcpy(words.data(), &data, sizeof data);
    }
    return true;
}

// The first words of either block, as the records name them.
struct THeader {
    int16_t MinInputVlotage, MaxInputVlotage, TriggerLevelMin, TriggerLevelMax;
    uint16_t TriggerResolution, BandWidth;
};

// The first four words are reinterpreted as signed, so header words 0xFF9C and 0x0064 read as
// input -100..100. Needs at least six words; CheckBlock passes a full block.
THeader Header(const std::vector<uint16_t>& w) {
    return {int16_t(w[0]), int16_t(w[1]), int16_t(w[2]), int16_t(w[3]), w[4], w[5]};
}

// "erased" or "zeroed" for a block whose words all hold one of those, else empty.
QString Blank(const std::vector<uint16_t>& words) {
    // Each candidate is tried in turn and the first that fills every word names the block, so a
    // block mixing 0xFFFF and 0x0000 words is not blank.
    for (const uint16_t blank : {uint16_t(0xFFFF), uint16_t(0)})
        if (std::ranges::all_of(words, [blank](uint16_t w) { return w == blank; }))
            return blank ? QStringLiteral("erased (every word 0xFFFF)")
                         : QStringLiteral("zeroed (every word 0x0000)");
    return {};
}

// The header's fields that contradict each other or cannot be.
QStringList ImplausibleFields(const THeader& h) {
    QStringList problems;
    // Equal bounds fail here because the input range must have width, while the trigger range
    // below may be a single level.
    if (h.MinInputVlotage >= h.MaxInputVlotage)
        problems << QStringLiteral("MinInputVlotage %1 is not below MaxInputVlotage %2")
                        .arg(h.MinInputVlotage)
                        .arg(h.MaxInputVlotage);
    if (h.TriggerLevelMin > h.TriggerLevelMax)
        problems << QStringLiteral("TriggerLevelMin %1 is above TriggerLevelMax %2")
                        .arg(h.TriggerLevelMin)
                        .arg(h.TriggerLevelMax);
    if (h.TriggerResolution == 0) problems << QStringLiteral("TriggerResolution is 0");
    if (h.BandWidth == 0) problems << QStringLiteral("BandWidth is 0");
    return problems;
}

// Reads the block word by word and through the library and judges its fields; an empty
// string, or what went wrong and what to do.
QString CheckBlock(const TBoardContext& c, const TBlock& block, QStringList& measured) {
    const QString name = QLatin1String(block.name);
    // Addresses come from CntAdjMap by word index, so words[k] lines up with word k of the
    // library's record.
    std::vector<uint16_t> words(CntAdjMap::WordCount(block.unit));
    for (uint32_t k = 0; k < words.size(); ++k) {
        // A stop returns empty, which EepromBlocks does not count as a problem; it reports Skipped
        // afterwards instead.
        if (c.stopped()) return {};
        const uint32_t address = CntAdjMap::Address(block.unit, k);
        if (!ReadEepromWord(c, block.side, address, words[k]))
            return QStringLiteral("%1: word %2 unreadable: %3")
                .arg(name, Hex(address, 4), FailureReason(c));
    }
    std::vector<uint16_t> library;
    if (!ReadThroughLibrary(c, block.unit, library))
        return QStringLiteral("%1: the library's block read failed: %2")
            .arg(name, FailureReason(c));
    // The first differing word ends this block's check, naming its address, so a disagreeing read
    // never reaches the field checks.
    for (uint32_t k = 0; k < words.size(); ++k)
        if (library[k] != words[k])
            return QStringLiteral("%1: the library's block read gives %2 for word %3, the EEPROM "
                                  "holds %4 there: read it again; if they still differ, check "
                                  "the board library's version")
                .arg(name, Hex(library[k], 4), Hex(CntAdjMap::Address(block.unit, k), 4),
                     Hex(words[k], 4));
    const QString restore = QStringLiteral(": restore it from a backup or re-run its calibration");
    // A blank block goes into measured as well as into the problem, and its header is not judged.
    if (const QString blank = Blank(words); !blank.isEmpty()) {
        measured << name + QStringLiteral(": ") + blank;
        return name + QStringLiteral(" looks ") + blank + restore;
    }
    const THeader h = Header(words);
    measured << QStringLiteral("%1: input %2..%3, trigger level %4..%5, resolution %6, "
                               "bandwidth %7")
                    .arg(name)
                    .arg(h.MinInputVlotage)
                    .arg(h.MaxInputVlotage)
                    .arg(h.TriggerLevelMin)
                    .arg(h.TriggerLevelMax)
                    .arg(h.TriggerResolution)
                    .arg(h.BandWidth);
    // Every implausible field is listed at once, joined with commas, ahead of the advice to
    // restore.
    const QStringList fields = ImplausibleFields(h);
    if (fields.isEmpty()) return {};
    return name + QStringLiteral(": ") + fields.join(QStringLiteral(", ")) + restore;
}

// ---- Configuration flash ----

// Summing the whole flash takes the board a while; a real 4 MiB flash well under a second.
constexpr auto kChecksumTime = std::chrono::seconds(3);

} // namespace

// Every block is checked even after one fails, so measured and detail can cover both blocks, each
// separated by "; ".
TCheck EepromBlocks(const TBoardContext& c) {
    TCheck check;
    const std::vector<TBlock> blocks = CntAdjBlocks(c);
    if (blocks.empty()) {
        check.result = CheckResult::Skipped;
        check.measured = QStringLiteral("no counter-adjustment block");
        // Without a spec, the reason the record failed explains the skip.
        check.detail = c.spec ? QStringLiteral("the board keeps no counter-adjustment block")
                              : c.recordFailure;
        return check;
    }
    check.expected = QStringLiteral(
        "the blocks carry no checksum, so their fields are judged: read through the library as "
        "word by word; not blank (every word 0xFFFF or 0x0000); MinInputVlotage below "
        "MaxInputVlotage; TriggerLevelMin not above TriggerLevelMax; TriggerResolution and "
        "BandWidth not 0");
    QStringList measured, problems;
    for (const TBlock& block : blocks)
        if (const QString problem = CheckBlock(c, block, measured); !problem.isEmpty())
            problems << problem;
    check.measured = measured.join(QStringLiteral("; "));
    // A problem wins over a stop: a block that failed before the stop still fails the check.
    if (!problems.isEmpty()) {
        check.result = CheckResult::Fail;
        check.detail = problems.join(QStringLiteral("; "));
    } else if (c.stopped()) {
        check.result = CheckResult::Skipped;
        check.detail = QStringLiteral("stopped while reading");
    }
    return check;
}

TCheck FlashChecksum(const TBoardContext& c) {
    const TFlashRegisters regs = FlashRegisters(c.program);
    TCheck check;
    // Absent, the sum is only reported, and the expected text says so.
    const auto& limit = c.limits.flashChecksum;
    check.expected =
        limit ? Hex(*limit) : QStringLiteral("not judged: the limits give no expected checksum");
    // Sets Fail and the detail and returns a copy of check, so each early exit is a single return.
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
    // summed is false either when busy did not clear within kChecksumTime or when the wait ended
    // for a stop; c.stopped() tells the two apart below.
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
    // The size is read only for the measured text; if it cannot be read, the " over a flash of N
    // bytes" part is dropped and the check does not fail.
    const TRegisterRead size = ReadRegister(c.program, c.board, kFlashBar, regs.size);
    if (sum.error)
        return failed(QStringLiteral("flash checksum register unreadable: ") +
                      QString::fromStdString(*sum.error));
    check.measured =
        Hex(sum.value) +
        (size.error ? QString() : QStringLiteral(" over a flash of %1 bytes").arg(size.value));
    // Without a limit, any sum passes.
    if (limit && sum.value != *limit)
        return failed(QStringLiteral("the flash's checksum differs from the expected one: "
                                     "the firmware in the flash is not the one expected; "
                                     "download the right image"));
    return check;
}
