#include "simulator/core/SimEvents.h"

#include <unistd.h>

#include <climits>
#include <string>
#include <string_view>

namespace sim {

bool isEventHandle(uint32_t handle) {
    if (handle == 0 || handle > uint32_t(INT_MAX)) return false;
    const std::string link = "/proc/self/fd/" + std::to_string(handle);
    char target[64];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    return n > 0 && std::string_view(target, size_t(n)) == "anon_inode:[eventfd]";
}

void signalEvent(int fd) {
    const uint64_t one = 1;
    // A full count (2^64 - 2 signals unread) is the reader's loss, not the board's.
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

} // namespace sim
