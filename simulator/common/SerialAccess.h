#pragma once

// The RS-485 and UART entries of both libraries: a board's port by kind, as SerialPort
// models it. A port that is not open refuses reads and writes with 514; a write that does
// not fit its transmit buffer fails with 2306 and writes nothing.

#include "simulator/core/SimLibrary.h"

#include <cstdint>

namespace sim {

using PortKind = SimLibrary::PortKind;

inline SerialPort& openPort(SimLibrary& s, uint32_t board, PortKind kind) {
    SerialPort& port = s.serialPort(board, kind);
    if (!port.isOpen()) throw SimFail{QlError::NotStarted};
    return port;
}

bool serialOpen(const char* entry, uint32_t board, PortKind kind, bool open);
bool serialWrite(const char* entry, uint32_t board, PortKind kind, const uint8_t* data,
                 uint32_t count);
int32_t serialRead(const char* entry, uint32_t board, PortKind kind, uint8_t* buffer,
                   uint32_t size);
bool serialReady(const char* entry, uint32_t board, PortKind kind);
// Sets a port's rate index (0..4) and, for RS-485, its route; 772 for a rate outside the
// table or a route to a sub-board the model cannot select, leaving the port as it was.
void setPortProps(SimLibrary& s, uint32_t board, PortKind kind, int32_t rate, bool subBoard);

} // namespace sim
