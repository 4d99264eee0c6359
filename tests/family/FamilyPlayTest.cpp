// SPDX-License-Identifier: GPL-3.0-or-later
// Children, help when stuck and the daily limit on the puzzle screen, on the
// headless app over a small content folder.
#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/SpriteRenderer.h"
#include "play/PlayFixture.h"
#include "play/PlayLimitClock.h"
#include "play/StuckHelp.h"
#include "store/Family.h"
#include "store/TimeFunctions.h"
#include "support/LocalDay.h"

namespace familytest {
namespace {

using namespace playtest;

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class FamilyPlay : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    SetDay(23);
    WriteContent(Bundle(4));
  }
  void TearDown() override {
    PlayTest::TearDown();
    TimeFunctions::SetClock({});
  }
  void SetDay(int d) {
    day_ = d;
    TimeFunctions::SetClock([d] { return testutil::LocalDay(2026, 12, d, 10); });
  }
  int day_ = 23;
  std::vector<IRScene> Bundle(int n) {
    std::vector<IRScene> out;
    for (int i = 1; i <= n; ++i) out.push_back(OnePiece("S_" + std::to_string(i)));
    return out;
  }
  // A new run of the app on `dir` (class-wide state starts again).
  void RunOn(const fs::path& dir) {
    TearDownHub();
    app_.reset();
    ResetStatics();
    SetDay(day_);
    dataDir_ = dir;
    StartApp();
    world().RegisterScreen(PlayLimitClock::kSleepScreen, [](engine::World& w) { w.CreateObject("Main Camera"); });
    Global::bWasLoaded = true;  // as after the home screen
  }
  void SolveAndWait() {
    const size_t before = completedAt_.size();
    SolveCurrent();
    ASSERT_EQ(completedAt_.size(), before + 1);
    app_->StepSeconds(Main::pauseBeforeDimForTransition + Main::transitionDur + 0.3f);
  }
  std::string CurrentName() { return Current() && Current()->m_irScene ? Current()->m_irScene->Name.value_or("") : ""; }
  void WriteTwoChildren(const fs::path& dir) {
    std::ofstream(dir / Family::kFileName) << R"({"children": [{"animal": "fox", "name": "Mia", "folder": ""},
                             {"animal": "panda", "name": "", "folder": "child2"}]})";
  }
};

TEST_F(FamilyPlay, TwoChildrenKeepTheirOwnResumePointsAndTheFirstChildsFilesAreUntouched) {
  // Both start from the same existing player (its identifier is random when made).
  TempDir single("bimsy-family");
  TempDir both("bimsy-family");
  for (const TempDir* d : {&single, &both}) {
    std::ofstream(d->path() / "PlayerHash.txt") << "PLAYER_GUID : 0b7e2a4c-family : System.String";
  }
  // One child alone: one puzzle of theme 1.
  RunOn(single.path());
  EnterTheme(0);
  SolveAndWait();
  app_.reset();

  // Two children: the second plays two puzzles, then (next run) the first
  // plays the same one puzzle as above, then the second comes back.
  WriteTwoChildren(both.path());
  RunOn(both.path());
  ASSERT_TRUE(Family::SelectChild(1));
  EnterTheme(0);
  SolveAndWait();
  SolveAndWait();
  RunOn(both.path());
  ASSERT_TRUE(Family::SelectChild(0));
  EnterTheme(0);
  EXPECT_EQ(CurrentName(), "S_1");
  SolveAndWait();
  RunOn(both.path());
  ASSERT_TRUE(Family::SelectChild(1));
  EnterTheme(0);
  EXPECT_EQ(CurrentName(), "S_3");
  RunOn(both.path());
  ASSERT_TRUE(Family::SelectChild(0));
  EnterTheme(0);
  EXPECT_EQ(CurrentName(), "S_2");
  app_.reset();

  for (const char* f : {"settings.json", "PlayerHash.txt", "statistics.csv"}) {
    ASSERT_TRUE(fs::exists(single.path() / f)) << f;
    EXPECT_EQ(ReadAll(both.path() / f), ReadAll(single.path() / f)) << f;
    EXPECT_TRUE(fs::exists(both.path() / "child2" / f)) << f;
  }
  EXPECT_NE(ReadAll(both.path() / "child2/PlayerHash.txt").find("S_2 : Scene Completed"), std::string::npos);
  EXPECT_EQ(ReadAll(both.path() / "PlayerHash.txt").find("S_2 : Scene Completed"), std::string::npos);
}

TEST_F(FamilyPlay, ATapOnAPieceThatDoesNotMoveItIsNoWrongDrop) {
  RunOn(data_.path());
  Family::SetHelpOn(true);
  EnterTheme(0);
  IRVDynamic* piece = Pieces()[0];
  const glm::vec2 at = PieceCentre(piece);
  // Plain taps, and a finger that shakes by a pixel or two.
  for (const glm::vec2 shake : {glm::vec2(0.0f), glm::vec2(2.0f, -1.0f), glm::vec2(0.0f), glm::vec2(-2.0f, 2.0f)}) {
    app_->Press(at);
    app_->Step();
    app_->MoveTo(at + shake);
    app_->Step();
    app_->Release();
    app_->Step();
    app_->StepSeconds(1.6f);
  }
  EXPECT_EQ(piece->m_nWrongDrops, 0);
  EXPECT_EQ(Current()->m_nWrongDrops, 0);
  EXPECT_EQ(std::count(hubLog_.begin(), hubLog_.end(), Smilik::PUZZLE_WRONG_ANSWER), 0);
  EXPECT_EQ(world().Find("HelpPulse"), nullptr);
  EXPECT_NEAR(PieceCentre(piece).x, at.x, 0.5f);
  // Once it has moved, the same release is a wrong drop.
  DropAside(piece);
  EXPECT_EQ(piece->m_nWrongDrops, 1);
}

TEST_F(FamilyPlay, HelpPulsesOnTheSecondWrongDropAndShowsTheHandOnTheFourth) {
  struct Case {
    bool help;
    int drops;
    bool pulse, hand;
  };
  const Case cases[] = {{false, 4, false, false},
                        {true, 1, false, false},
                        {true, 2, true, false},
                        {true, 3, true, false},
                        {true, 4, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.help ? "help on, " : "help off, ") + std::to_string(c.drops) + " wrong drops");
    RunOn(data_.path());
    Family::SetHelpOn(c.help);
    EnterTheme(0);
    IRVDynamic* piece = Pieces()[0];
    for (int i = 0; i < c.drops; ++i) {
      DropAside(piece);
      if (i + 1 < c.drops) app_->StepSeconds(1.6f);  // earlier cues are over
    }
    EXPECT_EQ(piece->m_nWrongDrops, c.drops);
    EXPECT_EQ(Current()->m_nWrongDrops, c.drops);
    EXPECT_EQ(world().Find("HelpPulse") != nullptr, c.pulse);
    EXPECT_EQ(world().Find("HelpHand") != nullptr, c.hand);
    if (!c.hand) continue;

    // The pulse: at the top of its first beat larger and bright; gone after 1.5 s.
    engine::Object* pulse = world().Find("HelpPulse");
    auto* pulseCue = pulse->GetComponent<StuckHelpCue>();
    while (pulseCue->elapsed < stuck_help::kPulseDuration / 4) app_->Step();
    EXPECT_GT(pulse->LocalScale().x, pulseCue->baseScale.x * 1.1f);
    EXPECT_GT(pulse->GetComponent<engine::SpriteRenderer>()->tint.a, 0.7f);

    // The hand halfway between the piece and its place, fully shown.
    engine::Object* hand = world().Find("HelpHand");
    auto* cue = hand->GetComponent<StuckHelpCue>();
    while (cue->Progress() < 0.5f) app_->Step();
    const glm::vec3 at = hand->LocalPosition();
    const float path = glm::length(cue->to - cue->from);
    EXPECT_GT(path, 1.0f);
    EXPECT_NEAR(glm::length(at - cue->from), path / 2, path * 0.1f);
    EXPECT_NEAR(glm::length(at - cue->to), path / 2, path * 0.1f);
    EXPECT_FLOAT_EQ(hand->GetComponent<engine::SpriteRenderer>()->tint.a, 1.0f);
    app_->StepSeconds(3.0f);
    EXPECT_EQ(world().Find("HelpPulse"), nullptr);
    EXPECT_EQ(world().Find("HelpHand"), nullptr);
    // Help never gets in the way: the piece still goes in.
    DropOnPlace(piece);
    EXPECT_TRUE(piece->m_bInplace);
  }
}

TEST_F(FamilyPlay, DailyLimitEndsAfterThePuzzleInPlaySurvivesARestartAndResetsNextDay) {
  RunOn(data_.path());
  Family::SetDailyLimitMinutes(10);
  Family::AddPlayTime(10 * 60 - 1.0);
  EnterTheme(0);
  app_->StepSeconds(1.5f);
  // Used up in the middle of the puzzle: the child still finishes it.
  EXPECT_TRUE(Family::LimitReached());
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
  IRVDynamic* piece = Pieces()[0];
  app_->Press(PieceCentre(piece));
  app_->Step();
  app_->MoveTo(PlaceCentre(piece));
  app_->StepSeconds(2.0f);
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
  app_->Release();
  app_->Step();
  ASSERT_EQ(completedAt_.size(), 1u);
  app_->StepSeconds(Main::pauseBeforeDimForTransition + Main::transitionDur - 0.5f);
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
  app_->StepSeconds(1.0f);
  EXPECT_EQ(world().CurrentScreen(), PlayLimitClock::kSleepScreen);
  const double played = Family::PlayedToday();
  app_->StepSeconds(5.0f);
  EXPECT_DOUBLE_EQ(Family::PlayedToday(), played);  // the night screen is not play

  // The same day, a new run: no new puzzle.
  RunOn(data_.path());
  ASSERT_TRUE(app_->LoadScreen("Puzzles"));
  app_->Step(2);
  EXPECT_EQ(world().CurrentScreen(), PlayLimitClock::kSleepScreen);

  // The next day: play again, from the puzzle after the one finished.
  SetDay(24);
  RunOn(data_.path());
  EnterTheme(0);
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
  EXPECT_EQ(CurrentName(), "S_2");
  EXPECT_FALSE(Family::LimitReached());
  EXPECT_LT(Family::PlayedToday(), 5.0);
}

}  // namespace
}  // namespace familytest
