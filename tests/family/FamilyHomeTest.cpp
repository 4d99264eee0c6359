// SPDX-License-Identifier: GPL-3.0-or-later
// The child picker on the real home screen and the grown-up's way out of the
// night screen, on the build's generated content.
#include <ctime>
#include <fstream>

#include "e2e/HomeFixture.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Languages.h"
#include "engine/Platform.h"
#include "engine/UiElements.h"
#include "engine/UiSystem.h"
#include "store/Family.h"
#include "store/TimeFunctions.h"
#include "support/LocalDay.h"

namespace familytest {
namespace {

// Drives the home screen as a family would, by taps and keypad answers, and checks which child's
// files the app then works on. A test writes family.json through WriteFamily, which restarts the
// app on it, and then opens the home screen with StartHome. From there the picker, the gate or the
// night screen decides what happens next. The set clock is shared by the whole process, so a test
// that counts play time sets its day before StartHome, and TearDown clears it.
class FamilyHome : public hometest::GateTest {
 protected:
  // The clock goes last, so whatever the base class still does while closing down sees the test's
  // own day. Left in place, it would give the next test a day in 2026.
  void TearDown() override {
    hometest::GateTest::TearDown();
    TimeFunctions::SetClock({});
  }
  // The old app is gone before the file is replaced, and the new one starts once the stream has
  // closed. References taken from the app before this call are dangling after it.
  void WriteFamily(const std::string& json) {
    app_.reset();
    std::ofstream(data_.path() / Family::kFileName) << json;
    StartApp();
  }
  std::string Screen() { return world().CurrentScreen(); }
};

TEST_F(FamilyHome, TwoChildrenPickTheirPictureFirstAndNothingIsCountedBefore) {
  TimeFunctions::SetClock([] { return testutil::LocalDay(2026, 12, 23, 10); });
  WriteFamily(R"({"children": [{"animal": "fox", "name": "Mia", "folder": ""},
                               {"animal": "panda", "name": "Leo", "folder": "child2"}], "dailyLimitMinutes": 10})");
  StartHome();
  ASSERT_NE(Find("ButtonChild1"), nullptr);
  ASSERT_NE(Find("ButtonChild2"), nullptr);
  EXPECT_EQ(ui_switch::GetText(Find("TextChild2")), "Leo");
  // The count belongs to a child, and none is chosen yet.
  EXPECT_FALSE(settings().HasKey(KIPO_HomeScreen::kNumberOfUses));
  // No child's ticks behind the pictures.
  for (int k = 1; k <= 6; ++k) {
    // Asked first because a picture that does not exist would also count as not shown.
    ASSERT_NE(world().FindAny("ImageCheckmarkTheme" + std::to_string(k)), nullptr) << k;
    EXPECT_FALSE(ImageShown("ImageCheckmarkTheme" + std::to_string(k))) << k;
  }
  // An untouched picker is nobody's play time.
  app_->StepSeconds(62.0f);

  Tap("ButtonChild2");
  app_->Step(2);
  EXPECT_EQ(Family::ActiveChild(), 1);
  // The 62 seconds on the picker would show here if they had counted; only the moments since the
  // tap may.
  EXPECT_LT(Family::PlayedToday(), 1.5);
  EXPECT_EQ(Find("CanvasChildPicker"), nullptr);
  EXPECT_EQ(settings().File(), data_.path() / "child2/settings.json");
  EXPECT_EQ(settings().GetInt(KIPO_HomeScreen::kNumberOfUses), 1);
  // The first child's file must not even be created by the second child's visit.
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "settings.json"));

  // The small picture of who plays sits clear of the title.
  auto& ui = app_->engine().ui();
  const auto badge = ui.Locate(*Find("ButtonWhoPlays"));
  const auto title = ui.Locate(*Find("ImageTitle"));
  ASSERT_TRUE(badge && title);
  const glm::vec2 b0 = badge->ToScreen(badge->min), b1 = badge->ToScreen(badge->min + badge->size);
  const glm::vec2 t0 = title->ToScreen(title->min), t1 = title->ToScreen(title->min + title->size);
  // Two boxes are clear of each other when one lies wholly to one side, above or below. A badge
  // from 20 to 120 and a title from 200 to 800 pass on 120 <= 200 alone; touching edges pass too.
  EXPECT_TRUE(b0.x >= t1.x || b1.x <= t0.x || b0.y >= t1.y || b1.y <= t0.y)
      << "badge " << b0.x << ".." << b1.x << ", title " << t0.x << ".." << t1.x;

  // It leads back to the pictures only through the gate: a toddler's tap or wrong answer does not.
  Tap("ButtonWhoPlays");
  app_->Step();
  ASSERT_TRUE(GateOpen());
  EXPECT_EQ(Find("ButtonChild1"), nullptr);
  Answer(WrongAnswer());
  // Gives the gate time to close, since the next tap has to reach the badge again.
  app_->StepSeconds(1.5f);
  EXPECT_EQ(Find("ButtonChild1"), nullptr);
  Tap("ButtonWhoPlays");
  // The answer is read from the gate just opened, not kept from the earlier one.
  Answer(Gate()->correctAnswer);
  app_->Step();
  ASSERT_NE(Find("ButtonChild1"), nullptr);
  Tap("ButtonChild1");
  app_->Step(2);
  EXPECT_EQ(Family::ActiveChild(), 0);
  EXPECT_EQ(settings().File(), data_.path() / "settings.json");
}

TEST_F(FamilyHome, AGrownUpCanQuitWhileThePictureOfWhoPlaysShows) {
  WriteFamily(R"({"children": [{"animal": "fox", "name": "", "folder": ""},
                               {"animal": "panda", "name": "", "folder": "child2"}]})");
  StartHome();
  ASSERT_NE(Find("CanvasChildPicker"), nullptr);
  // Closing the window does not quit at once: the next step turns the request into the gate, and
  // the right answer leads to the quit.
  app_->input().InjectCloseRequest();
  app_->Step();
  ASSERT_TRUE(GateOpen());
  // The keypad is over the pictures: the taps reach it.
  Answer(Gate()->correctAnswer);
  EXPECT_TRUE(app_->engine().platform().QuitRequested());
}

TEST_F(FamilyHome, AfterRemovingAnyChildTheOthersPlayOnWithTheirOwnFilesAfterARestart) {
  const std::string mia = R"({"animal": "fox", "name": "Mia", "folder": ""})";
  const std::string leo = R"({"animal": "panda", "name": "Leo", "folder": "child2"})";
  const std::string ada = R"({"animal": "cat", "name": "Ada", "folder": "child3"})";
  // remove counts from 0, and left names those who stay, in picker order: taking 0 from Mia, Leo,
  // Ada makes Leo the first picture and Ada the second.
  const struct {
    std::string children;
    int remove;
    std::vector<std::string> left;
  } cases[] = {
      {mia + "," + leo + "," + ada, 0, {"Leo", "Ada"}},
      {mia + "," + leo + "," + ada, 1, {"Mia", "Ada"}},
      {mia + "," + leo + "," + ada, 2, {"Mia", "Leo"}},
      {mia + "," + leo, 0, {"Leo"}},
      {mia + "," + leo, 1, {"Mia"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.children << " without " << c.remove + 1);
    app_.reset();
    // Folders of the case before would otherwise still hold that family's marks.
    for (const auto& entry : std::filesystem::directory_iterator(data_.path())) std::filesystem::remove_all(entry);
    WriteFamily(R"({"children": [)" + c.children + "]}");
    // Each child's own mark in its own files.
    for (int i = 0; i < Family::ChildCount(); ++i) {
      // SelectChild switches settings() to that child's file, so each name lands in a different
      // one. Saving puts it on disk for the restart.
      ASSERT_TRUE(Family::SelectChild(i));
      settings().SetString("Who", Family::Children()[static_cast<size_t>(i)].name);
      settings().Save();
    }
    ASSERT_TRUE(Family::RemoveChild(c.remove));

    StartApp();
    StartHome();
    const int n = static_cast<int>(c.left.size());
    ASSERT_EQ(Family::ChildCount(), n);
    for (int k = 1; k <= n; ++k) {
      // With two or more left the picker is already open for the first; for the others it is
      // called up directly, without the gate. A single child left is active without picking.
      if (n >= 2) {
        if (k > 1) KIPO_HomeScreen::AskWhoPlaysAfterGate();
        Tap("ButtonChild" + std::to_string(k));
        app_->Step(2);
      } else {
        EXPECT_EQ(Find("CanvasChildPicker"), nullptr);
      }
      // Checks the mark and not a path, so it holds whichever folder a child has after the
      // removal.
      EXPECT_EQ(settings().GetString("Who"), c.left[static_cast<size_t>(k - 1)]) << k;
      EXPECT_EQ(app_->engine().platform().ProfileDir(), settings().File().parent_path()) << k;
    }
  }
}

TEST_F(FamilyHome, LanguageSoundAndWindowAreTheFamilysAndMoveOutOfTheFirstChildsFile) {
  // The app is stopped first, so that it cannot write over the settings files made here by hand.
  app_.reset();
  std::filesystem::create_directories(data_.path() / "child2");
  std::ofstream(data_.path() / "settings.json")
      << R"({"Language": "de", "SoundOn": 0, "Fullscreen": 1, "LastPuzzleSolvedInTheme0": 4})";
  std::ofstream(data_.path() / "child2/settings.json") << R"({"Language": "fr", "LastPuzzleSolvedInTheme0": 9})";
  WriteFamily(R"({"children": [{"animal": "fox", "name": "", "folder": ""},
                               {"animal": "panda", "name": "", "folder": "child2"}]})");
  auto& family = app_->engine().familySettings();
  EXPECT_EQ(family.File(), data_.path() / app_->engine().kFamilySettingsFile);
  EXPECT_EQ(family.GetString("Language"), "de");
  // The fallback is 1, so a 0 can only have come from the stored value.
  EXPECT_EQ(family.GetInt("SoundOn", 1), 0);
  EXPECT_EQ(family.GetInt("Fullscreen"), 1);
  EXPECT_EQ(app_->engine().languages().Current().code, "de");
  Global::EnsureStarted();
  EXPECT_FALSE(Global::bSoundOn);
  // The key is moved, not copied: it must be gone from the child's own file.
  EXPECT_FALSE(settings().HasKey("Language"));
  EXPECT_EQ(settings().GetInt("LastPuzzleSolvedInTheme0"), 4);  // progress stays the child's

  // The other child's old copy is dropped, not taken; its progress is its own.
  Family::SelectChild(1);
  EXPECT_EQ(family.GetString("Language"), "de");
  EXPECT_FALSE(settings().HasKey("Language"));
  EXPECT_EQ(settings().GetInt("LastPuzzleSolvedInTheme0"), 9);
  // A choice made while the second child plays holds for the first after a restart.
  app_->engine().languages().SetAndStore("fr");
  StartApp();
  // A new run begins with the first child, so "fr" here comes from the family's settings and not
  // from the second child's.
  EXPECT_EQ(Family::ActiveChild(), 0);
  EXPECT_EQ(app_->engine().languages().Current().code, "fr");
}

TEST_F(FamilyHome, OneChildGoesStraightToTheThemes) {
  StartHome();
  EXPECT_EQ(Find("CanvasChildPicker"), nullptr);
  EXPECT_EQ(Find("ButtonWhoPlays"), nullptr);
  // Alone, the child is counted as soon as the home screen opens, with no picture to tap.
  EXPECT_EQ(settings().GetInt(KIPO_HomeScreen::kNumberOfUses), 1);
  EXPECT_FALSE(std::filesystem::exists(data_.path() / Family::kFileName));
}

TEST_F(FamilyHome, NightScreenWaitsForAGrownUpWhoCanGiveTenMoreMinutesOrEndTheLimitForToday) {
  // 650 seconds are over the 600 of the limit, but only on the date recorded, so the clock below
  // is set to that same day.
  const std::string usedUp = R"({"children": [{"animal": "fox", "name": "", "folder": ""}], "dailyLimitMinutes": 10,
      "play": {"child1": {"date": "2026-12-23", "seconds": 650}}})";
  for (const char* choice : {"Button10More", "ButtonOffToday"}) {
    SCOPED_TRACE(choice);
    // Writes the used-up file anew, so that what the first choice granted is not there for the
    // second.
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
    // The ten minutes run from the 650 seconds already played, to about 1250: 650 + 599 = 1249 is
    // still under, and two more seconds go over. Counted from the limit of 600 they would end at
    // 1200, and this check would fail.
    EXPECT_FALSE(Family::LimitReached());
    Family::AddPlayTime(2);
    // After "off" the same 1251 seconds must not bring the night back.
    EXPECT_EQ(Family::LimitReached(), std::string(choice) == "Button10More");
  }
}

}  // namespace
}  // namespace familytest
