#include "tests/TestHome.h"

#include <cstdlib>
#include <stdexcept>

TestHome::TestHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ql-test-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a test home");
    folder_ = pattern;
    const std::pair<const char*, const char*> folders[] = {{"HOME", "home"},
                                                           {"XDG_DATA_HOME", "home/.local/share"},
                                                           {"XDG_CONFIG_HOME", "home/.config"},
                                                           {"XDG_STATE_HOME", "home/.local/state"},
                                                           {"XDG_CACHE_HOME", "home/.cache"}};
    for (const auto& [variable, below] : folders) {
        std::filesystem::create_directories(folder_ / below);
        ::setenv(variable, (folder_ / below).c_str(), 1);
    }
    // Qt's runtime folder must belong to the user alone.
    std::filesystem::create_directories(folder_ / "runtime");
    std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
    for (const char* variable : {"QLSIM_CONFIG", "QLSIM_STATE_DIR", "QL_BOARD_LIBRARY"})
        ::unsetenv(variable);
    std::filesystem::create_directories(folder_ / "work");
    startFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_ / "work");
}

// The variables keep naming the removed folders: whatever still writes after this (a later
// destructor at exit) fails instead of reaching the user's home.
TestHome::~TestHome() {
    std::error_code ec;
    std::filesystem::current_path(startFolder_, ec);
    std::filesystem::remove_all(folder_, ec);
}
