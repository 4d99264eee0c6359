// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Whole-file reads and crash-safe writes: the text goes to a temporary file in
// the same folder, is flushed to disk, and is renamed over the target, so a
// crash at any moment leaves either the old file or the new one. Files are
// the user's alone (0600) unless a mode is given: the data folder holds a
// child's personal data.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view data, std::string* error = nullptr,
                         unsigned mode = 0600);

}  // namespace engine
