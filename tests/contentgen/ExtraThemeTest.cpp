// SPDX-License-Identifier: GPL-3.0-or-later
// A theme is one row of the theme table: with the shipped table and one row
// more, the generator makes its puzzles and pictures and the app offers and
// plays it, with no other file changed.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "ContentFixture.h"
#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/UiElements.h"
#include "engine/World.h"
#include "play/PuzzleAutoplay.h"
#include "support/AppState.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The shipped table with a seventh-or-later theme made only of data.
json TableWithPets() {
  std::ifstream in(fs::path(BIMSY_ASSET_DIR) / "themes.json");
  json doc = json::parse(in);
  doc["themes"].push_back(json::parse(R"({
    "bundle": "2099", "slug": "pets", "name": "Pets", "scenes": "Pets", "hero": "1f436",
    "pictures": ["1f436", "1f431", "1f430", "1f439", "1f42d", "1f422", "1f41f", "1f426", "1f98e", "1f40d",
                 "1f9a8", "1f994"],
    "backdrop": "meadow",
    "colours": {"skyTop": "a8dcf7", "skyBottom": "eaf7fd", "ground": "9ed68a", "accent": "ffc94d",
                "label": [0.23, 0.23, 0.42, 1]},
    "playtime": {"name": "Pets", "screen": "PlayTime_Pets", "pictures": "pets", "clearColor": [0.8, 0.9, 1, 1],
                 "ambience": {"picture": "particles/heart.png"}}})"));
  return doc;
}

TEST(ExtraTheme, OneTableRowIsGeneratedOfferedPlayedShownAndGetsItsPlaytime) {
  testutil::TempDir dir("bimsy-extra-theme");
  const fs::path table = dir.path() / "themes.json", content = dir.path() / "content";
  const json doc = TableWithPets();
  // The unnamed stream closes at the end of this statement, so the table is complete on disk
  // before the generator starts.
  std::ofstream(table) << doc.dump(1);
  ASSERT_EQ(
      contentgen_tests::Spawn({CONTENTGEN_EXE, "--out", content.string(), "--emoji", CONTENTGEN_EMOJI_DIR, "--themes",
                               table.string(), "--seed", "3", "--jobs", "4", "--only", "puzzles,interface,playtime"}),
      0);
  // Sounds, the mascot and the catalogues do not depend on the themes.
  for (const auto& e : fs::directory_iterator(contentgen_tests::ContentDir())) {
    // Entries the run above made itself stay, and only what it left out is linked from the build's
    // content. The app thus sees the new puzzles beside the shared files.
    if (!fs::exists(content / e.path().filename()))
      fs::create_directory_symlink(e.path(), content / e.path().filename());
  }

  // The app keeps state in statics such as those of Global, which outlive a single app, so they
  // are reset before the start and again at the end.
  testutil::ResetAppStatics();
  engine::TestAppOptions o;
  o.contentDir = content;
  o.registerComponents = app::RegisterAppComponents;
  engine::TestApp app(std::move(o));
  ASSERT_TRUE(app.Ok());
  app.engine().platform().SetOpenUrls(false);
  auto& world = app.world();

  // The added row is the last one, so the table's size is its number on the home screen, where
  // buttons count from 1. With seven rows the button is ButtonTheme7 and the bundle index checked
  // below is 6.
  const int k = static_cast<int>(doc["themes"].size());
  ASSERT_TRUE(app.LoadScreen("KIPO_Home"));
  app.Step(2);
  engine::Object* button = world.Find("ButtonTheme" + std::to_string(k));
  ASSERT_NE(button, nullptr);
  ASSERT_NE(world.Find("ImageCheckmarkTheme" + std::to_string(k)), nullptr);

  PuzzleAutoplay autoplay(app.engine(), 2);
  // The app has to keep running after the puzzles, because the gallery and the playtime screen are
  // still to come.
  autoplay.SetQuitWhenDone(false);
  button->GetComponent<engine::UiButton>()->Click();
  // A failure ends the wait as well, so it shows in the next check instead of using up the step
  // limit.
  ASSERT_TRUE(app.StepUntil([&] { return autoplay.Completed() >= 2 || autoplay.Failed(); }, 60 * 60));
  EXPECT_FALSE(autoplay.Failed());
  ASSERT_FALSE(Global::m_arrIrScenesInTheBundle.empty());
  // The puzzle's name starts with the row's "scenes" value, which ties the bundle being played to
  // the added row.
  EXPECT_EQ(Global::m_arrIrScenesInTheBundle.front()->Name.value_or(""), "Pets_01");
  EXPECT_EQ(Global::m_nCurrentBundleIndex, k - 1);

  ASSERT_TRUE(app.LoadScreen("Gallery"));
  app.StepSeconds(1.0f);
  EXPECT_EQ(world.CurrentScreen(), "Gallery");

  ASSERT_TRUE(world.HasScreen("PlayTime_Pets"));
  ASSERT_TRUE(app.LoadScreen("PlayTime_Pets"));
  ASSERT_TRUE(app.StepUntil([&] { return world.Find("PlaytimeBubble_Pets1") != nullptr; }, 60 * 10));

  for (const auto& line : app.LogLines()) {
    // With position 0, rfind matches only at the start of the line, which makes this a prefix
    // test. A machine without an audio device is no fault of the theme; any other warning or error
    // fails the test.
    if (line.text.rfind("sound: no audio device", 0) == 0) continue;
    EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
    EXPECT_NE(line.level, engine::LogLevel::Warning) << line.text;
  }
  testutil::ResetAppStatics();
}

}  // namespace
