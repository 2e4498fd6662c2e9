/*
 * Turns raw received CAN frames into display and log text, turns the write-list editors' text into
 * entries, and turns entries into board frames. An entry keeps each value in a 16-byte slot as the
 * little-endian bytes of its type. ParseWriteCanInfo fills the slots, WriteCanValues reads them
 * back as text, and BuildCanFrames copies the type's leading bytes of each slot into one frame.
 */
#include "terminals/CanFrames.h"

#include "platform/Convert.h"

#include <QLocale>

#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

// Each Len is the count of slot bytes a frame carries for that type. The order must match Row
// below, because one data-type index selects both.
const TDataTypeRec kCanDataTypes[kCanDataTypeCount] = {
    {"Byte", 1},    {"Word", 2},  {"Dword", 4},  {"SmallInt", 2},
    {"Integer", 4}, {"Int64", 8}, {"Single", 4}, {"Double", 8},
};

namespace {

// Numbers the rows of kCanDataTypes, so a data-type index compares directly with these names.
enum Row { Byte, Word, Dword, SmallInt, Integer, Int64, Single, Double };

constexpr uint32_t kStandardIdMax = 0x7FF;
constexpr uint32_t kExtendedIdMax = 0x1FFFFFFF;

// The range an integer type takes; the 32-bit ones take every pattern a 32-bit number spells.
struct Range {
    int64_t low, high;
};
// Only the integer rows reach this. Dword, Integer and Int64 share the default, so their limits
// are those of the int32_t that StrToInt returns.
Range rangeOf(int row) {
    switch (row) {
    case Byte:
        return {0, 255};
    case Word:
        return {0, 65535};
    case SmallInt:
        return {-32768, 32767};
    default:
        return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    }
}

template <class T> void store(std::array<uint8_t, 16>& slot, T value) {
    std::memcpy(slot.data(), &value, sizeof value);
}
template <class T> T load(const std::array<uint8_t, 16>& slot) {
    T value;
    std::memcpy(&value, slot.data(), sizeof value);
    return value;
}

// std::to_chars with no precision gives the shortest text that reads back as the same value, so
// 0.1f shows as 0.1 rather than 0.100000001. The point is then replaced by the user's locale
// separator.
template <class T> QString shortest(T value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, int(end - text)).replace(u'.', QLocale().decimalPoint());
}

} // namespace

// Bit 31 of IdWord is the bus number, so the result is 0 or 1.
uint32_t CanFrameBus(const TQlCanRawFrame& frame) {
    return frame.IdWord >> 31;
}

// The low 24 bits of InfoWord are the frame's time stamp counter, which wraps after 16777215.
uint32_t CanFrameScnt(const TQlCanRawFrame& frame) {
    return frame.InfoWord & 0xFFFFFF;
}

QString CanFrameLine(const TQlCanRawFrame& f, bool hex) {
    if (hex) {
        QString line = IntToHex(f.IdWord, 8) + u' ' + IntToHex(f.InfoWord, 8) + u' ';
        for (uint8_t b : f.Data)
            line += IntToHex(b, 2) + u' ';
        return line;
    }
    // In the decoded form, bit 30 marks an extended ID and bit 29 a remote frame. A standard ID
    // sits in bits 18 to 28, so IdWord 0x048C0000 gives ArbID=291.
    const bool extended = (f.IdWord >> 30) & 1;
    const bool remote = (f.IdWord >> 29) & 1;
    const uint32_t id = extended ? f.IdWord & 0x1FFFFFFF : f.IdWord >> 18 & 0x7FF;
    // Bits 24 to 27 hold the data length and bits 28 to 31 hold the REC value. Lengths 9 to 15
    // match neither branch below and leave DATA empty.
    const uint32_t length = f.InfoWord >> 24 & 0xF;
    QString value;
    // Lengths 0 and 1 both show Data[0].
    if (length <= 1) {
        value = QString::number(f.Data[0]);
    } else if (length <= 8) {
        uint64_t v = 0;
        // The first byte is the highest: bytes 01 02 03 with length 3 give 0x010203, which is
        // 66051.
        for (uint32_t i = 0; i < length; ++i)
            v = v << 8 | f.Data[i];
        // Eight bytes are shown as a signed 64-bit number, fewer as unsigned.
        value = length == 8 ? QString::number(int64_t(v)) : QString::number(v);
    }
    return QStringLiteral("CAN=%1 %2 %3 ArbID=%4 REC=%5 DLEN=%6 SCNT=%7 DATA=%8")
        .arg(CanFrameBus(f))
        .arg(extended ? QStringLiteral("EID") : QStringLiteral("SID"))
        .arg(remote ? QStringLiteral("RMT") : QStringLiteral("NOR"))
        .arg(id)
        .arg(f.InfoWord >> 28)
        .arg(length)
        .arg(CanFrameScnt(f), 8, 10, QLatin1Char('0'))
        .arg(value);
}

QString CanLogLine(uint32_t previousScnt, uint32_t scnt, uintptr_t address) {
    QString line = QStringLiteral("%1\t%2\t%3")
                       .arg(previousScnt)
                       .arg(scnt)
                       .arg(IntToHex(uint32_t(address), 8));
    // The arrow marks a counter that went down, as when it wraps from 16777215 to 0. Only the low
    // 32 bits of the address are printed.
    if (previousScnt > scnt) line += QStringLiteral("\t<==============");
    return line;
}

TWriteCanInfo ParseWriteCanInfo(uint32_t bus, const QString& arbId, bool extended, bool remote,
                                int dataType, const QString& values) {
    const std::optional<int32_t> id = TryStrToInt(arbId.trimmed());
    if (!id || *id < 0) throw std::runtime_error("Arb. ID is invalid");
    if (uint32_t(*id) > (extended ? kExtendedIdMax : kStandardIdMax))
        throw std::runtime_error(extended ? "Arb. ID is invalid: an extended ID has 29 bits "
                                            "(at most 1FFFFFFF)"
                                          : "Arb. ID is invalid: a standard ID has 11 bits "
                                            "(at most 7FF)");
    if (dataType < 0 || dataType >= kCanDataTypeCount)
        throw std::runtime_error("Choose a data type");
    TWriteCanInfo info;
    info.Frame.CanNo = uint8_t(bus);
    info.Frame.ArbitrationId = uint32_t(*id);
    info.Frame.IsExtended = extended;
    info.Frame.IsRemote = remote;
    info.Frame.DataLength = kCanDataTypes[dataType].Len;
    info.DataType = dataType;
    // Blank and whitespace-only lines are skipped, so trailing newlines add no value. A 22nd real
    // value raises the error before it could pass the 21 slots.
    for (const QString& raw : values.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (info.DataCount == kCanDataSlots)
            throw std::runtime_error("The list holds at most 21 values");
        auto& slot = info.DataList[size_t(info.DataCount)];
        if (dataType == Single) {
            // A Single stores the 4 bytes of a float, rounded from the parsed double.
            store(slot, float(StrToFloat(line)));
        } else if (dataType == Double) {
            store(slot, StrToFloat(line));
        } else {
            const int32_t v = StrToInt(line);
            const Range r = rangeOf(dataType);
            if (v < r.low || v > r.high)
                throw std::runtime_error(
                    QStringLiteral("%1 is out of range for %2 (%3 to %4)")
                        .arg(line, QLatin1String(kCanDataTypes[dataType].TypeName))
                        .arg(r.low)
                        .arg(r.high)
                        .toStdString());
            // v is sign-extended to 8 bytes, so every type's leading bytes hold it. For example,
            // -1 as SmallInt reads back as -1, while -1 as Dword reads back as 4294967295.
            store(slot, int64_t(v)); // little-endian: the low bytes are the value
        }
        ++info.DataCount;
    }
    return info;
}

QStringList WriteCanValues(const TWriteCanInfo& info) {
    QStringList lines;
    for (int i = 0; i < info.DataCount; ++i) {
        const auto& slot = info.DataList[size_t(i)];
        // Each case reads only its type's leading bytes of the slot, mirroring what
        // ParseWriteCanInfo stored; Double is the default.
        switch (info.DataType) {
        case Byte:
            lines << QString::number(load<uint8_t>(slot));
            break;
        case Word:
            lines << QString::number(load<uint16_t>(slot));
            break;
        case Dword:
            lines << QString::number(load<uint32_t>(slot));
            break;
        case SmallInt:
            lines << QString::number(load<int16_t>(slot));
            break;
        case Integer:
            lines << QString::number(load<int32_t>(slot));
            break;
        case Int64:
            lines << QString::number(load<int64_t>(slot));
            break;
        case Single:
            lines << shortest(load<float>(slot));
            break;
        default:
            lines << shortest(load<double>(slot));
            break;
        }
    }
    return lines;
}

std::vector<TQlBoardCanFrame> BuildCanFrames(uint32_t bus,
                                             const std::vector<TWriteCanInfo>& entries) {
    std::vector<TQlBoardCanFrame> frames;
    for (const TWriteCanInfo& e : entries)
        for (int i = 0; i < e.DataCount; ++i) {
            // Zero-initialised, so bytes past DataLength stay 0. The frame takes the bus passed
            // in, not the entry's CanNo, and each value of an entry becomes its own frame with the
            // entry's ID.
            TQlBoardCanFrame f{};
            f.CanNo = uint8_t(bus);
            f.ArbitrationId = e.Frame.ArbitrationId;
            f.IsRemote = e.Frame.IsRemote;
            f.IsExtended = e.Frame.IsExtended;
            f.DataLength = kCanDataTypes[e.DataType].Len;
            std::memcpy(f.Data, e.DataList[size_t(i)].data(), f.DataLength);
            frames.push_back(f);
        }
    return frames;
}
