// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Resources.h"

#include "engine/FileUtil.h"
#include "engine/Log.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/Browser.h"
#endif

namespace engine {

namespace {
const char* const kExtensions[] = {"", ".xml", ".txt", ".json", ".png", ".jpg", ".wav", ".ogg"};

bool SafeRelative(const std::string& path) {
  // A resource path stays inside its folder.
  std::filesystem::path p(path);
  if (p.is_absolute()) return false;
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  return !path.empty();
}
}  // namespace

Resources::Resources(std::filesystem::path assetDir, std::filesystem::path contentDir, Log& log)
    : assetDir_(std::move(assetDir)), contentDir_(std::move(contentDir)), log_(log) {}

void Resources::SetContentDir(std::filesystem::path dir) {
  contentDir_ = std::move(dir);
  std::lock_guard lock(foundMutex_);
  found_.clear();
}

void Resources::AddAssetDir(std::filesystem::path dir) {
  extraDirs_.push_back(std::move(dir));
  std::lock_guard lock(foundMutex_);
  found_.clear();
}

std::optional<std::filesystem::path> Resources::Locate(const std::string& path) const {
  {
    std::lock_guard lock(foundMutex_);
    if (auto it = found_.find(path); it != found_.end()) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(it->second, ec)) return it->second;
      found_.erase(it);  // taken away since: look again
    }
  }
  if (!SafeRelative(path)) return std::nullopt;
  std::vector<std::filesystem::path> dirs = {contentDir_, assetDir_};
  dirs.insert(dirs.end(), extraDirs_.begin(), extraDirs_.end());
  for (const auto& dir : dirs) {
    if (dir.empty()) continue;
    for (const char* ext : kExtensions) {
      auto file = dir / (path + ext);
      std::error_code ec;
      if (std::filesystem::is_regular_file(file, ec)) {
        std::lock_guard lock(foundMutex_);
        found_[path] = file;
        return file;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> Resources::Coming(const std::string& path) const {
#ifdef __EMSCRIPTEN__
  if (!SafeRelative(path)) return std::nullopt;
  for (const auto& dir : {contentDir_, assetDir_}) {
    if (dir.empty()) continue;
    for (const char* ext : kExtensions) {
      auto file = dir / (path + ext);
      if (web::Known(file.string()) && web::FileState(file.string()) >= 0) {
        web::RequestFile(file.string());
        return file;
      }
    }
  }
#else
  (void)path;
#endif
  return std::nullopt;
}

int Resources::Arrival(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) return 1;
#ifdef __EMSCRIPTEN__
  return web::FileState(file.string()) == 0 ? 0 : -1;
#else
  return -1;
#endif
}

std::optional<std::string> Resources::ReadText(const std::string& path) const {
  auto file = Locate(path);
  if (!file) return std::nullopt;
  auto text = ReadWholeFile(*file);
  if (!text) log_.Warning("resources: cannot read " + file->string());
  return text;
}

}  // namespace engine
