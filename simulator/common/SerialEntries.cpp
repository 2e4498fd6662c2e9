// The RS-485 port entries both libraries export alike, and the serial helpers of their own
// property entries.

#include "simulator/common/SerialAccess.h"
#include "simulator/core/SimExports.h"

// Defines the serial helpers that SerialAccess.h declares, and the RS-485 exports built on them.
// Each helper finds the board's port of the given kind through SimLibrary. Reads, writes and the
// ready check go through openPort, so they fail on a closed port, while serialOpen acts whether or
// not the port is open. setPortProps throws instead of wrapping itself, so callers must run it
// inside their own lib().call.
QL_ENTRIES(QLSIM_DECLARE_COMMON)

namespace sim {

bool serialOpen(const char* entry, uint32_t board, PortKind kind, bool open) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        SerialPort& port = s.serialPort(board, kind);
        // open chooses between open() and close().
        open ? port.open() : port.close();
    });
}

bool serialWrite(const char* entry, uint32_t board, PortKind kind, const uint8_t* data,
                 uint32_t count) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        SerialPort& port = openPort(s, board, kind);
        // A null data pointer is accepted only with a count of 0.
        if (!data && count) throw SimFail{QlError::InvalidValue};
        // write returning false means the data did not fit, and FifoFull is reported.
        if (!port.write(data, count)) throw SimFail{QlError::FifoFull};
    });
}

int32_t serialRead(const char* entry, uint32_t board, PortKind kind, uint8_t* buffer,
                   uint32_t size) {
    return lib().count(entry, board, [&](SimLibrary& s) {
        SerialPort& port = openPort(s, board, kind);
        if (!buffer && size) throw SimFail{QlError::InvalidValue};
        // read's byte count becomes the entry's int32_t result.
        return int32_t(port.read(buffer, size));
    });
}

bool serialReady(const char* entry, uint32_t board, PortKind kind) {
    // A closed port makes the call fail, which also gives false, the same as an empty port.
    return lib().value<bool>(entry, board, false,
                             [&](SimLibrary& s) { return openPort(s, board, kind).waiting() > 0; });
}

void setPortProps(SimLibrary& s, uint32_t board, PortKind kind, int32_t rate, bool subBoard) {
    SerialPort& port = s.serialPort(board, kind);
    // Both checks come before either setter, so a refused request changes neither the rate nor the
    // route.
    if (rate < 0 || rate >= kRateCount || (subBoard && !port.hasSubBoard()))
        throw SimFail{QlError::InvalidValue};
    port.setRate(rate);
    port.setSubBoard(subBoard);
}

} // namespace sim

using namespace sim;

QL_EXPORT bool QlOpenRS485(uint32_t board) {
    return serialOpen(__func__, board, PortKind::Rs485, true);
}
QL_EXPORT bool QlCloseRS485(uint32_t board) {
    return serialOpen(__func__, board, PortKind::Rs485, false);
}
QL_EXPORT bool QlReadyDataRS485(uint32_t board) {
    return serialReady(__func__, board, PortKind::Rs485);
}
QL_EXPORT int32_t QlReadRS485(uint32_t board, uint8_t* buffer, uint32_t size) {
    return serialRead(__func__, board, PortKind::Rs485, buffer, size);
}
QL_EXPORT bool QlWriteRS485(uint32_t board, const uint8_t* data, uint32_t count) {
    return serialWrite(__func__, board, PortKind::Rs485, data, count);
}
