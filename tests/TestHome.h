#pragma once

// Gives the test process a home of its own: HOME, the XDG data, config, state, cache and
// runtime folders and the current folder all point into one temporary folder, removed again at the
// end, so no test writes into the user's home or the folder the binary was started from,
// and nothing a developer set for the programs (board set, state folder, library) leaks in.

#include <filesystem>

class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path startFolder_;
};
