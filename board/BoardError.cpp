/*
 * Turns the board libraries' last-error codes into the text the user is shown, and finds the
 * reason a library call failed. LastCallFailure first takes this thread's note of a call through
 * an empty slot. Only when there is none does it read the library's LastError parameter for the
 * group and map it through BoardErrorText.
 */
#include "board/BoardError.h"

#include "board/BoardLibrary.h"
#include "board/ErrorCodes.h"
#include "board/ParamIds.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Holds the texts both libraries share. Lookup is a linear scan, so order does not matter and a
// code listed twice would return its first text.
constexpr std::array<std::pair<int32_t, const char*>, 26> kCommonTexts{{
    {QlError::None, ""},
    {QlError::BoardNotFound, "Board not Found"},
    {QlError::CannotOpenBoard, "Cannot open Board"},
    {QlError::MasterNotExists, "Master Board not Exists"},
    {QlError::AlreadyStarted, "Acq. already started"},
    {QlError::NotStarted, "Acq. not started"},
    {QlError::NoChannels, "Must added channel 1 or more"},
    {QlError::CannotConfigure, "Cannot Configure"},
    {QlError::CannotStart, "Cannot Start"},
    {QlError::CannotUpdateCalInfo, "Cannot update cal. Info"},
    {QlError::InvalidBoardNo, "Invalid Board No."},
    {QlError::InvalidChannelNo, "Invalid Channel No."},
    {QlError::InvalidChannelCount, "Invalid Channel Count"},
    {QlError::InvalidValue, "Invalid parameter Value"},
    {QlError::InvalidParamId, "Invalid parameter ID"},
    {QlError::InvalidIoctlCode, "Invalid IOCTL CODE"},
    {QlError::NotSupported, "Cannot supported function"},
    {QlError::CannotOpenDma, "Cannot open DMA"},
    {QlError::CannotStartDma, "Cannot start DMA"},
    {QlError::NoDmaBuffer, "Not Assigned DMA Buffer"},
    {QlError::InvalidBlockCount, "Invalid Block Count"},
    {QlError::DmaError, "DMA Error"},
    {QlError::FifoFull, "FIFO Full Error"},
    {QlError::InterruptNotCleared, "Interrupt is not Cleared"},
    {QlError::BufferOverwrite, "Buffer Overwrite"},
    {QlError::Timeout, "Timeout"},
}};

} // namespace

// The two program-specific codes are tested before the shared table. For example, 0x207 under Dsa
// skips the first test, is not in the table, and yields "Unknown Error".
std::string BoardErrorText(Program program, int32_t code) {
    if (code == QlError::CannotAssignMaster && program == Program::Daq)
        return "Connot Assign Master board";
    if (code == QlError::NoX64Dma && program == Program::Dsa) return "Cannot support x64 DMA";
    const auto it = std::find_if(kCommonTexts.begin(), kCommonTexts.end(),
                                 [code](const auto& e) { return e.first == code; });
    return it != kCommonTexts.end() ? it->second : "Unknown Error";
}

std::optional<CallFailure> LastCallFailure(Program program, int32_t group) {
    // This is checked first and consumed, so a later failure on this thread cannot report the same
    // missing entry again.
    if (const char* missing = TakeMissingEntry())
        return CallFailure{true, MissingEntryText(program, missing)};
    // Starts at 0 so that a read which writes nothing counts as "no reason" rather than leaving
    // garbage.
    uint32_t code = 0;
    QlGetParam(uint32_t(group), QlParam::LastError, &code);
    if (code == 0) return std::nullopt;
    return CallFailure{false, BoardErrorText(program, int32_t(code))};
}
