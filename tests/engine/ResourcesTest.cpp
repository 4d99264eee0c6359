// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "support/TempDir.h"

namespace {

// Checks that looking up a resource by a name without extension never returns a stale path, using
// real files in a temporary folder. The helper makes missing parent folders and closes the file
// before it returns, so the next lookup sees the finished file.
void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Locate keeps what it found; what it keeps must never outlive the file or
// hide a folder changed since.
TEST(Resources, AFoundFileIsLookedForAgainOnceGoneOrItsFolderChanged) {
  testutil::TempDir dir("bimsy-resources");
  const auto assets = dir.path() / "assets", content = dir.path() / "content", other = dir.path() / "other";
  engine::Log log;
  engine::Resources res(assets, content, log);

  Write(content / "ui/star.png", "c");
  Write(assets / "ui/star.json", "a");
  // Both folders have a match, with different extensions, and the content folder wins over the
  // assets folder.
  EXPECT_EQ(res.Locate("ui/star"), content / "ui/star.png");
  EXPECT_EQ(res.Locate("ui/star"), content / "ui/star.png");  // kept

  std::filesystem::remove(content / "ui/star.png");
  // The kept path no longer exists, so the search runs again and falls through to the assets
  // folder.
  EXPECT_EQ(res.Locate("ui/star"), assets / "ui/star.json");
  std::filesystem::remove(assets / "ui/star.json");
  EXPECT_FALSE(res.Locate("ui/star").has_value());

  Write(content / "ui/star.png", "c");
  Write(other / "ui/star.png", "o");
  EXPECT_EQ(res.Locate("ui/star"), content / "ui/star.png");
  // The old file still exists here, so checking that a kept path exists is not enough; changing
  // the folder must also drop what was kept.
  res.SetContentDir(other);
  EXPECT_EQ(res.Locate("ui/star"), other / "ui/star.png");
  EXPECT_EQ(res.ReadText("ui/star"), "o");
}

}  // namespace
