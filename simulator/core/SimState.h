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

// Missing or unreadable files give no blocks; a damaged line is skipped. Temporaries that
// writers killed mid-write left beside the file are removed first.
Blobs loadBlobs(const std::filesystem::path& file);

// Writes a temporary file "<file>.tmp.<pid>" beside the target, flushes it to disk and
// renames it over the target. Returns false, leaving the target as it was, when the folder
// cannot be written.
bool saveBlobs(const std::filesystem::path& file, const Blobs& blobs);

} // namespace sim
