#pragma once

// The event object a program hands to the library as a handle (parameter 2563): an eventfd
// descriptor, signalled by adding 1 to its count.

#include <cstdint>

namespace sim {

// True when the handle is an open eventfd of this process, so that signalling it cannot
// write into some other file that took over a stale descriptor number.
bool isEventHandle(uint32_t handle);

void signalEvent(int fd);

} // namespace sim
