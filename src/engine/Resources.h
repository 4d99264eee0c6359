// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Log;

// Packaged resources by path without extension ("scenes", "thumbnails/NAME",
// "Texts/KIPO_Descr", "templates/Dynamic"). The content folder (generated or a
// replacement pack) is searched before the hand-written asset folder.
class Resources {
 public:
  Resources(std::filesystem::path assetDir, std::filesystem::path contentDir, Log& log);

  const std::filesystem::path& AssetDir() const { return assetDir_; }
  const std::filesystem::path& ContentDir() const { return contentDir_; }
  void SetContentDir(std::filesystem::path dir);

  // The file behind a resource path, trying the known extensions; nullopt when absent.
  std::optional<std::filesystem::path> Locate(const std::string& path) const;
  std::optional<std::string> ReadText(const std::string& path) const;
  // In the browser the content arrives as it is needed: the file a resource
  // path will have once fetched (asked for now), when Locate has none yet.
  // Always nullopt on the desktop.
  std::optional<std::filesystem::path> Coming(const std::string& path) const;
  // Whether a file from Locate or Coming can be read: 1 yes, 0 still on its
  // way, -1 never (missing, or its fetch failed).
  static int Arrival(const std::filesystem::path& file);

  // A folder searched after the asset folder (test fixtures with their own
  // screens and pictures).
  void AddAssetDir(std::filesystem::path dir);
  const std::vector<std::filesystem::path>& ExtraAssetDirs() const { return extraDirs_; }

  // The packaged data folder that scene pictures are fetched from by URL.
  std::filesystem::path DataFolder() const { return contentDir_; }

 private:
  std::filesystem::path assetDir_;
  std::filesystem::path contentDir_;
  std::vector<std::filesystem::path> extraDirs_;
  Log& log_;
  // Files found, by resource path: a screen asks for the same few many times,
  // and each miss is a file-system call per extension (slow in the browser).
  // Only finds are kept: in the browser files arrive while it runs.
  mutable std::mutex foundMutex_;
  mutable std::map<std::string, std::filesystem::path> found_;
};

}  // namespace engine
