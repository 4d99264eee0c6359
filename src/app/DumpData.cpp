// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DumpData.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Platform.h"
#include "store/PlayerHash.h"

namespace app {

// Prints the user's data folder as text: a line naming the folder, then each regular file under
// its own "---" line, then "--- end". The paths are collected and sorted before anything is
// printed, so a folder that cannot be listed gives one message and status 1, while a single
// unreadable file is only marked as such.
int DumpData(engine::Engine& engine, std::ostream& out) {
  namespace fs = std::filesystem;
  const fs::path dir = engine.platform().UserDataDir();
  std::error_code ec;
  std::vector<fs::path> files;
  if (fs::is_directory(dir, ec)) {
    // The error_code forms keep a failed listing from throwing: ec ends the loop and is reported
    // below.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec)) files.push_back(it->path());
    }
  }
  if (ec) {
    out << "--- cannot read " << dir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(files.begin(), files.end());
  out << "--- data folder " << dir.string() << " (" << files.size() << " files)\n";
  for (const auto& file : files) {
    const std::string name = file.lexically_relative(dir).generic_string();
    auto text = engine::ReadWholeFile(file);
    if (!text) {
      out << "--- " << name << " (unreadable)\n";
      continue;
    }
    // Only the store directly in the data folder is deciphered; a file of the same name in a
    // subfolder prints as it is.
    if (file.parent_path() == dir && file.filename() == PlayerHash::kSecureFileName) {
      // Deciphered as it lies: the store is not loaded, so nothing is written or moved.
      const auto kept = PlayerHash::KeptKey(file.string());
      if (auto plain = PlayerHash::DecryptWith(*text, PlayerHash::KeyBytes())) {
        out << "--- " << name << " (deciphered)\n" << *plain;
      } else if (kept && (plain = PlayerHash::DecryptWith(*text, *kept))) {
        out << "--- " << name << " (deciphered with the key kept beside it)\n" << *plain;
      } else {
        // Neither key fitted, so the file's own text is printed.
        out << "--- " << name << " (cannot be deciphered)\n" << *text;
      }
    } else {
      out << "--- " << name << "\n" << *text;
    }
    if (!text->empty() && text->back() != '\n') out << "\n";
  }
  out << "--- end\n";
  out.flush();
  return 0;
}

}  // namespace app
