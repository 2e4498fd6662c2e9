/*
 * Reads and writes one 32-bit board register. The dynamic-signal program uses the Ex entries and
 * every other program uses the plain ones. A read that returns all ones only becomes an error when
 * the library also reports a failure for that board. Writes pass on the library's boolean
 * unchanged.
 */
#include "registers/RegisterAccess.h"

#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "platform/Convert.h"

namespace {

// What a failed read returns, but also a value a register can really hold, so this alone proves
// nothing.
constexpr uint32_t kFailedRead = 0xFFFFFFFF;

} // namespace

TRegisterRead ReadRegister(Program program, uint32_t board, uint32_t bar, uint32_t address) {
    TRegisterRead read;
    read.value =
        isDsa(program) ? QlReadDwordEx(board, bar, address) : QlReadDword(board, bar, address);
    if (read.value != kFailedRead) return read;
    // No reported failure means the all-ones value is kept as a real reading with no error.
    if (const auto failure = LastCallFailure(program, int32_t(board)))
        read.error = QString::fromStdString(failure->text);
    return read;
}

bool WriteRegister(Program program, uint32_t board, uint32_t bar, uint32_t address,
                   uint32_t value) {
    return isDsa(program) ? QlWriteDwordEx(board, bar, address, value)
                          : QlWriteDword(board, bar, address, value);
}

uint32_t MaskToType(uint32_t value, TRegDataType type) {
    switch (type) {
    case TRegDataType::Byte:
        return value & 0xFF;
    case TRegDataType::Word:
        return value & 0xFFFF;
    case TRegDataType::Dword:
        break;
    }
    return value;
}

QString FormatRegister(uint32_t value, TRegDataType type) {
    const int digits = type == TRegDataType::Byte ? 2 : type == TRegDataType::Word ? 4 : 8;
    return IntToHex(MaskToType(value, type), digits);
}
