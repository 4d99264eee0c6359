// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DataFolders.h"

#include <SDL.h>

#include <cstdlib>

namespace engine {

namespace fs = std::filesystem;

namespace {

bool Holds(const fs::path& dir, DataKind kind) {
  std::error_code ec;
  return fs::is_regular_file(dir / DataMarker(kind), ec);
}

// True when `inner` is `outer` or lies below it.
bool Inside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(inner, ec);
  if (ec) return false;
  const fs::path b = fs::weakly_canonical(outer, ec);
  if (ec) return false;
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // a trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

}  // namespace

const char* DataMarker(DataKind kind) { return kind == DataKind::Assets ? "build-order.json" : "scenes.xml"; }

fs::path ExecutableDir() {
  char* base = SDL_GetBasePath();  // works before SDL_Init
  if (!base) return {};
  fs::path dir(base);
  SDL_free(base);
  return dir;
}

std::vector<fs::path> DataFolderCandidates(DataKind kind, const fs::path& given, bool useEnvironment) {
  if (!given.empty()) return {given};
  const bool assets = kind == DataKind::Assets;
  if (useEnvironment) {
    if (const char* env = std::getenv(assets ? "BIMSY_ASSETS_DIR" : "BIMSY_CONTENT_DIR"); env && *env) return {env};
  }
  std::vector<fs::path> out;
  const fs::path exe = ExecutableDir();
  const char* sub = assets ? "assets" : "content";
  if (!exe.empty()) out.push_back((exe / BIMSY_DATA_FROM_BIN / sub).lexically_normal());
  // An installed copy never reads the tree it was built in, even while that tree is still there.
  if (exe.empty() || Inside(exe, BIMSY_BUILD_TREE)) out.emplace_back(assets ? BIMSY_ASSET_DIR : BIMSY_CONTENT_DIR);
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
  return candidates.empty() ? fs::path() : candidates.back();
}

}  // namespace engine
