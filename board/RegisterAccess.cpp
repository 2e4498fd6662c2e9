#include "board/RegisterAccess.h"

#include "board/BoardError.h"
#include "board/BoardLibrary.h"
#include "board/ParamIds.h"

namespace {

constexpr uint32_t kFailedRead = 0xFFFFFFFF;

uint32_t lastError(uint32_t board) {
    uint32_t code = 0;
    QlGetParam(board, QlParam::LastError, &code);
    return code;
}

} // namespace

uint32_t RegisterValue(Program program, uint32_t board, uint32_t bar, uint32_t address) {
    return isDsa(program) ? QlReadDwordEx(board, bar, address) : QlReadDword(board, bar, address);
}

bool WriteRegister(Program program, uint32_t board, uint32_t bar, uint32_t address,
                   uint32_t value) {
    return isDsa(program) ? QlWriteDwordEx(board, bar, address, value)
                          : QlWriteDword(board, bar, address, value);
}

TRegisterRead ReadRegister(Program program, uint32_t board, uint32_t bar, uint32_t address) {
    // The library keeps its last error through later successful calls, so an error left by an
    // earlier call must not count against this one. Clearing it is refused with "Invalid
    // parameter ID" by a library that keeps it read-only, a reason no register read gives.
    TakeMissingEntry();
    uint32_t before = lastError(board);
    if (before != 0) {
        QlSetParam(board, QlParam::LastError, 0);
        before = lastError(board);
    }
    TRegisterRead read;
    read.value = RegisterValue(program, board, bar, address);
    if (read.value != kFailedRead) return read;
    if (const char* missing = TakeMissingEntry()) {
        read.error = MissingEntryText(program, missing);
        return read;
    }
    if (const uint32_t after = lastError(board); after != 0 && after != before)
        read.error = BoardErrorText(program, int32_t(after));
    return read;
}
