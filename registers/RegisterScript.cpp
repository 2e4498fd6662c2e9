#include "registers/RegisterScript.h"

#include "platform/Convert.h"
#include "registers/RegisterFormat.h"

#include <optional>

namespace {

constexpr int32_t kBarCount = 3;
constexpr int32_t kLastAddress = 0x7FFF;

// A field as a hexadecimal number without prefix, covering all 32 bits; none when the field
// is empty or no such number. Fields are taken as they stand: a blank makes them none.
std::optional<uint32_t> hexField(const QStringList& fields, int index) {
    if (index >= fields.size()) return std::nullopt;
    const auto v = TryStrToInt(QStringLiteral("$") + fields[index]);
    if (!v) return std::nullopt;
    return uint32_t(*v);
}

QString lineTag(int line) {
    return QStringLiteral("%1").arg(line, 2);
}

QString hex(uint32_t v) {
    return QString::number(v, 16).toUpper();
}

} // namespace

QStringList RunRegisterScript(Program program, int32_t board, const QString& script) {
    QStringList log;
    bool failed = false;
    const QStringList lines = script.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty()) continue;
        const QStringList fields = line.split(u':');
        // Bar and address are signed: a pattern of 0x80000000 or more is out of range.
        const int32_t bar = int32_t(hexField(fields, 0).value_or(uint32_t(-1)));
        const int32_t address = int32_t(hexField(fields, 1).value_or(uint32_t(-1)));
        if (bar < 0 || bar >= kBarCount) {
            log << QStringLiteral("Error(L%1): Invalid BarNo").arg(lineTag(n));
            failed = true;
            continue;
        }
        if (address < 0 || address > kLastAddress) {
            log << QStringLiteral("Error(L%1): Invalid Address").arg(lineTag(n));
            failed = true;
            continue;
        }
        // Data is a full 32-bit pattern: 80000000 and above are written like any other value.
        if (const auto data = hexField(fields, 2)) {
            if (!WriteRegister(program, uint32_t(board), uint32_t(bar), uint32_t(address), *data)) {
                log << QStringLiteral("Error(L%1): QlWriteDword(%2, %3, 0x%4, 0x%5)")
                           .arg(lineTag(n))
                           .arg(board)
                           .arg(bar)
                           .arg(hex(uint32_t(address)), hex(*data));
                failed = true;
            }
            continue;
        }
        const TRegisterRead read =
            ReadRegister(program, uint32_t(board), uint32_t(bar), uint32_t(address));
        if (read.error) {
            log << QStringLiteral("Error(L%1): QlReadDword(%2, %3, 0x%4): %5")
                       .arg(lineTag(n))
                       .arg(board)
                       .arg(bar)
                       .arg(hex(uint32_t(address)), QString::fromStdString(*read.error));
            failed = true;
            continue;
        }
        log << QStringLiteral("Read(L%1) 0x%2").arg(lineTag(n), IntToHex(read.value, 8));
    }
    if (!failed) log << QStringLiteral("Execute Ok!");
    return log;
}
