// Registers, I/O ports, EEPROM and calibration state: the entries both libraries export alike.

#include "simulator/common/ChannelAccess.h"
#include "simulator/core/SimAdjust.h"
#include "simulator/core/SimExports.h"

#include <cstring>

// Exports register, I/O port, EEPROM, calibration-mode and encoder-pulse entries. Reads go through
// lib().value with an all-ones fallback of the read's width. Writes go through lib().call and
// return bool. Port accesses copy sizeof(T) bytes through the buffer portBytes gives for the port,
// so the byte, word and dword forms share one template pair. Encoder pulse counts are kept per
// counter of the sync group.
QL_ENTRIES(QLSIM_DECLARE_COMMON)

using namespace sim;

namespace {

// What a read of a board that does not answer gives on the bus.
template <class T> constexpr T kNoAnswer = T(~T(0));

// memcpy reads the bytes without needing the port buffer to be aligned for T; on failure the
// result is kNoAnswer<T>, e.g. 0xFFFF for a word read.
template <class T> T readPort(const char* entry, uint32_t board, uint32_t port) {
    return lib().value<T>(entry, board, kNoAnswer<T>, [&](SimLibrary& s) {
        T v;
        std::memcpy(&v, s.portBytes(board, port, sizeof(T)), sizeof v);
        return v;
    });
}

// Stores value's bytes in host byte order into the sizeof(T) bytes that portBytes returns.
template <class T> bool writePort(const char* entry, uint32_t board, uint32_t port, T value) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        std::memcpy(s.portBytes(board, port, sizeof(T)), &value, sizeof value);
    });
}

} // namespace

// A failed read gives what the bus gives for no answer, and the last error says why.
uint32_t simReadDword(const char* entry, uint32_t board, uint32_t bar, uint32_t address) {
    // kNoAnswer<uint32_t> is 0xFFFFFFFF, the value returned when the call fails.
    return lib().value<uint32_t>(entry, board, kNoAnswer<uint32_t>, [&](SimLibrary& s) {
        return s.registers(board).readDword(bar, address);
    });
}
bool simWriteDword(const char* entry, uint32_t board, uint32_t bar, uint32_t address,
                   uint32_t value) {
    return lib().call(entry, board,
                      [&](SimLibrary& s) { s.registers(board).writeDword(bar, address, value); });
}

// These exports call the shared dword helpers, which other entries also use under their own names.
QL_EXPORT uint32_t QlReadDword(uint32_t b, uint32_t bar, uint32_t a) {
    return simReadDword(__func__, b, bar, a);
}
QL_EXPORT bool QlWriteDword(uint32_t b, uint32_t bar, uint32_t a, uint32_t v) {
    return simWriteDword(__func__, b, bar, a, v);
}
// A failed byte read returns 0xFF.
QL_EXPORT uint8_t QlReadByte(uint32_t b, uint32_t bar, uint32_t a) {
    return lib().value<uint8_t>(__func__, b, kNoAnswer<uint8_t>,
                                [&](SimLibrary& s) { return s.registers(b).readByte(bar, a); });
}
QL_EXPORT bool QlWriteByte(uint32_t b, uint32_t bar, uint32_t a, uint8_t v) {
    return lib().call(__func__, b, [&](SimLibrary& s) { s.registers(b).writeByte(bar, a, v); });
}

// Port reads of each width, each falling back to all ones of its width.
QL_EXPORT uint8_t QlReadPortByte(uint32_t b, uint32_t p) {
    return readPort<uint8_t>(__func__, b, p);
}
QL_EXPORT uint16_t QlReadPortWord(uint32_t b, uint32_t p) {
    return readPort<uint16_t>(__func__, b, p);
}
QL_EXPORT uint32_t QlReadPortDword(uint32_t b, uint32_t p) {
    return readPort<uint32_t>(__func__, b, p);
}
// Port writes of each width, returning only whether the call succeeded.
QL_EXPORT bool QlWritePortByte(uint32_t b, uint32_t p, uint8_t v) {
    return writePort(__func__, b, p, v);
}
QL_EXPORT bool QlWritePortWord(uint32_t b, uint32_t p, uint16_t v) {
    return writePort(__func__, b, p, v);
}
QL_EXPORT bool QlWritePortDword(uint32_t b, uint32_t p, uint32_t v) {
    return writePort(__func__, b, p, v);
}

// The calibration data the channel entries work on is a copy: reading the EEPROM discards
// changes not yet written, writing it stores them.
QL_EXPORT bool QlReadEeprom(uint32_t board) {
    // reloadCalibration discards the working copy and loads it again; commitCalibration below
    // stores it.
    return lib().call(__func__, board, [&](SimLibrary& s) { s.reloadCalibration(board); });
}

QL_EXPORT bool QlWriteEeprom(uint32_t board) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.commitCalibration(board); });
}

// mode goes to setCalMode without any range check here.
QL_EXPORT bool QlSetCalMode(uint32_t board, int32_t mode) {
    return lib().call(__func__, board, [&](SimLibrary& s) { s.setCalMode(board, mode); });
}

QL_EXPORT bool QlSyncGetEncoderPulseCount(uint32_t board, uint32_t channel, int32_t* pulseCount) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        // Encoder counts exist only for the group's counters, so channel is resolved with group
        // set to true.
        const ChannelRef ref = s.channel(board, true, ChannelKind::CTR, channel);
        deref(pulseCount) = ref.board.ctr[ref.local].encoderPulses;
    });
}

QL_EXPORT bool QlSyncSetEncoderPulseCount(uint32_t board, uint32_t channel, int32_t pulseCount) {
    return lib().call(__func__, board, [&](SimLibrary& s) {
        // Zero or negative counts are refused before the channel is looked up, leaving the stored
        // count unchanged.
        if (pulseCount <= 0) throw SimFail{QlError::InvalidValue};
        const ChannelRef ref = s.channel(board, true, ChannelKind::CTR, channel);
        ref.board.ctr[ref.local].encoderPulses = pulseCount;
    });
}
