// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlaytimeFixture.h"
#include "engine/Physics.h"
#include "playtime/CSBurst.h"
#include "support/ScreenList.h"

namespace pttest {
namespace {

// Every themed screen builds without a complaint, fills with its three waves
// and keeps the bubbles in view while they drift.
TEST_F(PlaytimeTest, ThemedScreensLoadCleanlyAndFillWithTheirWaves) {
  for (const std::string& screen : testutil::PlaytimeScreens()) {
    SCOPED_TRACE(screen);
    Start();
    Load(screen);
    app_->StepSeconds(35.0f);
    for (const auto& line : app_->LogLines()) {
      if (line.level == engine::LogLevel::Info || line.text.find("no audio device") != std::string::npos) continue;
      ADD_FAILURE() << line.text;
    }
    const auto bubbles = world().FindAllWithTag("Burstable");
    EXPECT_EQ(CSPlayTimeGlobals::nTotalSrawned, 22);
    EXPECT_EQ(bubbles.size(), 22u);
    int visible = 0;
    for (auto* b : bubbles) visible += engine::Physics::IsRendererVisible(*b) ? 1 : 0;
    EXPECT_GE(visible, 18);
  }
}

TEST_F(PlaytimeTest, TappingAGrownBubbleOnTheSpaceScreenPopsItAndShowsWhatWasInside) {
  Load("PlayTime_Space");
  app_->StepSeconds(4.0f);
  engine::Object* target = nullptr;
  for (auto* b : world().FindAllWithTag("Burstable")) {
    if (!target && b->Name() == "PlaytimeBubble_Space1" && engine::Physics::IsRendererVisible(*b)) target = b;
  }
  ASSERT_NE(target, nullptr);
  EXPECT_FLOAT_EQ(target->LocalScale().x, 4.5f);  // grown to five times its 0.9
  app_->Tap(DesignOf(target->Position()));
  EXPECT_FALSE(world().IsAlive(target));
  EXPECT_TRUE(app_->LogContains(" You just hit PlaytimeBubble_Space"));
  EXPECT_NE(world().Find("PlaytimeBurstPop"), nullptr);
  EXPECT_NE(world().Find("PlaytimeReveal_Space1"), nullptr);
  EXPECT_TRUE(Played("sounds/burst1") || Played("sounds/burst2") || Played("sounds/burst3"));
}

// From the start transition through an untouched Playtime back to the
// puzzles: unburst bubbles float away in time, so the screen falls quiet.
TEST_F(PlaytimeTest, ChildWhoNeverTapsStillGetsBackToThePuzzles) {
  Load("Transition_Start-Playtime");
  ASSERT_TRUE(app_->StepUntil([&] { return world().CurrentScreen() == "PlayTime_Space"; }, 60 * 13));
  const double t0 = Now();
  ASSERT_TRUE(app_->StepUntil([&] { return world().CurrentScreen() == "Transition_End-Playtime"; }, 60 * 200));
  // The last bubbles go within two minutes; the next quiet count ends it.
  EXPECT_LT(Now() - t0, 130.0);
  EXPECT_GT(Now() - t0, 60.0);
  ASSERT_TRUE(app_->StepUntil([&] { return world().CurrentScreen() == "Puzzles"; }, 60 * 8));
}

TEST_F(PlaytimeTest, ChildWhoBurstsEverythingGetsBackSoonAfterTheFirstCount) {
  const double t0 = Load("PlayTime_Kids");
  // Tap each bubble once it has grown, until the screen ends.
  double lastTap = t0;
  while (world().CurrentScreen() == "PlayTime_Kids" && Now() - t0 < 60) {
    app_->Step();
    for (auto* b : world().FindAllWithTag("Burstable")) {
      if (b->LocalScale().x > 4.0f && engine::Physics::IsRendererVisible(*b)) {
        app_->Tap(DesignOf(b->Position()));
        lastTap = Now();
        break;
      }
    }
  }
  EXPECT_EQ(world().CurrentScreen(), "Transition_End-Playtime");
  EXPECT_EQ(CSPlayTimeGlobals::nTotalSrawned, 22);
  EXPECT_TRUE(app_->LogContains("DoBlow()"));
  // No wait on an empty screen for the 43-second count: the end follows the last burst within 3 s.
  EXPECT_LT(Now() - t0, 43.0);
  EXPECT_LE(Now() - lastTap, 3.0);
}

}  // namespace
}  // namespace pttest
