// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PlaytimeFixture.h"
#include "engine/AudioSource.h"
#include "engine/FileWriter.h"
#include "engine/Input.h"
#include "engine/Platform.h"
#include "engine/Texture.h"
#include "engine/UiElements.h"
#include "playtime/CSBurst.h"
#include "playtime/PlaytimeTransitions.h"
#include "support/ScreenList.h"

namespace pttest {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct RotationCase {
  std::optional<int> stored;
  std::string screen;
  int next;
};

TEST_F(PlaytimeTest, StartTransitionPicksTheThemedScreenInRotationAndSavesTheCounter) {
  // Theme k of the table for k = 1 … N, then round again; anything else is the first.
  const auto screens = testutil::PlaytimeScreens();
  const int n = static_cast<int>(screens.size());
  std::vector<RotationCase> cases = {
      {std::nullopt, screens[0], 2}, {0, screens[0], 1}, {-3, screens[0], -2}, {n + 3, screens[0], 1}};
  for (int k = 1; k <= n; ++k) cases.push_back({k, screens[static_cast<size_t>(k - 1)], k < n ? k + 1 : 1});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    auto& settings = engine().settings();
    if (c.stored) {
      settings.SetInt("playTimeTypeCounter", *c.stored);
    } else {
      settings.DeleteKey("playTimeTypeCounter");
    }
    const double t0 = Load("Transition_Start-Playtime");
    StepTo(t0 + MaskingTransition::kLoadDelay - 0.1);
    EXPECT_EQ(world().CurrentScreen(), "Transition_Start-Playtime");
    StepTo(t0 + MaskingTransition::kLoadDelay + kFrame);
    EXPECT_EQ(world().CurrentScreen(), c.screen);
    EXPECT_EQ(settings.GetInt("playTimeTypeCounter", 99), c.next);
    // Saved at once (by the writer), so the rotation survives a restart.
    engine::WaitForBackgroundWrites();
    std::ifstream f(settings.File());
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_NE(text.str().find("\"playTimeTypeCounter\": " + std::to_string(c.next)), std::string::npos) << text.str();
  }
}

// The hint shows part-way through the start transition, with a mouse where the
// child swipes with one (the first press seen, else no touch screen), whatever
// the system is called; the Playtime after it does not repeat it, and a
// Playtime entered straight (a parent's preview) shows it for its first seconds.
TEST_F(PlaytimeTest, SwipeTipShowsBeforeEveryPlaytimeAndNamesTheInputTheChildUses) {
  enum class Press { None, Mouse, Finger };
  const struct {
    const char* what;
    const char* platform;
    bool touchScreen;
    Press first;
    const char* picture;
  } cases[] = {{"desktop, nothing pressed yet", "Linux", false, Press::None, "ui/swipe_tip_mouse.png"},
               {"tablet browser, nothing pressed yet", "Emscripten", true, Press::None, "ui/swipe_tip.png"},
               {"touch laptop used with the mouse", "Windows", true, Press::Mouse, "ui/swipe_tip_mouse.png"},
               {"fingers on a screen the system did not list", "Linux", false, Press::Finger, "ui/swipe_tip.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    engine().platform().SetPlatformName(c.platform);
    engine().platform().SetTouchScreen(c.touchScreen);
    auto* input = engine().input();
    ASSERT_NE(input, nullptr);
    const glm::vec2 corner{2.0f, 2.0f};
    if (c.first == Press::Mouse) {
      input->InjectMouseButton(true, corner);
      input->InjectMouseButton(false, corner);
    } else if (c.first == Press::Finger) {
      input->InjectTouch(1, engine::TouchPhase::Began, corner);
      input->InjectTouch(1, engine::TouchPhase::Ended, corner);
    }
    app_->Step(1);
    auto tipShown = [&] {
      engine::Object* tip = world().FindAny("CanvasSwipeTip");
      return tip && tip->ActiveInHierarchy() && tip->GetComponent<engine::UiCanvas>()->Enabled();
    };
    auto picture = [&] {
      auto* image = world().FindAny("ImageSwipeTip")->GetComponent<engine::UiImage>();
      return image->texture ? image->texture->Name() : std::string();
    };
    double t0 = Load("Transition_Start-Playtime");
    StepTo(t0 + 8.4);
    EXPECT_FALSE(tipShown());
    StepTo(t0 + 8.5 + kFrame);
    EXPECT_TRUE(tipShown());
    EXPECT_NE(picture().find(c.picture), std::string::npos) << picture();
    StepTo(t0 + MaskingTransition::kLoadDelay + 3 * kFrame);
    ASSERT_EQ(world().CurrentScreen().rfind("PlayTime_", 0), 0u) << world().CurrentScreen();
    EXPECT_FALSE(tipShown());

    t0 = Load("PlayTime_Dino");
    app_->Step(2);
    EXPECT_TRUE(tipShown());
    EXPECT_NE(picture().find(c.picture), std::string::npos) << picture();
    StepTo(t0 + CSPlayTimeGlobals::kSwipeTipSeconds + 2 * kFrame);
    EXPECT_FALSE(tipShown());
  }
}

// A Playtime screen with its controller and `visible` bubbles in view.
nlohmann::json SessionScreen(int visible) {
  nlohmann::json objects = nlohmann::json::array();
  objects.push_back(PlaytimeTest::PlaytimeCamera());
  objects.push_back(nlohmann::json::parse(R"({"name": "Globals", "components": [{"type": "CSPlayTimeGlobals"}]})"));
  for (int i = 0; i < visible; ++i) {
    std::string name = "B";
    name += std::to_string(i);
    objects.push_back(PlaytimeTest::Bubble(name, {-8.0f + 8.0f * static_cast<float>(i), 0, 0}));
  }
  return objects;
}

TEST_F(PlaytimeTest, NothingSpawnedEndsAfterTheSecondCountThenTheEndTransitionReturnsToPuzzles) {
  Global::SetBundle("2001");  // a theme under way, so the puzzle screen has a puzzle to show
  const double t0 = LoadObjects("QuietPlaytime", SessionScreen(0));
  StepTo(t0 + 43 + kFrame);
  // 0 spawned against the starting 1: a difference, so counting goes on.
  EXPECT_TRUE(app_->LogContains("numObjects: All Burstable/Visible=0 / 0"));
  EXPECT_TRUE(app_->LogContains("nTotalSrawned: Prev/Current=1 / 0"));
  auto* globals = world().FindComponent<CSPlayTimeGlobals>();
  ASSERT_NE(globals, nullptr);
  EXPECT_EQ(globals->nNewOjectsInLast3Sec, -1);
  EXPECT_TRUE(globals->bEvokedFoolproofExit);
  EXPECT_TRUE(globals->IsInvoking("FoolproofExit"));
  StepTo(t0 + 48 + kFrame);
  EXPECT_TRUE(app_->LogContains("nTotalSrawned: Prev/Current=0 / 0"));
  StepTo(t0 + 51 - 0.05);
  EXPECT_EQ(world().CurrentScreen(), "QuietPlaytime");
  StepTo(t0 + 51 + kFrame);
  EXPECT_EQ(world().CurrentScreen(), "Transition_End-Playtime");
  const double t1 = Now();
  StepTo(t1 + EndPlaytime::kLoadDelay - 0.1);
  EXPECT_EQ(world().CurrentScreen(), "Transition_End-Playtime");
  StepTo(t1 + EndPlaytime::kLoadDelay + kFrame);
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
}

TEST_F(PlaytimeTest, AllBurstAndSpawnersDoneEndsThreeSecondsAfterTheQuietCount) {
  CSPlayTimeGlobals::nTotalSrawned = 1;  // matches the starting count: the first count is quiet
  const double t0 = LoadObjects("DonePlaytime", SessionScreen(0));
  StepTo(t0 + 43 + kFrame);
  EXPECT_EQ(world().FindComponent<CSPlayTimeGlobals>()->bEvokedFoolproofExit, false);
  StepTo(t0 + 46 - 0.05);
  EXPECT_EQ(world().CurrentScreen(), "DonePlaytime");
  StepTo(t0 + 46 + kFrame);
  EXPECT_EQ(world().CurrentScreen(), "Transition_End-Playtime");
}

// A child who bursts everything does not wait for the slow count: once every
// wave is out and nothing is left in view, the end comes within 3 s.
TEST_F(PlaytimeTest, BurstingEverythingEndsWithinThreeSeconds) {
  nlohmann::json objects = SessionScreen(2);
  objects[2]["components"].push_back({{"type", "CSBurst"}});
  objects[3]["components"].push_back({{"type", "CSBurst"}});
  objects.push_back(nlohmann::json::parse(R"({"name": "Wave", "components": [{"type": "VSpawner",
      "BurstableObjects": "PlaytimeBubble", "WaitTime": 0.5, "maxSpawn": 0}]})"));
  const double t0 = LoadObjects("EmptyPlaytime", objects);
  // Bubbles still in view keep the screen, however long the child waits.
  StepTo(t0 + 8);
  EXPECT_EQ(world().CurrentScreen(), "EmptyPlaytime");
  world().Find("B0")->GetComponent<CSBurst>()->BurstMe();
  StepTo(t0 + 12);
  EXPECT_EQ(world().CurrentScreen(), "EmptyPlaytime");
  world().Find("B1")->GetComponent<CSBurst>()->BurstMe();
  const double burst = Now();
  StepTo(burst + 3);
  EXPECT_EQ(world().CurrentScreen(), "Transition_End-Playtime");
  EXPECT_TRUE(app_->LogContains("CSPlayTimeGlobals: nothing left to burst"));
}

TEST_F(PlaytimeTest, SafetyCheckPassesWithFewObjectsLeftAndKeepsFailingWithMany) {
  struct Case {
    int visible;
    int spawned;
    bool ends;
    std::string line;
  };
  // The visible count stays put after the first check; 40% still passes, and
  // nothing spawned at all counts as 0%.
  for (const Case& c : {Case{3, 10, true, "numObjectsBurstedInLastCycle=0; percObjectsNotBurst=30%"},
                        Case{4, 10, true, "numObjectsBurstedInLastCycle=0; percObjectsNotBurst=40%"},
                        Case{5, 10, false, "numObjectsBurstedInLastCycle=0; percObjectsNotBurst=50%"},
                        Case{2, 0, true, "numObjectsBurstedInLastCycle=0; percObjectsNotBurst=0%"}}) {
    SCOPED_TRACE(std::to_string(c.visible) + " of " + std::to_string(c.spawned));
    Start();
    CSPlayTimeGlobals::nTotalSrawned = c.spawned;
    const double t0 = LoadObjects("StillPlaytime", SessionScreen(c.visible));
    // First check at 103 s sees the drop from 0 to the visible count as bursts.
    StepTo(t0 + 103 + kFrame);
    EXPECT_TRUE(app_->LogContains("numObjectsBurstedInLastCycle=" + std::to_string(-c.visible)));
    EXPECT_EQ(world().CurrentScreen(), "StillPlaytime");
    StepTo(t0 + 118 + kFrame);
    EXPECT_TRUE(app_->LogContains(c.line));
    StepTo(t0 + 118.5 + 2 * kFrame);
    if (c.ends) {
      EXPECT_EQ(world().CurrentScreen(), "Transition_End-Playtime");
    } else {
      StepTo(t0 + 200);
      EXPECT_EQ(world().CurrentScreen(), "StillPlaytime");
    }
  }
}

TEST_F(PlaytimeTest, SoundOffStopsTheMusicAtOnceAndTheCuesPlaySilence) {
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound);
    Start();
    Global::bSoundOn = sound;
    Load("PlayTime_Space");
    app_->Step();
    auto* music = world().FindAny("Main Camera")->GetComponent<engine::AudioSource>();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->IsPlaying(), sound);

    engine().audio().ClearPlayed();
    const double t0 = Load("Transition_Start-Playtime");
    StepTo(t0 + 4);
    EXPECT_EQ(Played("sounds/playtime_letsplay"), sound);
    EXPECT_EQ(Played("sounds/playtime_giggling"), sound);
    EXPECT_EQ(Played("sounds/silence"), !sound);
  }
}

}  // namespace
}  // namespace pttest
