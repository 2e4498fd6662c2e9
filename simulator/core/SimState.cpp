#include "simulator/core/SimState.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace sim {

namespace {

std::string tempPrefix(const std::filesystem::path& file) {
    return file.filename().string() + ".tmp.";
}

// A writer that was killed leaves "<file>.tmp.<pid>" behind. Only those of processes that
// no longer run are removed: the state folder is shared by every process using the library
// (both programs, several instances), and a live writer's temporary is about to be renamed
// over its file, so taking it away would fail that write. A pid reused since only keeps a
// stale file a little longer.
void removeStaleTemporaries(const std::filesystem::path& file) {
    const std::string prefix = tempPrefix(file);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        const auto pid = pid_t(std::stol(digits));
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

bool writeAll(int fd, const std::string& data) {
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Makes a rename in the folder itself survive a power loss.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::filesystem::path stateFolder() {
    if (const char* dir = std::getenv("QLSIM_STATE_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "qlsim";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".local/state/qlsim";
}

Blobs loadBlobs(const std::filesystem::path& file) {
    removeStaleTemporaries(file);
    Blobs blobs;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, hex;
        if (!(fields >> name >> hex) || hex.size() % 2) continue;
        std::vector<uint8_t> bytes(hex.size() / 2);
        bool ok = true;
        for (size_t i = 0; i < bytes.size() && ok; ++i) {
            char* end = nullptr;
            const std::string pair = hex.substr(2 * i, 2);
            bytes[i] = uint8_t(std::strtoul(pair.c_str(), &end, 16));
            ok = *end == '\0';
        }
        if (ok) blobs[name] = std::move(bytes);
    }
    return blobs;
}

bool saveBlobs(const std::filesystem::path& file, const Blobs& blobs) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string text;
    static const char digits[] = "0123456789abcdef";
    for (const auto& [name, bytes] : blobs) {
        text += name;
        text += ' ';
        for (uint8_t b : bytes) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        text += '\n';
    }

    const auto temp = file.parent_path() / (tempPrefix(file) + std::to_string(::getpid()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // On disk before the rename makes it the state: a power loss then leaves the old file or
    // the new one, never an empty one.
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed) std::filesystem::rename(temp, file, ec);
    if (!written || !closed || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    syncFolder(file.parent_path());
    return true;
}

} // namespace sim
