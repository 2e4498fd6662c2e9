/*
 * Each environment makes a fresh temporary folder and points the substitute library's
 * configuration file and state folder into it through environment variables. The destructor clears
 * both variables and removes the folder.
 */
#include "tests/SimulatorFixture.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

SimulatorEnvironment::SimulatorEnvironment(const std::string& configText) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qlsim-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of pattern itself, so pattern then holds the created folder's
    // name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a test folder");
    folder_ = pattern;
    ::setenv("QLSIM_STATE_DIR", stateFolder().c_str(), 1);
    if (configText.empty())
        ::unsetenv("QLSIM_CONFIG");
    else
        writeConfig(configText);
}

SimulatorEnvironment::~SimulatorEnvironment() {
    ::unsetenv("QLSIM_CONFIG");
    ::unsetenv("QLSIM_STATE_DIR");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void SimulatorEnvironment::writeConfig(const std::string& configText) {
    const auto file = folder_ / "boards.conf";
    std::ofstream(file) << configText;
    ::setenv("QLSIM_CONFIG", file.c_str(), 1);
}
