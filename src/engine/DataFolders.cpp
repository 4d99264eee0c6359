// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DataFolders.h"

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Chooses the assets and content folders by building an ordered list of candidates and accepting
// the first that holds its marker file. A folder passed in, or failing that a set environment
// variable, is the whole list, so a wrong one ends in an error instead of a quiet fallback.
// Otherwise the list is the path relative to the executable, then the folders named by a build
// tree's file. FindDataFolders needs both kinds to succeed, while DefaultDataFolder skips the
// environment and settles for an unchecked candidate.
bool Holds(const fs::path& dir, DataKind kind) {
  std::error_code ec;
  // With an error code passed in, a path that is missing or cannot be examined counts as false
  // instead of throwing.
  return fs::is_regular_file(dir / DataMarker(kind), ec);
}

// The build tree's data folders, named by the file the build writes beside its
// programs (a program may sit a few folders below it). An installed copy has no
// such file near it, so it never reads a build tree, even one still on disk.
std::optional<std::pair<fs::path, fs::path>> BuildTreeFolders(const fs::path& exe) {
  fs::path dir = exe.lexically_normal();
  // Left on, the separator would make the first parent_path() return the same folder, wasting one
  // of the three tries.
  if (!dir.has_filename()) dir = dir.parent_path();  // SDL's base path ends in a separator
  // From /b/x/y this tries /b/x/y, /b/x and /b.
  for (int up = 0; up < 3 && !dir.empty(); ++up) {
    std::ifstream f(dir / "bimsy-build-tree.txt");
    std::string assets, content;
    // Line one is the assets folder and line two the content folder; a file lacking either is
    // passed over and the climb goes on.
    if (f && std::getline(f, assets) && std::getline(f, content) && !assets.empty() && !content.empty())
      return std::make_pair(fs::path(assets), fs::path(content));
    // The root is its own parent.
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return std::nullopt;
}

}  // namespace

const char* DataMarker(DataKind kind) { return kind == DataKind::Assets ? "build-order.json" : "scenes.xml"; }

fs::path ExecutableDir() {
  char* base = SDL_GetBasePath();  // works before SDL_Init
  if (!base) return {};
  fs::path dir(base);
  // SDL hands the string over to the caller, and the path has copied it by now.
  SDL_free(base);
  return dir;
}

std::vector<fs::path> DataFolderCandidates(DataKind kind, const fs::path& given, bool useEnvironment) {
  if (!given.empty()) return {given};
  const bool assets = kind == DataKind::Assets;
  if (useEnvironment) {
    // A variable set to nothing counts as unset.
    if (const char* env = std::getenv(assets ? "BIMSY_ASSETS_DIR" : "BIMSY_CONTENT_DIR"); env && *env) return {env};
  }
  std::vector<fs::path> out;
  const fs::path exe = ExecutableDir();
  const char* sub = assets ? "assets" : "content";
  if (!exe.empty()) out.push_back((exe / BIMSY_DATA_FROM_BIN / sub).lexically_normal());
  std::error_code ec;
  // The current folder stands in when the system does not name the executable's.
  if (const auto tree = BuildTreeFolders(exe.empty() ? fs::current_path(ec) : exe))
    out.push_back(assets ? tree->first : tree->second);
  return out;
}

std::optional<DataFolders> FindDataFolders(const DataFolders& given, std::string* error) {
  DataFolders found;
  for (DataKind kind : {DataKind::Assets, DataKind::Content}) {
    const bool assets = kind == DataKind::Assets;
    const auto candidates = DataFolderCandidates(kind, assets ? given.assetDir : given.contentDir, true);
    fs::path* slot = assets ? &found.assetDir : &found.contentDir;
    for (const auto& dir : candidates) {
      if (Holds(dir, kind)) {
        *slot = dir;
        break;
      }
    }
    if (slot->empty()) {
      if (error) {
        std::string looked;
        for (const auto& dir : candidates) looked += (looked.empty() ? "" : ", ") + dir.string();
        *error = std::string("bimsy-toddlers: no ") + (assets ? "assets" : "content") + " folder (with " +
                 DataMarker(kind) + ") in " + looked + "; name one with " +
                 (assets ? "--assets-dir or BIMSY_ASSETS_DIR" : "--content-dir or BIMSY_CONTENT_DIR");
      }
      return std::nullopt;
    }
  }
  return found;
}

fs::path DefaultDataFolder(DataKind kind) {
  const auto candidates = DataFolderCandidates(kind, {}, false);
  for (const auto& dir : candidates) {
    if (Holds(dir, kind)) return dir;
  }
  // Nothing here has its marker; the path is empty only when there were no candidates at all.
  return candidates.empty() ? fs::path() : candidates.back();
}

}  // namespace engine
