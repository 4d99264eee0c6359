// SPDX-License-Identifier: GPL-3.0-or-later
// Screen changes on the build's generated content: what comes next is
// decoded while the child still plays, so no frame waits for a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "content/ScreenNames.h"
#include "engine/Engine.h"
#include "engine/TextureLoader.h"
#include "engine/World.h"
#include "play/IRVScene.h"
#include "play/Main.h"
#include "play/PuzzleAutoplay.h"
#include "support/AppState.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

namespace {

// The puzzle screen of the first theme, on a data folder of its own.
class ScreenChanges : public ::testing::Test {
 protected:
  // `session`: puzzles before each Playtime.
  void StartPuzzles(int session) {
    testutil::ResetAppStatics();
    engine::TestAppOptions o;
    o.dataDir = data_.path();
    o.registerComponents = app::RegisterAppComponents;
    app_ = std::make_unique<engine::TestApp>(std::move(o));
    ASSERT_TRUE(app_->Ok());
    loader_ = app_->engine().textures();
    ASSERT_NE(loader_, nullptr);
    Global::EnsureStarted();
    Global::numPuzzlesInSession = session;
    Global::SetBundle("2001");
    Global::m_nCurrentBundleIndex = 0;
    Global::SetCurrentSceneIndex();
    ASSERT_TRUE(app_->LoadScreen(screen_names::kPuzzles));
  }

  testutil::TempDir data_{"screen-changes"};
  std::unique_ptr<engine::TestApp> app_;
  engine::TextureLoader* loader_ = nullptr;
};

// Two puzzles with a Playtime between them: the puzzle after the first is
// switched in, then the interlude, Playtime, the way back and the puzzles
// screen follow. Once the first puzzle shows, no picture is decoded in the
// frame that needs it, nor waited for there.
TEST_F(ScreenChanges, PicturesOfWhatComesNextAreDecodedAhead) {
  ASSERT_NO_FATAL_FAILURE(StartPuzzles(1));
  engine::TestApp& t = *app_;
  engine::TextureLoader* loader = loader_;
  ASSERT_TRUE(t.StepUntil([&] {
    auto* m = t.world().FindComponent<Main>();
    return m && m->m_irvsceneCurrent && m->m_irvsceneCurrent->AllPicturesSettled();
  }));
  const size_t heldAtStart = loader->HeldLoads();

  PuzzleAutoplay autoplay(t.engine(), 2);
  autoplay.SetQuitWhenDone(false);
  std::set<std::string> screens;
  const bool played = t.StepUntil(
      [&] {
        screens.insert(t.world().CurrentScreen());
        return autoplay.Completed() == 2 || autoplay.Failed();
      },
      60 * 600);
  ASSERT_TRUE(played) << "two puzzles and a Playtime within ten minutes of play";
  ASSERT_FALSE(autoplay.Failed()) << autoplay.Why();
  for (const char* s : {screen_names::kStartPlaytime, screen_names::kEndPlaytime}) EXPECT_TRUE(screens.count(s)) << s;
  EXPECT_EQ(loader->HeldLoads(), heldAtStart);
}

// Hours of play hold no more pictures than the first puzzles: what a
// screen or a transition asked for goes when it is used or outlived.
TEST_F(ScreenChanges, PicturesHeldStayBoundedOverManyPuzzles) {
  ASSERT_NO_FATAL_FAILURE(StartPuzzles(3));  // Playtime between every three
  engine::TestApp& t = *app_;
  engine::TextureLoader* loader = loader_;
  constexpr int kPuzzles = 12;
  PuzzleAutoplay autoplay(t.engine(), kPuzzles);
  autoplay.SetQuitWhenDone(false);
  std::vector<size_t> held;  // at each completion
  int seen = 0;
  const bool played = t.StepUntil(
      [&] {
        if (autoplay.Completed() > seen) {
          seen = autoplay.Completed();
          held.push_back(loader->CachedCount() + loader->PrefetchedCount());
        }
        return seen == kPuzzles || autoplay.Failed();
      },
      60 * 60 * 20);
  ASSERT_TRUE(played) << "twelve puzzles and three Playtimes within twenty minutes of play";
  ASSERT_FALSE(autoplay.Failed()) << autoplay.Why();
  // Each Playtime cycle is three puzzles: the last holds no more than the first.
  const size_t first = *std::max_element(held.begin(), held.begin() + 3);
  const size_t last = *std::max_element(held.end() - 3, held.end());
  EXPECT_LE(last, first);
}

}  // namespace
