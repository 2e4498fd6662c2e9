/*
 * Maps each named EEPROM block of a backup to the board calls that read and write it. MakeBlock
 * picks the block type from the name, and for calibration and raw words also takes the addresses
 * of a backup as the shape. Each type offers Read, giving the block's words by address, Refusal,
 * saying why a set of words does not fit the block or empty when it does, and Write, storing the
 * words. Record-shaped blocks convert between the library's record and words from address 0, and
 * the calibration block works out its records from word addresses and goes through the library's
 * working copy before storing it.
 */
#include "calibration/EepromBlocks.h"

#include "board/BoardLibrary.h"
#include "board/ParamIds.h"
#include "board/RegisterAccess.h"
#include "board/Registers.h"
#include "calibration/CntAdjTools.h"

#include <QRegularExpression>

#include <set>

namespace {

QString words(uint32_t count) {
    return QStringLiteral("%1 words").arg(count);
}

// The counter-adjustment words of the main board or the expansion module, through the
// serial-device entries (the expansion module's on its own board).
class TCntAdjBlock final : public TEepromBlock {
public:
    // The unit gives the block's name and decides how Write stores it.
    TCntAdjBlock(Program program, uint32_t board, TAdjUnit unit)
        : TEepromBlock(CntAdjBlock(unit == TAdjUnit::Expansion)), FProgram(program), FBoard(board),
          FUnit(unit) {}

    // Reads with subBoard set, so the expansion words come from the sub board; word k goes to the
    // unit's k-th address.
    std::optional<TBackupWords> Read() override {
        const auto current = CurrentCntAdjWords(FProgram, FBoard, FUnit, true);
        if (!current) return std::nullopt;
        TBackupWords w;
        for (uint32_t k = 0; k < current->size(); ++k)
            w[CntAdjAddress(FUnit, k)] = (*current)[k];
        return w;
    }
    // Accepts exactly the unit's words: the size must equal the count and each expected address
    // must be present, so no other address can be among them.
    QString Refusal(const TBackupWords& w) const override {
        const uint32_t n = CntAdjWordCount(FUnit);
        bool fits = w.size() == n;
        for (uint32_t k = 0; fits && k < n; ++k)
            fits = w.count(CntAdjAddress(FUnit, k)) == 1;
        return fits ? QString()
                    : QStringLiteral("the block holds %1 at %2-%3")
                          .arg(words(n), QString::asprintf("%4.4X", CntAdjAddress(FUnit, 0)),
                               QString::asprintf("%4.4X", CntAdjAddress(FUnit, n - 1)));
    }
    bool Write(const TBackupWords& w) override {
        if (FUnit == TAdjUnit::Main) {
            // The block entry stores the whole record at once.
            TQlBoardCntAdjCalData record{};
            // The words are laid into the record in record order, treating the record as a run of
            // 16-bit words; w.at needs every address, which Refusal's check provides.
            auto* out = reinterpret_cast<uint16_t*>(&record);
            for (uint32_t k = 0; k < CntAdjWordCount(FUnit); ++k)
                out[k] = w.at(CntAdjAddress(FUnit, k));
            return QlWriteEepromForCntAdj(FBoard, record);
        }
        // Expansion words go one at a time in address order; a failure stops the loop with the
        // earlier words already written.
        for (const auto& [address, word] : w)
            if (!WriteWord(address, word)) return false;
        return true;
    }

private:
    bool WriteWord(uint32_t address, uint16_t word) {
        return isDsa(FProgram) ? QlWriteEepromExDsa(FBoard, 3, 0, address, word)
                               : QlWriteEepromExDaq(FBoard, 1, 1, 0, address, word);
    }
    Program FProgram;
    uint32_t FBoard;
    TAdjUnit FUnit;
};

// A block that is one record, as words from 0000.
template <class Record> class TRecordBlock : public TEepromBlock {
public:
    // The record read through Get becomes words starting at address 0.
    std::optional<TBackupWords> Read() override {
        Record record{};
        if (!Get(record)) return std::nullopt;
        TBackupWords w;
        addRecordWords(w, 0, record);
        return w;
    }
    // Accepts only as many words as the record has 16-bit words, and only when recordFromWords can
    // rebuild the record from them.
    QString Refusal(const TBackupWords& w) const override {
        Record record{};
        return w.size() == sizeof record / 2 && recordFromWords(w, 0, record)
                   ? QString()
                   : QStringLiteral("the block holds %1 from 0000").arg(words(sizeof record / 2));
    }
    // Nothing is stored when the words do not form the record.
    bool Write(const TBackupWords& w) override {
        Record record{};
        return recordFromWords(w, 0, record) && Set(record);
    }

protected:
    using TEepromBlock::TEepromBlock;
    virtual bool Get(Record& record) = 0;
    virtual bool Set(const Record& record) = 0;
};

// The trigger levels and AC coupling of the main board's or expansion module's pins. Writing
// loads the comparators' DACs, so the next run sees the levels.
class TAdjustBlock final : public TRecordBlock<TQlBoardAdjChannelProp> {
public:
    // The library takes the unit as 0 for the main board and 1 for the expansion module.
    TAdjustBlock(uint32_t board, bool expansion)
        : TRecordBlock(AdjustBlock(expansion)), FBoard(board), FUnit(expansion ? 1 : 0) {}

    // The board keeps levels and coupling of adjustable pins only, and derives the DAC values.
    bool Holds(const TBackupWords& read, const TBackupWords& written) const override {
        // Either record failing to rebuild means the write does not count as held.
        TQlBoardAdjChannelProp back{}, wanted{};
        if (!recordFromWords(read, 0, back) || !recordFromWords(written, 0, wanted)) return false;
        // Only pins the read-back marks adjustable are compared, on coupling and both levels; all
        // other words may differ.
        for (int i = 0; i < TQlBoardAdjChannelProp::PinCount; ++i)
            if (back.SupportAdj[i] && (back.AdjAcCoupling[i] != wanted.AdjAcCoupling[i] ||
                                       back.AdjTrgLevel[i].High != wanted.AdjTrgLevel[i].High ||
                                       back.AdjTrgLevel[i].Low != wanted.AdjTrgLevel[i].Low))
                return false;
        return true;
    }

private:
    bool Get(TQlBoardAdjChannelProp& record) override {
        return QlGetAdjChannelProp(FBoard, FUnit, &record);
    }
    // The DAC update runs only after the set succeeds.
    bool Set(const TQlBoardAdjChannelProp& record) override {
        return QlSetAdjChannelProp(FBoard, FUnit, record) &&
               QlUpdateParams(FBoard, QlUpdate::TriggerLevelDacs);
    }
    uint32_t FBoard;
    uint32_t FUnit;
};

// The records of a calibration block, from the addresses of its words.
struct TCalRecords {
    std::set<std::pair<uint32_t, uint32_t>> Dacs; // channel, mode
    std::set<uint32_t> Adjs;                      // channel
    bool Identity = false;
    bool Stray = false; // a word that belongs to no record
};

// Classifies each address: from kIdentityBase up it is identity; from kCalAdjBase up on
// data-acquisition boards it is the adjustment of channel (address - kCalAdjBase) / 2; below
// kCalAdjBase it belongs to the DAC record of channel address / 0x100 and mode (address % 0x100) /
// 4 when its place in the 4-word slot is below 3 (4 on DSA boards). Below kCalAdjBase, 0x0206
// gives channel 2, mode 1, and 0x0207 on a data-acquisition board is stray.
TCalRecords calRecords(Program program, const TBackupWords& shape) {
    TCalRecords r;
    const uint32_t dacWords = isDsa(program) ? 4 : 3;
    for (const auto& [address, word] : shape) {
        if (address >= kIdentityBase)
            r.Identity = true;
        else if (address >= kCalAdjBase && !isDsa(program))
            r.Adjs.insert((address - kCalAdjBase) / 2);
        else if (address < kCalAdjBase && address % 4 < dacWords)
            r.Dacs.emplace(address / 0x100, address % 0x100 / 4);
        else
            r.Stray = true;
    }
    return r;
}

// Calibration of channels and modes (and, on the data-acquisition boards, the channels'
// adjustment), stored together; with the identity block when its words are there. Reading
// reloads what the EEPROM holds into the library's working copy.
class TCalibrationBlock final : public TEepromBlock {
public:
    // The records are fixed from the shape's addresses, so Read returns the same addresses the
    // shape held.
    TCalibrationBlock(Program program, const TBoardInfo& info, const QString& name,
                      const TBackupWords& shape)
        : TEepromBlock(name), FProgram(program), FInfo(info), FRecords(calRecords(program, shape)) {
    }

    std::optional<TBackupWords> Read() override {
        if (!QlReadEeprom(FInfo.BoardNo)) return std::nullopt;
        TBackupWords w;
        if (!ReadRecords(FProgram, FInfo.BoardNo, FRecords, w)) return std::nullopt;
        TQlBoardIdInfo ids{};
        // Identity words are added only when the shape had them.
        if (FRecords.Identity) {
            if (!QlGetBoardInfo(FInfo.BoardNo, &ids)) return std::nullopt;
            addRecordWords(w, kIdentityBase, ids);
        }
        return w;
    }
    QString Refusal(const TBackupWords& w) const override {
        const TCalRecords r = calRecords(FProgram, w);
        // A negative channel count becomes zero channels, so every named channel is refused.
        const uint32_t channels = uint32_t(std::max(QlGetMaxChannelCount(FInfo.BoardNo), 0));
        const uint32_t modes = CalibrationModes(FProgram, FInfo);
        for (const auto& [channel, mode] : r.Dacs)
            if (channel >= channels || mode >= modes)
                return QStringLiteral("the board has %1 channels and %2 calibration modes; the "
                                      "words name channel %3, mode %4")
                    .arg(channels)
                    .arg(modes)
                    .arg(channel)
                    .arg(mode);
        for (const uint32_t channel : r.Adjs)
            if (channel >= channels)
                return QStringLiteral("the board has %1 channels; the words name channel %2")
                    .arg(channels)
                    .arg(channel);
        // Whole records take 2 words per adjustment, 3 per DAC record (4 on DSA boards) and the
        // identity's words; a data-acquisition DAC record with one word missing still counts 3, so
        // the sizes differ. Also refused: stray words, or identity words present or absent unlike
        // the shape the block was built from.
        size_t expected = r.Adjs.size() * 2 + r.Dacs.size() * (isDsa(FProgram) ? 4 : 3) +
                          (r.Identity ? sizeof(TQlBoardIdInfo) / 2 : 0);
        if (r.Stray || expected != w.size() || r.Identity != FRecords.Identity)
            return QStringLiteral("the words do not form whole calibration records");
        return {};
    }
    bool Write(const TBackupWords& w) override {
        const uint32_t board = FInfo.BoardNo;
        // The words go into the working copy, then a single QlWriteEeprom stores it.
        if (!SetCalibrationWorkingCopy(FProgram, board, w) || !QlWriteEeprom(board)) return false;
        // The calibration is stored before the identity, so a failed store leaves the serial.
        TQlBoardIdInfo ids{};
        // The identity is set only when its words form a record.
        if (recordFromWords(w, kIdentityBase, ids) && !QlSetBoardInfo(board, ids)) return false;
        // On data-acquisition boards each written DAC record goes to QlUpdateAiDacForTest; the
        // first failure stops.
        if (!isDsa(FProgram))
            for (const auto& [channel, mode] : calRecords(FProgram, w).Dacs)
                if (!QlUpdateAiDacForTest(board, channel, uint8_t(mode))) return false;
        return true;
    }

    // Reads each named record from the library's working copy into w at its address;
    // data-acquisition DAC records fill three words, one per field, and other records go through
    // addRecordWords. Returns false at the first failed get, leaving w partly filled.
    static bool ReadRecords(Program program, uint32_t board, const TCalRecords& r,
                            TBackupWords& w) {
        for (const auto& [channel, mode] : r.Dacs) {
            const uint32_t base = CalDacAddress(channel, mode);
            if (isDsa(program)) {
                dsa::TQlChannelCalDac cal{};
                if (!QlGetChannelCalDacDsa(board, channel, mode, &cal)) return false;
                addRecordWords(w, base, cal);
            } else {
                daq::TQlChannelCalDac cal{};
                if (!QlGetChannelCalDacDaq(board, channel, uint8_t(mode), &cal)) return false;
                w[base] = cal.Reference;
                w[base + 1] = cal.OffsetGnd;
                w[base + 2] = cal.OffsetSen;
            }
        }
        for (const uint32_t channel : r.Adjs) {
            TQlChannelCalAdj adj{};
            if (!QlGetChannelCalAdj(board, channel, &adj)) return false;
            addRecordWords(w, kCalAdjBase + 2 * channel, adj);
        }
        return true;
    }

private:
    Program FProgram;
    TBoardInfo FInfo;
    TCalRecords FRecords;
};

// The identity with the board's configuration, as the board information dialog edits it.
class TBoardInfoBlock final : public TRecordBlock<TQlBoardMiscInfoEx> {
public:
    // The block name is fixed, and the record is read by QlGetBoardInfoEx on both programs.
    TBoardInfoBlock(Program program, uint32_t board)
        : TRecordBlock(kBoardInfoBlock), FProgram(program), FBoard(board) {}

private:
    bool Get(TQlBoardMiscInfoEx& record) override { return QlGetBoardInfoEx(FBoard, &record); }
    // The setters differ by program; the data-acquisition one takes a pointer.
    bool Set(const TQlBoardMiscInfoEx& record) override {
        return isDsa(FProgram) ? QlSetBoardInfoExDsa(FBoard, record)
                               : QlSetBoardInfoExDaq(FBoard, &record);
    }
    Program FProgram;
    uint32_t FBoard;
};

// Words of one EEPROM device, as the register windows write them.
class TWordBlock final : public TEepromBlock {
public:
    // shape gives the addresses Read fetches; its word values are not used.
    TWordBlock(Program program, uint32_t board, uint32_t device, uint8_t side,
               const TBackupWords& shape)
        : TEepromBlock(WordBlock(program, device, side)), FProgram(program), FBoard(board),
          FDevice(device), FSide(side), FShape(shape) {}

    // Reads only the shape's addresses, each cut to 16 bits; any failed read fails the whole read.
    std::optional<TBackupWords> Read() override {
        TBackupWords w;
        for (const auto& [address, unused] : FShape) {
            uint32_t v = 0;
            const bool ok = isDsa(FProgram)
                                ? QlReadEepromExDsa(FBoard, FDevice, 0, address, &v)
                                : QlReadEepromExDaq(FBoard, FDevice, FSide, 0, address, &v);
            if (!ok) return std::nullopt;
            w[address] = uint16_t(v);
        }
        return w;
    }
    // Any words are accepted.
    QString Refusal(const TBackupWords&) const override { return {}; }
    // Word by word in address order; stops at the first failure with the earlier words already
    // written.
    bool Write(const TBackupWords& w) override {
        for (const auto& [address, word] : w) {
            const bool ok = isDsa(FProgram)
                                ? QlWriteEepromExDsa(FBoard, FDevice, 0, address, word)
                                : QlWriteEepromExDaq(FBoard, FDevice, FSide, 0, address, word);
            if (!ok) return false;
        }
        return true;
    }

private:
    Program FProgram;
    uint32_t FBoard, FDevice;
    uint8_t FSide;
    TBackupWords FShape;
};

} // namespace

// 0x100 words per channel and 4 per mode: channel 2, mode 3 gives 0x020C.
uint32_t CalDacAddress(uint32_t channel, uint32_t mode) {
    return channel * 0x100 + mode * 4;
}

// 4 on data-acquisition boards; on DSA boards 10 when the configuration register has PxiVariant
// set, else 8 with the main counter-adjustment block and 5 without.
uint32_t CalibrationModes(Program program, const TBoardInfo& info) {
    if (!isDsa(program)) return 4;
    const uint32_t v = RegisterValue(program, info.BoardNo, BoardConfig::Bar, BoardConfig::Address);
    if (v & BoardConfig::PxiVariant) return 10;
    return HasMainCntAdj(program, info.SpecInfo) ? 8 : 5;
}

QString CntAdjBlock(bool expansion) {
    return expansion ? QStringLiteral("cntadj-exp") : QStringLiteral("cntadj-main");
}

QString AdjustBlock(bool expansion) {
    return expansion ? QStringLiteral("adjust-exp") : QStringLiteral("adjust-main");
}

// DSA boards: "eeprom-<device>"; data-acquisition boards: "eeprom-<device>-main" or "-sub" by
// side, so device 2, side 1 gives "eeprom-2-sub".
QString WordBlock(Program program, uint32_t device, uint8_t side) {
    return isDsa(program) ? QStringLiteral("eeprom-%1").arg(device)
                          : QStringLiteral("eeprom-%1-%2")
                                .arg(device)
                                .arg(side ? QStringLiteral("sub") : QStringLiteral("main"));
}

// Tries the counter-adjustment and adjust names for both units, then the calibration names, board
// info and the raw-word pattern; null when nothing matches.
std::unique_ptr<TEepromBlock> MakeBlock(Program program, const TBoardInfo& info,
                                        const QString& name, const TBackupWords& shape) {
    for (const bool expansion : {false, true}) {
        if (name == CntAdjBlock(expansion))
            return std::make_unique<TCntAdjBlock>(program, info.BoardNo,
                                                  expansion ? TAdjUnit::Expansion : TAdjUnit::Main);
        if (name == AdjustBlock(expansion))
            return std::make_unique<TAdjustBlock>(info.BoardNo, expansion);
    }
    if (name == kCalibrationBlock || name == kCalibrationIdentityBlock)
        return std::make_unique<TCalibrationBlock>(program, info, name, shape);
    if (name == kBoardInfoBlock) return std::make_unique<TBoardInfoBlock>(program, info.BoardNo);
    static const QRegularExpression word(QStringLiteral("^eeprom-([0-9]+)(-(main|sub))?$"));
    const auto m = word.match(name);
    // The side suffix is required on data-acquisition boards and refused on DSA boards, and the
    // device must pass IsEepromDevice; "eeprom-2" on a data-acquisition board gives null.
    if (m.hasMatch()) {
        const uint32_t device = m.captured(1).toUInt();
        const uint8_t side = m.captured(3) == QLatin1String("sub") ? 1 : 0;
        if (IsEepromDevice(program, device) && m.hasCaptured(3) == !isDsa(program))
            return std::make_unique<TWordBlock>(program, info.BoardNo, device, side, shape);
    }
    return nullptr;
}

// Names every channel in every mode, and each channel's adjustment off DSA boards, then reads them
// without reloading, so the words are what the working copy holds now; null if any get fails.
std::optional<TBackupWords> CalibrationWorkingCopy(Program program, const TBoardInfo& info) {
    TCalRecords r;
    const uint32_t channels = uint32_t(std::max(QlGetMaxChannelCount(info.BoardNo), 0));
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t m = 0; m < CalibrationModes(program, info); ++m)
            r.Dacs.emplace(c, m);
        if (!isDsa(program)) r.Adjs.insert(c);
    }
    TBackupWords w;
    if (!TCalibrationBlock::ReadRecords(program, info.BoardNo, r, w)) return std::nullopt;
    return w;
}

// Records come from the addresses of w, so only the records w holds are set; stops at the first
// failure, leaving earlier records set.
bool SetCalibrationWorkingCopy(Program program, uint32_t board, const TBackupWords& w) {
    const TCalRecords r = calRecords(program, w);
    for (const auto& [channel, mode] : r.Dacs) {
        const uint32_t base = CalDacAddress(channel, mode);
        if (isDsa(program)) {
            dsa::TQlChannelCalDac cal{};
            if (!recordFromWords(w, base, cal) || !QlSetChannelCalDacDsa(board, channel, mode, cal))
                return false;
        } else {
            // Data-acquisition DAC fields are 8-bit, so only each word's low byte is kept.
            const daq::TQlChannelCalDac cal{uint8_t(w.at(base)), uint8_t(w.at(base + 1)),
                                            uint8_t(w.at(base + 2))};
            if (!QlSetChannelCalDacDaq(board, channel, uint8_t(mode), &cal)) return false;
        }
    }
    for (const uint32_t channel : r.Adjs) {
        TQlChannelCalAdj adj{};
        if (!recordFromWords(w, kCalAdjBase + 2 * channel, adj) ||
            !QlSetChannelCalAdj(board, channel, adj))
            return false;
    }
    return true;
}
