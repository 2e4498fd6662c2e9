#pragma once

// The last-error codes of the board libraries (parameter QlParam::LastError). Both libraries
// share the numbering; [daq] and [dsa] mark a code only one of them gives.

#include <cstdint>

namespace QlError {

inline constexpr int32_t None = 0x000;

// Boards
inline constexpr int32_t BoardNotFound = 0x101;
inline constexpr int32_t CannotOpenBoard = 0x102;
inline constexpr int32_t MasterNotExists = 0x103;

// Acquisition
inline constexpr int32_t AlreadyStarted = 0x201;
inline constexpr int32_t NotStarted = 0x202;
inline constexpr int32_t NoChannels = 0x203;
inline constexpr int32_t CannotConfigure = 0x204;
inline constexpr int32_t CannotStart = 0x205;
inline constexpr int32_t CannotUpdateCalInfo = 0x206;
inline constexpr int32_t CannotAssignMaster = 0x207; // [daq]

// Arguments
inline constexpr int32_t InvalidBoardNo = 0x301;
inline constexpr int32_t InvalidChannelNo = 0x302;
inline constexpr int32_t InvalidChannelCount = 0x303;
inline constexpr int32_t InvalidValue = 0x304;
inline constexpr int32_t InvalidParamId = 0x305;
inline constexpr int32_t InvalidIoctlCode = 0x306;
inline constexpr int32_t NotSupported = 0x307;

// DMA and its buffers
inline constexpr int32_t CannotOpenDma = 0x401;
inline constexpr int32_t CannotStartDma = 0x402;
inline constexpr int32_t NoDmaBuffer = 0x701;
inline constexpr int32_t InvalidBlockCount = 0x702;
inline constexpr int32_t DmaError = 0x901;
inline constexpr int32_t FifoFull = 0x902;
inline constexpr int32_t InterruptNotCleared = 0x903;
inline constexpr int32_t BufferOverwrite = 0x904;

inline constexpr int32_t Timeout = 0xA01;
inline constexpr int32_t NoX64Dma = 0xA02; // [dsa]

} // namespace QlError
