#pragma once

// Gives a test its own substitute board configuration and state folder, so no test sees
// another's boards or the user's stored board state.

#include <filesystem>
#include <string>

class SimulatorEnvironment {
public:
    // An empty configuration text means the library's built-in board set.
    explicit SimulatorEnvironment(const std::string& configText = {});
    ~SimulatorEnvironment();
    SimulatorEnvironment(const SimulatorEnvironment&) = delete;
    SimulatorEnvironment& operator=(const SimulatorEnvironment&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path stateFolder() const { return folder_ / "state"; }

    // Replaces the configuration the next QlInitialBoards reads.
    void writeConfig(const std::string& configText);

private:
    std::filesystem::path folder_;
};
