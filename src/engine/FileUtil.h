// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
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
//
// Nothing here follows a symbolic link to the file it reads or writes, nor,
// below the data folder (SetDataFolder), to a folder on the way: a link
// planted there must not make the app write or mail a file elsewhere. The
// path to the data folder itself may go through links.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);
// The last `maxBytes` of a file at most (a log that may have grown without bound).
std::optional<std::string> ReadFileTail(const std::filesystem::path& file, uintmax_t maxBytes);
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view data, std::string* error = nullptr,
                         unsigned mode = 0600);
// Appends all of `data`, creating the file (0600) when missing.
bool AppendToFile(const std::filesystem::path& file, std::string_view data, std::string* error = nullptr);
// Opens `file` (flags as for open(2), O_NOFOLLOW and O_CLOEXEC added) the same
// safe way; -1 with `error` set when it cannot.
int OpenFile(const std::filesystem::path& file, int flags, unsigned mode, std::string* error = nullptr);
// Makes a folder and any missing above it, 0700; the data folder or one in
// it that is open to others is tightened.
bool MakeFolder(const std::filesystem::path& dir, std::string* error = nullptr);

// The folder whose inside is never reached through a link (the user data
// folder; set by the platform, "" for none).
void SetDataFolder(const std::filesystem::path& dir);

// Unreadable files are set aside rather than overwritten: NAME.corrupt is the
// newest, then NAME.corrupt.1, ..., the oldest of kCorruptCopies dropped.
constexpr int kCorruptCopies = 5;
// Moves `file` aside; the new name, or "" (with `error`) when it cannot.
std::string SetAside(const std::filesystem::path& file, std::string* error = nullptr);
// Keeps `text` (what a damaged file held) as the newest copy beside `file`,
// which stays where it is; the copy's name, or "".
std::string KeepCorruptCopy(const std::filesystem::path& file, std::string_view text, std::string* error = nullptr);

}  // namespace engine
