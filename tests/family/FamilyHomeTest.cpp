// SPDX-License-Identifier: GPL-3.0-or-later
// The child picker on the real home screen and the grown-up's way out of the
// night screen, on the build's generated content.
#include <ctime>
#include <fstream>

#include "e2e/HomeFixture.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "store/Family.h"
#include "store/TimeFunctions.h"
#include "support/LocalDay.h"

namespace familytest {
namespace {

class FamilyHome : public hometest::GateTest {
 protected:
  void TearDown() override {
    hometest::GateTest::TearDown();
    TimeFunctions::SetClock({});
  }
  void WriteFamily(const std::string& json) {
    app_.reset();
    std::ofstream(data_.path() / Family::kFileName) << json;
    StartApp();
  }
  std::string Screen() { return world().CurrentScreen(); }
};

TEST_F(FamilyHome, TwoChildrenPickTheirPictureFirstAndNothingIsCountedBefore) {
  WriteFamily(R"({"children": [{"animal": "fox", "name": "Mia", "folder": ""},
                               {"animal": "panda", "name": "Leo", "folder": "child2"}]})");
  StartHome();
  ASSERT_NE(Find("ButtonChild1"), nullptr);
  ASSERT_NE(Find("ButtonChild2"), nullptr);
  EXPECT_EQ(ui_switch::GetText(Find("TextChild2")), "Leo");
  EXPECT_FALSE(settings().HasKey(KIPO_HomeScreen::kNumberOfUses));

  Tap("ButtonChild2");
  app_->Step(2);
  EXPECT_EQ(Family::ActiveChild(), 1);
  EXPECT_EQ(Find("CanvasChildPicker"), nullptr);
  EXPECT_EQ(settings().File(), data_.path() / "child2/settings.json");
  EXPECT_EQ(settings().GetInt(KIPO_HomeScreen::kNumberOfUses), 1);
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "settings.json"));

  // The small picture at the top leads back to the pictures.
  Tap("ButtonWhoPlays");
  app_->Step();
  ASSERT_NE(Find("ButtonChild1"), nullptr);
  Tap("ButtonChild1");
  app_->Step(2);
  EXPECT_EQ(Family::ActiveChild(), 0);
  EXPECT_EQ(settings().File(), data_.path() / "settings.json");
}

TEST_F(FamilyHome, OneChildGoesStraightToTheThemes) {
  StartHome();
  EXPECT_EQ(Find("CanvasChildPicker"), nullptr);
  EXPECT_EQ(Find("ButtonWhoPlays"), nullptr);
  EXPECT_EQ(settings().GetInt(KIPO_HomeScreen::kNumberOfUses), 1);
  EXPECT_FALSE(std::filesystem::exists(data_.path() / Family::kFileName));
}

TEST_F(FamilyHome, NightScreenWaitsForAGrownUpWhoCanGiveTenMoreMinutesOrEndTheLimitForToday) {
  const std::string usedUp = R"({"children": [{"animal": "fox", "name": "", "folder": ""}], "dailyLimitMinutes": 10,
      "play": {"child1": {"date": "2026-12-23", "seconds": 650}}})";
  for (const char* choice : {"Button10More", "ButtonOffToday"}) {
    SCOPED_TRACE(choice);
    WriteFamily(usedUp);
    TimeFunctions::SetClock([] { return testutil::LocalDay(2026, 12, 23, 18); });
    StartHome();
    app_->Step(2);
    ASSERT_EQ(Screen(), "GoodNight");
    // Smilik yawns, says "See you tomorrow!" and falls asleep.
    auto* smilik = Find("Smilik")->GetComponent<engine::Animator>();
    EXPECT_EQ(smilik->CurrentState(), "Smiley_Yawn");
    app_->StepSeconds(2.5f);
    EXPECT_EQ(smilik->CurrentState(), "Smiley_Asleep");
    bool said = false;
    for (auto& p : app_->engine().audio().Played())
      said = said || p.clip.find("smilik_seeyoutomorrow") != std::string::npos;
    EXPECT_TRUE(said);

    // A wrong answer keeps the night.
    Tap("ButtonGrownUps");
    ASSERT_TRUE(GateOpen());
    Answer(WrongAnswer());
    app_->StepSeconds(1.5f);
    EXPECT_FALSE(CanvasDrawn("CanvasGrownUpChoice"));
    app_->StepSeconds(5.0f);
    EXPECT_EQ(Screen(), "GoodNight");

    Tap("ButtonGrownUps");
    Answer(Gate()->correctAnswer);
    app_->Step();
    ASSERT_TRUE(CanvasDrawn("CanvasGrownUpChoice"));
    EXPECT_FALSE(Find("ButtonOtherChild"));  // one child only
    Tap(choice);
    app_->Step(3);
    EXPECT_EQ(Screen(), "KIPO_Home");
    EXPECT_FALSE(Family::LimitReached());
    // Ten more minutes are ten minutes from now; "off" holds for the rest of the day.
    Family::AddPlayTime(10 * 60 - 1);
    EXPECT_FALSE(Family::LimitReached());
    Family::AddPlayTime(2);
    EXPECT_EQ(Family::LimitReached(), std::string(choice) == "Button10More");
  }
}

}  // namespace
}  // namespace familytest
