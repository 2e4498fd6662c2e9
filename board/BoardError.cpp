#include "board/BoardError.h"

#include "board/BoardLibrary.h"
#include "board/ParamIds.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<int32_t, const char*>, 26> kCommonTexts{{
    {0x000, ""},
    {0x101, "Board not Found"},
    {0x102, "Cannot open Board"},
    {0x103, "Master Board not Exists"},
    {0x201, "Acq. already started"},
    {0x202, "Acq. not started"},
    {0x203, "Must added channel 1 or more"},
    {0x204, "Cannot Configure"},
    {0x205, "Cannot Start"},
    {0x206, "Cannot update cal. Info"},
    {0x301, "Invalid Board No."},
    {0x302, "Invalid Channel No."},
    {0x303, "Invalid Channel Count"},
    {0x304, "Invalid parameter Value"},
    {0x305, "Invalid parameter ID"},
    {0x306, "Invalid IOCTL CODE"},
    {0x307, "Cannot supported function"},
    {0x401, "Cannot open DMA"},
    {0x402, "Cannot start DMA"},
    {0x701, "Not Assigned DMA Buffer"},
    {0x702, "Invalid Block Count"},
    {0x901, "DMA Error"},
    {0x902, "FIFO Full Error"},
    {0x903, "Interrupt is not Cleared"},
    {0x904, "Buffer Overwrite"},
    {0xA01, "Timeout"},
}};

} // namespace

std::string BoardErrorText(Program program, int32_t code) {
    if (code == 0x207 && program == Program::Daq) return "Connot Assign Master board";
    if (code == 0xA02 && program == Program::Dsa) return "Cannot support x64 DMA";
    const auto it = std::find_if(kCommonTexts.begin(), kCommonTexts.end(),
                                 [code](const auto& e) { return e.first == code; });
    return it != kCommonTexts.end() ? it->second : "Unknown Error";
}

std::optional<CallFailure> LastCallFailure(Program program, int32_t group) {
    if (const char* missing = TakeMissingEntry())
        return CallFailure{true, MissingEntryText(program, missing)};
    uint32_t code = 0;
    QlGetParam(uint32_t(group), QlParam::LastError, &code);
    if (code == 0) return std::nullopt;
    return CallFailure{false, BoardErrorText(program, int32_t(code))};
}
