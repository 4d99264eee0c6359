// SPDX-License-Identifier: GPL-3.0-or-later
// family.json: whatever it holds, the family read has one to four children,
// each with a folder of its own inside the data folder, a limit on offer, no
// child's files are deleted, and what is saved reads back the same.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Platform.h"
#include "store/Family.h"
#include "support/TestApp.h"

namespace fuzz {
namespace {

struct Read {
  std::vector<Family::Child> children;
  bool help;
  int limit;
};

Read Load() {
  Family::ResetClassState();
  return Read{Family::Children(), Family::HelpOn(), Family::DailyLimitMinutes()};
}

bool Same(const Read& a, const Read& b) {
  if (a.children.size() != b.children.size() || a.help != b.help || a.limit != b.limit) return false;
  for (size_t i = 0; i < a.children.size(); ++i) {
    const auto& x = a.children[i];
    const auto& y = b.children[i];
    if (x.folder != y.folder || x.animal != y.animal || x.name != y.name) return false;
  }
  return true;
}

}  // namespace

int FuzzFamily(const uint8_t* data, size_t size) {
  const std::filesystem::path dir = App().engine().platform().UserDataDir();
  RemoveAll(dir);
  // A second child's progress on disk, which no input may cost.
  const auto progress = dir / "child2" / "PlayerHash.txt";
  FUZZ_CHECK(engine::WriteFileAtomically(progress, "Space_01 : Scene Completed : System.String"), "fixture");
  WriteFile(dir / Family::kFileName, std::string(reinterpret_cast<const char*>(data), size));

  const Read first = Load();
  FUZZ_CHECK(!first.children.empty() && first.children.size() <= Family::kMaxChildren, "children count");
  std::set<std::string> folders;
  for (int i = 0; i < static_cast<int>(first.children.size()); ++i) {
    const auto& c = first.children[static_cast<size_t>(i)];
    FUZZ_CHECK(folders.insert(c.folder).second, "two children share the folder " + c.folder);
    const auto folder = Family::ChildFolder(i);
    FUZZ_CHECK(folder == dir || folder.parent_path() == dir, "a folder outside the data folder: " + folder.string());
    FUZZ_CHECK(std::find(Family::kAnimals.begin(), Family::kAnimals.end(), c.animal) != Family::kAnimals.end(),
               "animal " + c.animal);
  }
  FUZZ_CHECK(
      std::find(Family::kDailyLimits.begin(), Family::kDailyLimits.end(), first.limit) != Family::kDailyLimits.end(),
      "limit " + std::to_string(first.limit));
  const double played = Family::PlayedToday();
  FUZZ_CHECK(std::isfinite(played) && played >= 0.0, "play time");
  // Its folder is a child of the family, or kept for when there is room.
  const auto forgotten = Family::ForgottenFolders();
  FUZZ_CHECK(
      folders.count("child2") == 1 || (first.children.size() == Family::kMaxChildren &&
                                       std::find(forgotten.begin(), forgotten.end(), "child2") != forgotten.end()),
      "the second child's folder is neither in the family nor kept");
  FUZZ_CHECK(std::filesystem::exists(progress), "the second child's progress was deleted");

  // What was kept (and written, when damaged) reads back the same, as a sound file.
  FUZZ_CHECK(Family::Save(), "save");
  std::error_code ec;
  std::filesystem::remove(dir / "family.json.corrupt", ec);
  const Read second = Load();
  FUZZ_CHECK(Same(first, second), "the family changed across save and load");
  FUZZ_CHECK(!std::filesystem::exists(dir / "family.json.corrupt"), "a saved file read as damaged");
  Family::ResetClassState();
  return 0;
}

}  // namespace fuzz

BIMSY_FUZZ_TARGET(fuzz::FuzzFamily)
