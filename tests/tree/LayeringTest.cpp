// SPDX-License-Identifier: GPL-3.0-or-later
// The layers build on each other in one direction only; SDL is seen by the engine alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Scans C++ sources line by line for includes that point from a lower layer to a higher one. Split
// turns the comma-separated layer list, lowest first, into an order whose positions are the ranks
// Violations compares. One test scans the real tree, the other a small tree with known offences,
// so that a scan that finds nothing cannot pass for a good result.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
  return parts;
}

// Every include of a layer above the file's own, and every SDL include outside the
// engine, as "file:line: include".
std::vector<std::string> Violations(const fs::path& srcRoot, const std::vector<std::string>& order) {
  static const std::regex include(R"re(^\s*#\s*include\s*[<"]([^>"]+)[>"])re");
  std::vector<std::string> found;
  for (size_t rank = 0; rank < order.size(); ++rank) {
    const fs::path dir = srcRoot / order[rank];
    // A listed layer without a folder is not scanned, but its name still counts as a layer above
    // the lower ones.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      int lineNo = 0;
      for (std::string line; std::getline(in, line);) {
        ++lineNo;
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = m[1];
        const std::string where =
            fs::relative(entry.path(), srcRoot).string() + ":" + std::to_string(lineNo) + ": " + target;
        // With position 0, rfind tests just the start, so SDL.h and SDL2/SDL.h both match. Rank 0
        // is exempt.
        if (rank > 0 && target.rfind("SDL", 0) == 0) found.push_back(where);
        const auto slash = target.find('/');
        if (slash == std::string::npos) continue;
        const std::string layer = target.substr(0, slash);
        // Starting past the file's own rank lets a layer include itself and those below it.
        for (size_t above = rank + 1; above < order.size(); ++above) {
          if (order[above] == layer) found.push_back(where);
        }
      }
    }
  }
  return found;
}

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

}  // namespace

TEST(Layering, NoLayerIncludesOneAboveIt) {
  const auto order = Split(BIMSY_LAYER_ORDER, ',');
  // With a single layer the scan could report nothing, whatever the sources hold.
  ASSERT_GE(order.size(), 2u);
  const auto found = Violations(fs::path(BIMSY_SOURCE_DIR) / "src", order);
  std::string list;
  for (const auto& v : found) list += v + "\n";
  EXPECT_TRUE(found.empty()) << list;
}

TEST(Layering, CheckFindsUpwardAndSdlIncludes) {
  testutil::TempDir tmp("bimsy-layering");
  const fs::path src = tmp.path() / "src";
  Write(src / "low" / "A.h", "#include <vector>\n#include \"low/B.h\"\n");
  Write(src / "low" / "B.cpp", "  #include \"high/C.h\"\n");
  Write(src / "high" / "C.h", "#include \"low/A.h\"\n#include <SDL2/SDL.h>\n");
  Write(src / "high" / "notes.txt", "#include \"top/D.h\"\n");
  const auto found = Violations(src, {"low", "high"});
  ASSERT_EQ(found.size(), 2u);
  // Layers are scanned in list order, so low comes first; with one offending file in each, the
  // folder iteration order does not matter.
  EXPECT_EQ(found[0], "low/B.cpp:1: high/C.h");
  EXPECT_EQ(found[1], "high/C.h:2: SDL2/SDL.h");
}
