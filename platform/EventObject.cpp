/*
 * Wraps a non-blocking eventfd: signal adds to its counter, and wait reads the counter back to
 * zero, so several signals before one wait count once.
 */
#include "platform/EventObject.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TEventObject::TEventObject() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TEventObject::~TEventObject() {
    if (fd_ >= 0) ::close(fd_);
}

void TEventObject::signal() {
    const uint64_t one = 1;
    if (fd_ >= 0) [[maybe_unused]]
        auto n = ::write(fd_, &one, sizeof one);
}

bool TEventObject::wait(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A timeout and a poll error both return false without reading.
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    uint64_t count = 0;
    return ::read(fd_, &count, sizeof count) == sizeof count;
}
