// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The app's two read-only data folders: the hand-written assets (layouts,
// templates, texts, the build order) and the generated content (catalogue,
// pictures, sounds). Every place that needs to know where they live asks here.
struct DataFolders {
  std::filesystem::path assetDir;
  std::filesystem::path contentDir;
};

enum class DataKind { Assets, Content };

// The file whose presence makes a folder count: "build-order.json" for the
// assets, "scenes.xml" for the content.
const char* DataMarker(DataKind kind);

// The folders to look in, best first. A folder given (a command-line option)
// is the only one; else the environment's (BIMSY_ASSETS_DIR, BIMSY_CONTENT_DIR)
// when `useEnvironment`; else the installed layout beside the executable
// (<bin>/../share/games/bimsy-toddlers/assets or content), then the build tree when
// the executable runs from inside it (bimsy-build-tree.txt beside it or a few
// folders up names the tree's folders, so no build path is compiled in).
std::vector<std::filesystem::path> DataFolderCandidates(DataKind kind, const std::filesystem::path& given,
                                                        bool useEnvironment);

// Both folders for the app: the first candidate of each that holds its
// marker. When one is missing returns nullopt and one line in `error` naming
// the folders looked in.
std::optional<DataFolders> FindDataFolders(const DataFolders& given, std::string* error);

// The folder an engine uses when it was given none (tests, tools): the first
// candidate that holds its marker, else the last one looked at. The
// environment is not read, so tests see the build's own data.
std::filesystem::path DefaultDataFolder(DataKind kind);

// The folder holding the running executable; empty when the system does not say.
std::filesystem::path ExecutableDir();

}  // namespace engine
