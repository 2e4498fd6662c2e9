#include "simulator/core/SimState.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {

std::filesystem::path stateFolder() {
    if (const char* dir = std::getenv("QLSIM_STATE_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "qlsim";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".local/state/qlsim";
}

Blobs loadBlobs(const std::filesystem::path& file) {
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
    const auto temp = file.string() + ".tmp." + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        static const char digits[] = "0123456789abcdef";
        for (const auto& [name, bytes] : blobs) {
            out << name << ' ';
            for (uint8_t b : bytes)
                out << digits[b >> 4] << digits[b & 15];
            out << '\n';
        }
        out.flush();
        if (!out) {
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

} // namespace sim
