#pragma once

#include "board/Records.h"

#include <cstdint>

// X(slot, export, programs, result, arguments)
//   slot      C++ name of the slot (the export name; one slot per form where the two
//             libraries give one export name different arguments: suffix Daq / Dsa)
//   export    the exported symbol, as an identifier (stringified by the users of the list)
//   programs  Both, Daq or Dsa: which program binds this slot
//   result    bool for the one-byte success flag, int32_t for entries returning a count or channel
//   number
//             (also the byte count of the serial reads, the frame count of the CAN reads and
//             writes, -1 = failure, and the channel offset); the register and port reads return the
//             value read, the QlGetCurrentPos entries a 64-bit position, the GetChannelFactor
//             entries a float
//   arguments the parenthesised C parameter list, with parameter names
//
// Records the library fills go by pointer; input records by const pointer unless the library
// takes them by value: the identity block, adjustment pins, AI adjustment range, counter-
// adjustment EEPROM blocks and RS-485 properties in both libraries; in the dsa library also the
// miscellaneous block, analog and counter channel properties, DAC calibration, UART and CAN
// properties. The ...ByRef twins take the same record by const pointer.
// The daq library's analog-input property is the bare gain code byte, and its DI property
// setters read a 6-byte copy of the record's head; the dsa setters take 40 bytes by value.
// Plain byte buffers: QlGetSpecInfo fills 52 bytes, the short counter property is 3 bytes.
// The serial-device entries take a 0 before the address (`reserved`); the daq library adds the
// board side before it.
// Entries bound but never called follow their neighbours: per-board channel, data and property
// entries mirror their group forms; QlGetNewBoardCount/QlGetOldBoardCount return counts;
// QlClose, QlStart, QlStop, QlConfigure take the board; QlSetBuffer/QlSyncSetBuffer a DMA block
// count; QlRead, QlReadEasy, QlSyncRead, QlSyncReadEasy copy one block and the ...ReadBlock and
// ...ReadEasyEx forms R blocks into float / counter / DI arrays as the LV read does;
// QlGetData/QlSyncGetData take the analog read positions only; QlGetDataEx1, QlGetDataSkipEx and
// QlSyncGetDataSkipEx take the skipping read records, QlSyncGetDataEx3 the plain ones;
// QlGetCurrentPosEx/QlGetCurrentPosTest return the position as QlGetCurrentPos does;
// QlSetBoardInfoCal writes the identity block by value; QlReadByte reads like QlReadDword;
// QlReadPort.../QlWritePort... address an I/O port of the board; QlReadyDataRS485/Uart tell
// whether received bytes wait; QlReadCAN reads frames as QlWriteCAN writes them; QlSpeakerPlay
// takes frequency and duration, QlSpeakerOnBeep a duration; encoder pulse counts are integers.
// clang-format off
#define QL_ENTRIES(X) \
    X(QlInitialBoards, QlInitialBoards, Both, bool, ()) \
    X(QlGetBoardCount, QlGetBoardCount, Both, int32_t, ()) \
    X(QlGetNewBoardCount, QlGetNewBoardCount, Dsa, int32_t, ()) \
    X(QlGetOldBoardCount, QlGetOldBoardCount, Dsa, int32_t, ()) \
    X(QlGetSpecInfo, QlGetSpecInfo, Both, bool, (uint32_t board, uint8_t* info)) \
    X(QlGetSpecInfoExDaq, QlGetSpecInfoEx, Daq, bool, (uint32_t board, daq::TQlBoardSpecInfoEx* info)) \
    X(QlGetSpecInfoExDsa, QlGetSpecInfoEx, Dsa, bool, (uint32_t board, dsa::TQlBoardSpecInfoEx* info)) \
    X(QlGetPciInfo, QlGetPciInfo, Both, bool, (uint32_t board, TQlBoardPciInfo* info)) \
    X(QlGetBoardInfo, QlGetBoardInfo, Both, bool, (uint32_t board, TQlBoardIdInfo* info)) \
    X(QlGetBoardInfoEx, QlGetBoardInfoEx, Both, bool, (uint32_t board, TQlBoardMiscInfoEx* info)) \
    X(QlSetBoardInfo, QlSetBoardInfo, Both, bool, (uint32_t board, TQlBoardIdInfo info)) \
    X(QlSetBoardInfoExDaq, QlSetBoardInfoEx, Daq, bool, (uint32_t board, const TQlBoardMiscInfoEx* info)) \
    X(QlSetBoardInfoExDsa, QlSetBoardInfoEx, Dsa, bool, (uint32_t board, TQlBoardMiscInfoEx info)) \
    X(QlSetBoardInfoCal, QlSetBoardInfoCal, Both, bool, (uint32_t board, TQlBoardIdInfo info)) \
    X(QlGetSystemSt, QlGetSystemSt, Both, bool, (uint32_t board, uint8_t* reserved, uint8_t* isBoard64, int32_t* bridgeState)) \
    X(QlCheckDllLoadSt, QlCheckDllLoadSt, Daq, bool, ()) \
    X(QlSampleRateCheck, QlSampleRateCheck, Dsa, bool, (uint32_t board, uint32_t wantedRateBits, uint32_t* possibleRateBits)) \
    X(QlOpen, QlOpen, Both, bool, (uint32_t board)) \
    X(QlClose, QlClose, Both, bool, (uint32_t board)) \
    X(QlStart, QlStart, Both, bool, (uint32_t board)) \
    X(QlStop, QlStop, Both, bool, (uint32_t board)) \
    X(QlSyncSetMaster, QlSyncSetMaster, Both, bool, (uint32_t board)) \
    X(QlSyncSetSlaveMaster, QlSyncSetSlaveMaster, Both, bool, (uint32_t board)) \
    X(QlSyncAddSlave, QlSyncAddSlave, Both, bool, (uint32_t board)) \
    X(QlSyncClose, QlSyncClose, Both, bool, (uint32_t board)) \
    X(QlSyncClear, QlSyncClear, Both, bool, ()) \
    X(QlSyncStart, QlSyncStart, Both, bool, (uint32_t board)) \
    X(QlSyncStop, QlSyncStop, Both, bool, (uint32_t board)) \
    X(QlGetParam, QlGetParam, Both, bool, (uint32_t board, uint32_t id, uint32_t* value)) \
    X(QlSetParam, QlSetParam, Both, bool, (uint32_t board, uint32_t id, uint32_t value)) \
    X(QlUpdateParams, QlUpdateParams, Both, bool, (uint32_t board, uint32_t selector)) \
    X(QlConfigure, QlConfigure, Both, bool, (uint32_t board)) \
    X(QlSetBuffer, QlSetBuffer, Both, bool, (uint32_t board, uint32_t blockCount)) \
    X(QlSyncSetParam, QlSyncSetParam, Both, bool, (uint32_t board, uint32_t id, uint32_t value)) \
    X(QlSyncUpdateParams, QlSyncUpdateParams, Both, bool, (uint32_t board, uint32_t selector)) \
    X(QlSyncConfigure, QlSyncConfigure, Both, bool, (uint32_t board)) \
    X(QlSyncSetBuffer, QlSyncSetBuffer, Both, bool, (uint32_t board, uint32_t blockCount)) \
    X(QlRead, QlRead, Both, bool, (uint32_t board, float* ai, int32_t* ctr, uint32_t* di)) \
    X(QlReadBlock, QlReadBlock, Both, bool, (uint32_t board, int32_t blockCount, float* ai, int32_t* ctr, uint32_t* di)) \
    X(QlReadEasy, QlReadEasy, Both, bool, (uint32_t board, float* ai, int32_t* ctr, uint32_t* di)) \
    X(QlReadEasyEx, QlReadEasyEx, Both, bool, (uint32_t board, int32_t blockCount, float* ai, int32_t* ctr, uint32_t* di)) \
    X(QlGetDataDaq, QlGetData, Daq, bool, (uint32_t board, daq::TQlBoardReadData* ai)) \
    X(QlGetDataDsa, QlGetData, Dsa, bool, (uint32_t board, dsa::TQlBoardReadData* ai)) \
    X(QlGetDataExDaq, QlGetDataEx, Daq, bool, (uint32_t board, daq::TQlBoardReadData* ai, daq::TQlBoardReadData* ctr, daq::TQlBoardReadData* di)) \
    X(QlGetDataExDsa, QlGetDataEx, Dsa, bool, (uint32_t board, dsa::TQlBoardReadData* ai, dsa::TQlBoardReadData* ctr, dsa::TQlBoardReadData* di)) \
    X(QlGetDataEx1, QlGetDataEx1, Dsa, bool, (uint32_t board, dsa::TQlBoardReadDataAdv* ai, dsa::TQlBoardReadDataAdv* ctr, dsa::TQlBoardReadDataAdv* di)) \
    X(QlGetDataSkipEx, QlGetDataSkipEx, Dsa, bool, (uint32_t board, dsa::TQlBoardReadDataAdv* ai, dsa::TQlBoardReadDataAdv* ctr, dsa::TQlBoardReadDataAdv* di)) \
    X(QlGetCurrentPos, QlGetCurrentPos, Both, int64_t, (uint32_t board)) \
    X(QlGetCurrentPosEx, QlGetCurrentPosEx, Dsa, int64_t, (uint32_t board)) \
    X(QlGetCurrentPosTest, QlGetCurrentPosTest, Dsa, int64_t, (uint32_t board)) \
    X(QlSyncRead, QlSyncRead, Both, bool, (uint32_t board, float* ai, int32_t* ctr, uint32_t* di)) \
    X(QlSyncReadBlock, QlSyncReadBlock, Both, bool, (uint32_t board, int32_t blockCount, float* ai, int32_t* ctr, uint32_t* di)) \
    X(QlSyncReadEasy, QlSyncReadEasy, Both, bool, (uint32_t board, float* ai, int32_t* ctr, uint32_t* di)) \
    X(QlSyncReadEasyEx, QlSyncReadEasyEx, Both, bool, (uint32_t board, int32_t blockCount, float* ai, int32_t* ctr, uint32_t* di)) \
    X(QlSyncReadEasyEx_LV, QlSyncReadEasyEx_LV, Both, bool, (uint32_t board, uint32_t* boardsB, int32_t blockCount, float* ai, int32_t* ctr, uint32_t* di)) \
    X(QlSyncGetDataDaq, QlSyncGetData, Daq, bool, (uint32_t board, daq::TQlBoardReadData* ai)) \
    X(QlSyncGetDataDsa, QlSyncGetData, Dsa, bool, (uint32_t board, dsa::TQlBoardReadData* ai)) \
    X(QlSyncGetDataExDaq, QlSyncGetDataEx, Daq, bool, (uint32_t board, daq::TQlBoardReadData* ai, daq::TQlBoardReadData* ctr, daq::TQlBoardReadData* di)) \
    X(QlSyncGetDataExDsa, QlSyncGetDataEx, Dsa, bool, (uint32_t board, dsa::TQlBoardReadData* ai, dsa::TQlBoardReadData* ctr, dsa::TQlBoardReadData* di)) \
    X(QlSyncGetDataEx1, QlSyncGetDataEx1, Dsa, bool, (uint32_t board, dsa::TQlBoardReadDataAdv* ai, dsa::TQlBoardReadDataAdv* ctr, dsa::TQlBoardReadDataAdv* di)) \
    X(QlSyncGetDataEx3, QlSyncGetDataEx3, Dsa, bool, (uint32_t board, dsa::TQlBoardReadData* ai, dsa::TQlBoardReadData* ctr, dsa::TQlBoardReadData* di)) \
    X(QlSyncGetDataEx4, QlSyncGetDataEx4, Both, bool, (uint32_t board, uint32_t* boardsA, int32_t* readyBlocks, uint32_t* boardsB)) \
    X(QlSyncGetDataSkipEx, QlSyncGetDataSkipEx, Dsa, bool, (uint32_t board, dsa::TQlBoardReadDataAdv* ai, dsa::TQlBoardReadDataAdv* ctr, dsa::TQlBoardReadDataAdv* di)) \
    X(QlAddChannel, QlAddChannel, Both, bool, (uint32_t board, uint32_t channel)) \
    X(QlGetMaxChannelCount, QlGetMaxChannelCount, Both, int32_t, (uint32_t board)) \
    X(QlGetChannelCount, QlGetChannelCount, Both, int32_t, (uint32_t board)) \
    X(QlGetChannelNo, QlGetChannelNo, Both, int32_t, (uint32_t board, uint32_t index)) \
    X(QlClearChannels, QlClearChannels, Both, bool, (uint32_t board)) \
    X(QlGetChannelPropDaq, QlGetChannelProp, Daq, bool, (uint32_t board, uint32_t channel, uint8_t* gainCode)) \
    X(QlGetChannelPropDsa, QlGetChannelProp, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelProp* prop)) \
    X(QlSetChannelPropDaq, QlSetChannelProp, Daq, bool, (uint32_t board, uint32_t channel, uint8_t gainCode)) \
    X(QlSetChannelPropDsa, QlSetChannelProp, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelProp prop)) \
    X(QlSetChannelPropByRefDaq, QlSetChannelPropByRef, Daq, bool, (uint32_t board, uint32_t channel, const uint8_t* gainCode)) \
    X(QlSetChannelPropByRefDsa, QlSetChannelPropByRef, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelProp* prop)) \
    X(QlGetChannelPropEx, QlGetChannelPropEx, Daq, bool, (uint32_t board, uint32_t channel, TQlChannelPropEx* prop)) \
    X(QlGetAIChannelPropICP, QlGetAIChannelPropICP, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelPropICP* icp)) \
    X(QlSetAIChannelPropICP, QlSetAIChannelPropICP, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelPropICP* icp)) \
    X(QlSetAIChannelPropICPByRef, QlSetAIChannelPropICPByRef, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelPropICP* icp)) \
    X(QlGetChannelFactor, QlGetChannelFactor, Dsa, float, (uint32_t board, uint32_t channel)) \
    X(QlGetChannelOffset, QlGetChannelOffset, Dsa, int32_t, (uint32_t board, uint32_t channel)) \
    X(QlSyncAddChannel, QlSyncAddChannel, Both, bool, (uint32_t board, uint32_t channel)) \
    X(QlSyncGetMaxChannelCount, QlSyncGetMaxChannelCount, Both, int32_t, (uint32_t board)) \
    X(QlSyncGetChannelCount, QlSyncGetChannelCount, Both, int32_t, (uint32_t board)) \
    X(QlSyncGetChannelNo, QlSyncGetChannelNo, Both, int32_t, (uint32_t board, uint32_t index)) \
    X(QlSyncClearChannels, QlSyncClearChannels, Both, bool, (uint32_t board)) \
    X(QlSyncGetChannelPropDaq, QlSyncGetChannelProp, Daq, bool, (uint32_t board, uint32_t channel, uint8_t* gainCode)) \
    X(QlSyncGetChannelPropDsa, QlSyncGetChannelProp, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelProp* prop)) \
    X(QlSyncSetChannelPropDaq, QlSyncSetChannelProp, Daq, bool, (uint32_t board, uint32_t channel, uint8_t gainCode)) \
    X(QlSyncSetChannelPropDsa, QlSyncSetChannelProp, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelProp prop)) \
    X(QlSyncSetChannelPropByRefDaq, QlSyncSetChannelPropByRef, Daq, bool, (uint32_t board, uint32_t channel, const uint8_t* gainCode)) \
    X(QlSyncSetChannelPropByRefDsa, QlSyncSetChannelPropByRef, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelProp* prop)) \
    X(QlSyncGetChannelPropEx, QlSyncGetChannelPropEx, Daq, bool, (uint32_t board, uint32_t channel, TQlChannelPropEx* prop)) \
    X(QlSyncGetAIChannelPropICP, QlSyncGetAIChannelPropICP, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelPropICP* icp)) \
    X(QlSyncSetAIChannelPropICP, QlSyncSetAIChannelPropICP, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelPropICP* icp)) \
    X(QlSyncSetAIChannelPropICPByRef, QlSyncSetAIChannelPropICPByRef, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelPropICP* icp)) \
    X(QlSyncGetChannelFactor, QlSyncGetChannelFactor, Dsa, float, (uint32_t board, uint32_t channel)) \
    X(QlSyncGetChannelOffset, QlSyncGetChannelOffset, Dsa, int32_t, (uint32_t board, uint32_t channel)) \
    X(QlAddChannelCTRDaq, QlAddChannelCTR, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelCTR* ctr)) \
    X(QlAddChannelCTRDsa, QlAddChannelCTR, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelCTR* ctr)) \
    X(QlAddChannelCTRByRefDaq, QlAddChannelCTRByRef, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelCTR* ctr)) \
    X(QlAddChannelCTRByRefDsa, QlAddChannelCTRByRef, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelCTR* ctr)) \
    X(QlGetMaxChannelCountCTR, QlGetMaxChannelCountCTR, Both, int32_t, (uint32_t board)) \
    X(QlGetChannelCountCTR, QlGetChannelCountCTR, Both, int32_t, (uint32_t board)) \
    X(QlGetChannelNoCTR, QlGetChannelNoCTR, Both, int32_t, (uint32_t board, uint32_t index)) \
    X(QlClearChannelsCTR, QlClearChannelsCTR, Both, bool, (uint32_t board)) \
    X(QlGetChannelCTRDaq, QlGetChannelCTR, Daq, bool, (uint32_t board, uint32_t channel, daq::TQlChannelCTR* ctr)) \
    X(QlGetChannelCTRDsa, QlGetChannelCTR, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelCTR* ctr)) \
    X(QlGetChannelPropCTRDaq, QlGetChannelPropCTR, Daq, bool, (uint32_t board, uint32_t channel, daq::TQlChannelPropCTR* prop)) \
    X(QlGetChannelPropCTRDsa, QlGetChannelPropCTR, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelPropCTR* prop)) \
    X(QlSetChannelPropCTRDaq, QlSetChannelPropCTR, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelPropCTR* prop)) \
    X(QlSetChannelPropCTRDsa, QlSetChannelPropCTR, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelPropCTR prop)) \
    X(QlSetChannelPropCTRByRefDaq, QlSetChannelPropCTRByRef, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelPropCTR* prop)) \
    X(QlSetChannelPropCTRByRefDsa, QlSetChannelPropCTRByRef, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelPropCTR* prop)) \
    X(QlGetChannelPropSuperCTR, QlGetChannelPropSuperCTR, Daq, bool, (uint32_t board, uint32_t channel, daq::TQlChannelPropSuperCTR* prop)) \
    X(QlSetChannelPropSuperCTR, QlSetChannelPropSuperCTR, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelPropSuperCTR* prop)) \
    X(QlSetChannelPropSuperCTRByRef, QlSetChannelPropSuperCTRByRef, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelPropSuperCTR* prop)) \
    X(QlGetChannelPropCTRUpTo10073, QlGetChannelPropCTRUpTo10073, Daq, bool, (uint32_t board, uint32_t channel, uint8_t* prop)) \
    X(QlSetChannelPropCTRUpTo10073, QlSetChannelPropCTRUpTo10073, Daq, bool, (uint32_t board, uint32_t channel, const uint8_t* prop)) \
    X(QlSetChannelPropCTRUpTo10073ByRef, QlSetChannelPropCTRUpTo10073ByRef, Daq, bool, (uint32_t board, uint32_t channel, const uint8_t* prop)) \
    X(QlSyncAddChannelCTRDaq, QlSyncAddChannelCTR, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelCTR* ctr)) \
    X(QlSyncAddChannelCTRDsa, QlSyncAddChannelCTR, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelCTR* ctr)) \
    X(QlSyncAddChannelCTRByRefDaq, QlSyncAddChannelCTRByRef, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelCTR* ctr)) \
    X(QlSyncAddChannelCTRByRefDsa, QlSyncAddChannelCTRByRef, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelCTR* ctr)) \
    X(QlSyncGetMaxChannelCountCTR, QlSyncGetMaxChannelCountCTR, Both, int32_t, (uint32_t board)) \
    X(QlSyncGetChannelCountCTR, QlSyncGetChannelCountCTR, Both, int32_t, (uint32_t board)) \
    X(QlSyncGetChannelNoCTR, QlSyncGetChannelNoCTR, Both, int32_t, (uint32_t board, uint32_t index)) \
    X(QlSyncClearChannelsCTR, QlSyncClearChannelsCTR, Both, bool, (uint32_t board)) \
    X(QlSyncGetChannelCTRDaq, QlSyncGetChannelCTR, Daq, bool, (uint32_t board, uint32_t channel, daq::TQlChannelCTR* ctr)) \
    X(QlSyncGetChannelCTRDsa, QlSyncGetChannelCTR, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelCTR* ctr)) \
    X(QlSyncGetChannelPropCTRDaq, QlSyncGetChannelPropCTR, Daq, bool, (uint32_t board, uint32_t channel, daq::TQlChannelPropCTR* prop)) \
    X(QlSyncGetChannelPropCTRDsa, QlSyncGetChannelPropCTR, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelPropCTR* prop)) \
    X(QlSyncSetChannelPropCTRDaq, QlSyncSetChannelPropCTR, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelPropCTR* prop)) \
    X(QlSyncSetChannelPropCTRDsa, QlSyncSetChannelPropCTR, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelPropCTR prop)) \
    X(QlSyncSetChannelPropCTRByRefDaq, QlSyncSetChannelPropCTRByRef, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelPropCTR* prop)) \
    X(QlSyncSetChannelPropCTRByRefDsa, QlSyncSetChannelPropCTRByRef, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelPropCTR* prop)) \
    X(QlSyncGetChannelPropSuperCTR, QlSyncGetChannelPropSuperCTR, Daq, bool, (uint32_t board, uint32_t channel, daq::TQlChannelPropSuperCTR* prop)) \
    X(QlSyncSetChannelPropSuperCTR, QlSyncSetChannelPropSuperCTR, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelPropSuperCTR* prop)) \
    X(QlSyncGetChannelPropCTRUpTo10073, QlSyncGetChannelPropCTRUpTo10073, Daq, bool, (uint32_t board, uint32_t channel, uint8_t* prop)) \
    X(QlSyncSetChannelPropCTRUpTo10073, QlSyncSetChannelPropCTRUpTo10073, Daq, bool, (uint32_t board, uint32_t channel, const uint8_t* prop)) \
    X(QlSyncSetChannelPropCTRUpTo10073ByRef, QlSyncSetChannelPropCTRUpTo10073ByRef, Daq, bool, (uint32_t board, uint32_t channel, const uint8_t* prop)) \
    X(QlAddChannelDI, QlAddChannelDI, Both, bool, (uint32_t board, uint32_t channel, const TQlChannelDI* di)) \
    X(QlAddChannelDIByRef, QlAddChannelDIByRef, Both, bool, (uint32_t board, uint32_t channel, const TQlChannelDI* di)) \
    X(QlGetMaxChannelCountDI, QlGetMaxChannelCountDI, Both, int32_t, (uint32_t board)) \
    X(QlGetChannelCountDI, QlGetChannelCountDI, Both, int32_t, (uint32_t board)) \
    X(QlGetChannelNoDI, QlGetChannelNoDI, Both, int32_t, (uint32_t board, uint32_t index)) \
    X(QlClearChannelsDI, QlClearChannelsDI, Both, bool, (uint32_t board)) \
    X(QlGetChannelDI, QlGetChannelDI, Both, bool, (uint32_t board, uint32_t channel, TQlChannelDI* di)) \
    X(QlGetChannelPropDIDaq, QlGetChannelPropDI, Daq, bool, (uint32_t board, uint32_t channel, daq::TQlChannelPropDI* prop)) \
    X(QlGetChannelPropDIDsa, QlGetChannelPropDI, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelPropDI* prop)) \
    X(QlSetChannelPropDIDaq, QlSetChannelPropDI, Daq, bool, (uint32_t board, uint32_t channel, const uint8_t* propHead)) \
    X(QlSetChannelPropDIDsa, QlSetChannelPropDI, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelPropDIHead propHead)) \
    X(QlSetChannelPropDIByRefDaq, QlSetChannelPropDIByRef, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelPropDI* prop)) \
    X(QlSetChannelPropDIByRefDsa, QlSetChannelPropDIByRef, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelPropDI* prop)) \
    X(QlSyncAddChannelDI, QlSyncAddChannelDI, Both, bool, (uint32_t board, uint32_t channel, const TQlChannelDI* di)) \
    X(QlSyncAddChannelDIByRef, QlSyncAddChannelDIByRef, Both, bool, (uint32_t board, uint32_t channel, const TQlChannelDI* di)) \
    X(QlSyncGetMaxChannelCountDI, QlSyncGetMaxChannelCountDI, Both, int32_t, (uint32_t board)) \
    X(QlSyncGetChannelCountDI, QlSyncGetChannelCountDI, Both, int32_t, (uint32_t board)) \
    X(QlSyncGetChannelNoDI, QlSyncGetChannelNoDI, Both, int32_t, (uint32_t board, uint32_t index)) \
    X(QlSyncClearChannelsDI, QlSyncClearChannelsDI, Both, bool, (uint32_t board)) \
    X(QlSyncGetChannelDI, QlSyncGetChannelDI, Both, bool, (uint32_t board, uint32_t channel, TQlChannelDI* di)) \
    X(QlSyncGetChannelPropDIDaq, QlSyncGetChannelPropDI, Daq, bool, (uint32_t board, uint32_t channel, daq::TQlChannelPropDI* prop)) \
    X(QlSyncGetChannelPropDIDsa, QlSyncGetChannelPropDI, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelPropDI* prop)) \
    X(QlSyncSetChannelPropDIDaq, QlSyncSetChannelPropDI, Daq, bool, (uint32_t board, uint32_t channel, const uint8_t* propHead)) \
    X(QlSyncSetChannelPropDIDsa, QlSyncSetChannelPropDI, Dsa, bool, (uint32_t board, uint32_t channel, dsa::TQlChannelPropDIHead propHead)) \
    X(QlSyncSetChannelPropDIByRefDaq, QlSyncSetChannelPropDIByRef, Daq, bool, (uint32_t board, uint32_t channel, const daq::TQlChannelPropDI* prop)) \
    X(QlSyncSetChannelPropDIByRefDsa, QlSyncSetChannelPropDIByRef, Dsa, bool, (uint32_t board, uint32_t channel, const dsa::TQlChannelPropDI* prop)) \
    X(QlGetAdjChannelProp, QlGetAdjChannelProp, Both, bool, (uint32_t board, uint32_t unit, TQlBoardAdjChannelProp* prop)) \
    X(QlSetAdjChannelProp, QlSetAdjChannelProp, Both, bool, (uint32_t board, uint32_t unit, TQlBoardAdjChannelProp prop)) \
    X(QlSetAdjChannelPropByRef, QlSetAdjChannelPropByRef, Both, bool, (uint32_t board, uint32_t unit, const TQlBoardAdjChannelProp* prop)) \
    X(QlGetChannelCalDacDaq, QlGetChannelCalDac, Daq, bool, (uint32_t board, uint32_t channel, uint8_t gainCode, daq::TQlChannelCalDac* cal)) \
    X(QlGetChannelCalDacDsa, QlGetChannelCalDac, Dsa, bool, (uint32_t board, uint32_t channel, uint32_t mode, dsa::TQlChannelCalDac* cal)) \
    X(QlSetChannelCalDacDaq, QlSetChannelCalDac, Daq, bool, (uint32_t board, uint32_t channel, uint8_t gainCode, const daq::TQlChannelCalDac* cal)) \
    X(QlSetChannelCalDacDsa, QlSetChannelCalDac, Dsa, bool, (uint32_t board, uint32_t channel, uint32_t mode, dsa::TQlChannelCalDac cal)) \
    X(QlGetChannelCalAdj, QlGetChannelCalAdj, Daq, bool, (uint32_t board, uint32_t channel, TQlChannelCalAdj* adj)) \
    X(QlSetChannelCalAdj, QlSetChannelCalAdj, Daq, bool, (uint32_t board, uint32_t channel, TQlChannelCalAdj adj)) \
    X(QlSetCalMode, QlSetCalMode, Both, bool, (uint32_t board, int32_t mode)) \
    X(QlUpdateAiDacForTest, QlUpdateAiDacForTest, Daq, bool, (uint32_t board, uint32_t channel, uint8_t gainCode)) \
    X(QlSyncGetChannelCalDacDaq, QlSyncGetChannelCalDac, Daq, bool, (uint32_t board, uint32_t channel, uint8_t gainCode, daq::TQlChannelCalDac* cal)) \
    X(QlSyncGetChannelCalDacDsa, QlSyncGetChannelCalDac, Dsa, bool, (uint32_t board, uint32_t channel, uint32_t mode, dsa::TQlChannelCalDac* cal)) \
    X(QlSyncSetChannelCalDacDaq, QlSyncSetChannelCalDac, Daq, bool, (uint32_t board, uint32_t channel, uint8_t gainCode, const daq::TQlChannelCalDac* cal)) \
    X(QlSyncSetChannelCalDacDsa, QlSyncSetChannelCalDac, Dsa, bool, (uint32_t board, uint32_t channel, uint32_t mode, dsa::TQlChannelCalDac cal)) \
    X(QlSyncGetChannelCalDacPair, QlSyncGetChannelCalDacPair, Daq, bool, (uint32_t board, uint32_t channel, uint8_t gainCode, daq::TQlChannelCalDac* cal)) \
    X(QlSyncSetChannelCalDacPair, QlSyncSetChannelCalDacPair, Daq, bool, (uint32_t board, uint32_t channel, uint8_t gainCode, const daq::TQlChannelCalDac* cal)) \
    X(QlSyncGetEncoderPulseCount, QlSyncGetEncoderPulseCount, Both, bool, (uint32_t board, uint32_t channel, int32_t* pulseCount)) \
    X(QlSyncSetEncoderPulseCount, QlSyncSetEncoderPulseCount, Both, bool, (uint32_t board, uint32_t channel, int32_t pulseCount)) \
    X(QlReadEepromForCntAdj, QlReadEepromForCntAdj, Both, bool, (uint32_t board, TQlBoardCntAdjCalData* data)) \
    X(QlWriteEepromForCntAdj, QlWriteEepromForCntAdj, Both, bool, (uint32_t board, TQlBoardCntAdjCalData data)) \
    X(QlReadEepromForExpCntAdj, QlReadEepromForExpCntAdj, Both, bool, (uint32_t board, TQlBoardExpCntAdjCalData* data)) \
    X(QlWriteEepromForExpCntAdj, QlWriteEepromForExpCntAdj, Both, bool, (uint32_t board, TQlBoardExpCntAdjCalData data)) \
    X(QlReadEeprom, QlReadEeprom, Both, bool, (uint32_t board)) \
    X(QlWriteEeprom, QlWriteEeprom, Both, bool, (uint32_t board)) \
    X(QlReadEepromExDaq, QlReadEepromEx, Daq, bool, (uint32_t board, uint32_t device, uint8_t side, uint32_t reserved, uint32_t address, uint32_t* value)) \
    X(QlReadEepromExDsa, QlReadEepromEx, Dsa, bool, (uint32_t board, uint32_t device, uint32_t reserved, uint32_t address, uint32_t* value)) \
    X(QlWriteEepromExDaq, QlWriteEepromEx, Daq, bool, (uint32_t board, uint32_t device, uint8_t side, uint32_t reserved, uint32_t address, uint32_t value)) \
    X(QlWriteEepromExDsa, QlWriteEepromEx, Dsa, bool, (uint32_t board, uint32_t device, uint32_t reserved, uint32_t address, uint32_t value)) \
    X(QlReadChip, QlReadChip, Daq, bool, (uint32_t board, uint32_t chip, uint32_t address, uint32_t* value)) \
    X(QlWriteChip, QlWriteChip, Daq, bool, (uint32_t board, uint32_t chip, uint32_t address, uint32_t value)) \
    X(QlReadDword, QlReadDword, Both, uint32_t, (uint32_t board, uint32_t bar, uint32_t address)) \
    X(QlWriteDword, QlWriteDword, Both, bool, (uint32_t board, uint32_t bar, uint32_t address, uint32_t value)) \
    X(QlReadDwordEx, QlReadDwordEx, Dsa, uint32_t, (uint32_t board, uint32_t bar, uint32_t address)) \
    X(QlWriteDwordEx, QlWriteDwordEx, Dsa, bool, (uint32_t board, uint32_t bar, uint32_t address, uint32_t value)) \
    X(QlReadByte, QlReadByte, Both, uint8_t, (uint32_t board, uint32_t bar, uint32_t address)) \
    X(QlWriteByte, QlWriteByte, Both, bool, (uint32_t board, uint32_t bar, uint32_t address, uint8_t value)) \
    X(QlReadPortByte, QlReadPortByte, Both, uint8_t, (uint32_t board, uint32_t port)) \
    X(QlReadPortWord, QlReadPortWord, Both, uint16_t, (uint32_t board, uint32_t port)) \
    X(QlReadPortDword, QlReadPortDword, Both, uint32_t, (uint32_t board, uint32_t port)) \
    X(QlWritePortByte, QlWritePortByte, Both, bool, (uint32_t board, uint32_t port, uint8_t value)) \
    X(QlWritePortWord, QlWritePortWord, Both, bool, (uint32_t board, uint32_t port, uint16_t value)) \
    X(QlWritePortDword, QlWritePortDword, Both, bool, (uint32_t board, uint32_t port, uint32_t value)) \
    X(QlOpenRS485, QlOpenRS485, Both, bool, (uint32_t board)) \
    X(QlCloseRS485, QlCloseRS485, Both, bool, (uint32_t board)) \
    X(QlGetPropRS485Daq, QlGetPropRS485, Daq, bool, (uint32_t board, daq::TQlBoardRs485Prop* prop)) \
    X(QlGetPropRS485Dsa, QlGetPropRS485, Dsa, bool, (uint32_t board, dsa::TQlBoardRs485Prop* prop)) \
    X(QlSetPropRS485Daq, QlSetPropRS485, Daq, bool, (uint32_t board, daq::TQlBoardRs485Prop prop)) \
    X(QlSetPropRS485Dsa, QlSetPropRS485, Dsa, bool, (uint32_t board, dsa::TQlBoardRs485Prop prop)) \
    X(QlSetPropRS485ByRefDaq, QlSetPropRS485ByRef, Daq, bool, (uint32_t board, const daq::TQlBoardRs485Prop* prop)) \
    X(QlSetPropRS485ByRefDsa, QlSetPropRS485ByRef, Dsa, bool, (uint32_t board, const dsa::TQlBoardRs485Prop* prop)) \
    X(QlReadyDataRS485, QlReadyDataRS485, Both, bool, (uint32_t board)) \
    X(QlReadRS485, QlReadRS485, Both, int32_t, (uint32_t board, uint8_t* buffer, uint32_t size)) \
    X(QlWriteRS485, QlWriteRS485, Both, bool, (uint32_t board, const uint8_t* data, uint32_t count)) \
    X(QlOpenUart, QlOpenUart, Dsa, bool, (uint32_t board)) \
    X(QlCloseUart, QlCloseUart, Dsa, bool, (uint32_t board)) \
    X(QlGetPropUart, QlGetPropUart, Dsa, bool, (uint32_t board, dsa::TQlBoardUartProp* prop)) \
    X(QlSetPropUart, QlSetPropUart, Dsa, bool, (uint32_t board, dsa::TQlBoardUartProp prop)) \
    X(QlReadyDataUart, QlReadyDataUart, Dsa, bool, (uint32_t board)) \
    X(QlReadUart, QlReadUart, Dsa, int32_t, (uint32_t board, uint8_t* buffer, uint32_t size)) \
    X(QlWriteUart, QlWriteUart, Dsa, bool, (uint32_t board, const uint8_t* data, uint32_t count)) \
    X(QlOpenCAN, QlOpenCAN, Both, bool, (uint32_t board)) \
    X(QlCloseCAN, QlCloseCAN, Both, bool, (uint32_t board)) \
    X(QlStartCAN, QlStartCAN, Both, bool, (uint32_t board)) \
    X(QlStopCAN, QlStopCAN, Both, bool, (uint32_t board)) \
    X(QlGetPropCAN, QlGetPropCAN, Both, bool, (uint32_t board, uint32_t canNo, TQlBoardCanProp* prop)) \
    X(QlSetPropCANDaq, QlSetPropCAN, Daq, bool, (uint32_t board, uint32_t canNo, const TQlBoardCanProp* prop)) \
    X(QlSetPropCANDsa, QlSetPropCAN, Dsa, bool, (uint32_t board, uint32_t canNo, TQlBoardCanProp prop)) \
    X(QlGetPropCANByRef, QlGetPropCANByRef, Both, bool, (uint32_t board, uint32_t canNo, TQlBoardCanProp* prop)) \
    X(QlSetPropCANByRef, QlSetPropCANByRef, Both, bool, (uint32_t board, uint32_t canNo, const TQlBoardCanProp* prop)) \
    X(QlReadCAN, QlReadCAN, Both, int32_t, (uint32_t board, TQlBoardCanFrame* frames, uint32_t count)) \
    X(QlReadCANRawFrame, QlReadCANRawFrame, Both, int32_t, (uint32_t board, const TQlCanRawFrame** frames)) \
    X(QlWriteCAN, QlWriteCAN, Both, int32_t, (uint32_t board, const TQlBoardCanFrame* frames, uint32_t count)) \
    X(QlSpeakerOn, QlSpeakerOn, Both, bool, (uint32_t board)) \
    X(QlSpeakerOff, QlSpeakerOff, Both, bool, (uint32_t board)) \
    X(QlSpeakerPlay, QlSpeakerPlay, Both, bool, (uint32_t board, uint32_t frequencyHz, uint32_t durationMs)) \
    X(QlSpeakerOnBeep, QlSpeakerOnBeep, Both, bool, (uint32_t board, uint32_t durationMs)) \
    X(QlSyncStartDataStore, QlSyncStartDataStore, Both, bool, (uint32_t board, const char* path)) \
    X(QlSyncStopDataStore, QlSyncStopDataStore, Both, bool, (uint32_t board)) \
    X(QlSyncOpenDataFile, QlSyncOpenDataFile, Both, bool, (const char* path)) \
    X(QlSyncOpenTornDataFile, QlSyncOpenTornDataFile, Both, bool, (const char* path, int32_t* blocks)) \
    X(QlSyncCloseDataFile, QlSyncCloseDataFile, Both, bool, ()) \
    X(QlSyncReadDataFile, QlSyncReadDataFile, Both, bool, (int32_t blockIndex, int32_t blockCount, float* ai, int32_t* ctr, uint32_t* di)) \
    X(QlSyncGetFileInfoFromFile, QlSyncGetFileInfoFromFile, Both, bool, (TQlStoreFileInfo* info)) \
    X(QlSyncGetBoardInfoFromFileDaq, QlSyncGetBoardInfoFromFile, Daq, bool, (daq::TQlStoreBoardInfo* boards)) \
    X(QlSyncGetBoardInfoFromFileDsa, QlSyncGetBoardInfoFromFile, Dsa, bool, (dsa::TQlStoreBoardInfo* boards)) \
    X(QlSyncGetChannelInfoFromFileDaq, QlSyncGetChannelInfoFromFile, Daq, bool, (daq::TQlStoreChannelInfo* channels)) \
    X(QlSyncGetChannelInfoFromFileDsa, QlSyncGetChannelInfoFromFile, Dsa, bool, (dsa::TQlStoreChannelInfo* channels))
// clang-format on
