#pragma once

// What a board keeps across power cycles, stored as named byte blocks in one file per
// board under the state folder. Files are replaced atomically.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sim {

using Blobs = std::map<std::string, std::vector<uint8_t>>;

// QLSIM_STATE_DIR, else $XDG_STATE_HOME/qlsim, else ~/.local/state/qlsim.
std::filesystem::path stateFolder();

// Missing or unreadable files give no blocks; a damaged line is skipped.
Blobs loadBlobs(const std::filesystem::path& file);

// Writes a temporary file beside the target and renames it over the target.
// Returns false when the folder cannot be written.
bool saveBlobs(const std::filesystem::path& file, const Blobs& blobs);

} // namespace sim
