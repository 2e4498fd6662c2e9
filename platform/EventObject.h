#pragma once

// An automatic-reset event whose handle the board library signals: an eventfd, its
// descriptor being the handle value.

#include <cstdint>

class TEventObject {
public:
    TEventObject();
    ~TEventObject();
    TEventObject(const TEventObject&) = delete;
    TEventObject& operator=(const TEventObject&) = delete;

    // The value handed to the library; 0 when the event could not be created.
    uint32_t handle() const { return fd_ < 0 ? 0 : uint32_t(fd_); }

    void signal();
    // Waits until signalled or the timeout passes; a signal is consumed (automatic reset).
    bool wait(int timeoutMs);

private:
    int fd_;
};
