// SPDX-License-Identifier: GPL-3.0-or-later
// The parents' corner's family tabs on the headless app over a small content
// folder: the progress figures of a known statistics fixture, and removing a
// child (asked twice, only that child's files go).
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/Input.h"
#include "engine/Platform.h"
#include "engine/UiElements.h"
#include "engine/UiSystem.h"
#include "play/PlayFixture.h"
#include "screens/FamilyCorner.h"
#include "screens/UiSwitch.h"
#include "store/Family.h"
#include "store/PlayerProgress.h"
#include "store/TimeFunctions.h"
#include "support/LocalDay.h"

namespace familytest {
namespace {

using namespace playtest;

// Drives the family and progress tabs through a headless app, by tapping named objects and reading
// back their texts, sizes and the files on disk. The fixture fixes the clock and writes a small
// set of puzzles. A test puts its statistics, settings or family file in place before
// OpenCorner(), which starts the app and opens the tab. To test a restart, it drops the app and
// calls ResetStatics() before opening the corner again, so the state has to come from disk.
IRScene Step(const std::string& name, const std::string& bundle, int difficulty) {
  IRScene s = OnePiece(name, bundle);
  s.Difficulty = difficulty;
  return s;
}

class FamilyCornerTab : public PlayTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, then the content: four puzzles in 2001, two of each
    // difficulty, and one in 2002. The "of 4" and "of 1" in the progress texts come from here.
    PlayTest::SetUp();
    SetDay23();
    WriteContent({Step("S_1", "2001", 1), Step("S_2", "2001", 1), Step("S_3", "2001", 2), Step("S_4", "2001", 2),
                  Step("A_1", "2002", 1)});
  }
  void TearDown() override {
    PlayTest::TearDown();
    // The clock is static, so the fixed day would carry over into later tests if it were not
    // cleared.
    TimeFunctions::SetClock({});
  }
  static void SetDay23() {
    TimeFunctions::SetClock([] { return testutil::LocalDay(2026, 12, 23, 10); });
  }
  // The clock is set again after StartApp(), so the screen is built on the fixed day whatever
  // happened to the clock during the start. A failed ASSERT leaves this helper but not the test
  // that called it.
  void OpenCorner(int tab) {
    StartApp();
    SetDay23();
    ASSERT_TRUE(app_->LoadScreen("ParentCorner"));
    app_->Step(2);
    ASSERT_TRUE(app_->TapOn("Button" + std::to_string(tab)));
    app_->Step();
  }
  // A missing object gives "<no ...>" rather than empty text, because some tests expect a label
  // that exists and is empty.
  std::string TextOf(const std::string& name) {
    engine::Object* o = world().Find(name);
    return o ? ui_switch::GetText(o) : "<no " + name + ">";
  }
  // A missing bar gives -1. If both bars were missing, the check for double height would compare
  // -1 with -2 and still fail.
  float HeightOf(const std::string& name) {
    engine::Object* o = world().Find(name);
    auto* r = o ? o->GetComponent<engine::UiRect>() : nullptr;
    return r ? r->offsetMax.y - r->offsetMin.y : -1.0f;
  }
  void Tap(const std::string& name) {
    ASSERT_TRUE(app_->TapOn(name)) << name;
    app_->Step();
  }
};

TEST_F(FamilyCornerTab, ProgressTabShowsTheFiguresOfTheStatistics) {
  // The last two lines must be skipped without harming the others: one is no record at all, the
  // other has x where the seconds belong.
  std::ofstream(data_.path() / "statistics.csv") << "\n2026-12-23 09:00:00,2001,S_1,10.0,0"
                                                    "\n2026-12-23 09:05:00,2001,S_2,20.0,2"
                                                    "\n2026-12-22 18:00:00,2001,S_1,30.0,1"
                                                    "\n2026-12-20 10:00:00,2001,S_3,40.0,3"
                                                    "\n2026-12-09 10:00:00,2002,A_1,50.0,0"
                                                    "\nnot a record"
                                                    "\n2026-12-21 10:00:00,2001,S_4,x,1";
  std::ofstream(data_.path() / "settings.json")
      << R"({"LastPuzzleSolvedInTheme0": 2, "LastPuzzleSolvedInTheme1": 1, "nBundleIndex2": 1})";
  OpenCorner(::FamilyCorner::kProgressTab);

  // S_1 has two records but counts once, so S_1, S_2 and S_3 make 3; the S_4 record is unreadable.
  // The position is the saved 2 plus one.
  EXPECT_EQ(TextOf("TextThemeCompleted2001"), "3 solved, at 3 of 4");
  // The saved 1 has reached the end of a theme with one puzzle, so "all done" replaces the
  // position.
  EXPECT_EQ(TextOf("TextThemeCompleted2002"), "1 solved, all done");
  EXPECT_EQ(TextOf("TextThemeCompleted2003"), "0 solved, at 0 of 0");
  // Step 1: 10, 20, 30, 50 s and 0, 2, 1, 0 wrong drops; step 2: one record.
  EXPECT_EQ(TextOf("TextStepSolved1"), "4");
  // The figure is the median, not the mean: the middle of 10, 20, 30 and 50 is (20 + 30) / 2 = 25,
  // while the mean would be 27.5. The wrong drops work the same way, with 0, 0, 1, 2 giving 0.5.
  EXPECT_EQ(TextOf("TextStepTime1"), "25 s");
  EXPECT_EQ(TextOf("TextStepWrong1"), "0.5");
  EXPECT_EQ(TextOf("TextStepTime2"), "40 s");
  EXPECT_EQ(TextOf("TextStepWrong2"), "3");
  // The last 14 days end today (day 14): 2 today, 1 on the 22nd, 1 on the 20th; the 9th is too old.
  EXPECT_EQ(TextOf("TextDayCount14"), "2");
  EXPECT_EQ(TextOf("TextDayCount13"), "1");
  EXPECT_EQ(TextOf("TextDayCount11"), "1");
  EXPECT_EQ(TextOf("TextDayCount12"), "");
  EXPECT_EQ(TextOf("TextDayCount1"), "");
  // Day 14 is the 23rd, so day 1 is 13 days earlier, the 10th. The record of the 9th misses the
  // window by one day.
  EXPECT_EQ(TextOf("TextDayDate1"), "10");
  EXPECT_EQ(TextOf("TextDayDate14"), "today");
  // Bar height grows in proportion to the count: two puzzles today against one yesterday.
  EXPECT_FLOAT_EQ(HeightOf("BarDay14"), 2 * HeightOf("BarDay13"));
  EXPECT_FLOAT_EQ(HeightOf("BarDay13"), HeightOf("BarDay11"));
  EXPECT_LT(HeightOf("BarDay12"), HeightOf("BarDay13") / 4);

  // "Reset progress" starts these figures again; the records stay for the statistics mail.
  PlayerProgress::ResetAll();
  OpenCorner(::FamilyCorner::kProgressTab);
  // With the progress cleared, the position is 0 plus one, and the old records no longer count as
  // solved.
  EXPECT_EQ(TextOf("TextThemeCompleted2001"), "0 solved, at 1 of 4");
  EXPECT_EQ(TextOf("TextThemeCompleted2002"), "0 solved, at 1 of 1");
  EXPECT_NE(world().Find("TextStepsNone"), nullptr);
  EXPECT_EQ(TextOf("TextDayCount14"), "");
  std::ifstream kept(data_.path() / "statistics.csv");
  std::stringstream records;
  records << kept.rdbuf();
  EXPECT_NE(records.str().find("S_2"), std::string::npos);
}

TEST_F(FamilyCornerTab, TheWeekSaysWhoseItIsAndEscapeEndsTheTypingNotTheApp) {
  std::ofstream(data_.path() / Family::kFileName) << R"({"children": [{"animal": "fox", "name": "", "folder": ""},
                           {"animal": "panda", "name": "Leo", "folder": "child2"}]})";
  OpenCorner(::FamilyCorner::kFamilyTab);
  // The first child has no name, so the label falls back to its number.
  EXPECT_EQ(TextOf("TextWeekLabel"), "This week of child 1, Sunday to Saturday");

  Tap("InputName1");
  app_->Type("Mia");
  app_->Step();
  // The first Escape ends the typing and keeps the name typed so far; the app must not take the
  // same key as a wish to quit.
  app_->input().InjectKey(engine::Key::Escape);
  app_->Step();
  EXPECT_FALSE(app_->engine().platform().QuitRequested());
  EXPECT_EQ(app_->engine().ui().Focused(), nullptr);
  EXPECT_EQ(Family::Children()[0].name, "Mia");
  // A name keeps what the fonts can draw; the parent is told what was left out.
  Tap("InputName1");
  app_->Type("\xF0\x9F\xA6\x84");  // U+1F984, which no face of the app has
  app_->Step();
  app_->input().InjectKey(engine::Key::Return);
  app_->Step();
  EXPECT_EQ(Family::Children()[0].name, "Mia");
  // The field must show the stored name again, not the character that was refused.
  EXPECT_EQ(world().Find("InputName1")->GetComponent<engine::UiInputField>()->GetText(), "Mia");
  EXPECT_NE(TextOf("TextChildrenNote").find("Emoji"), std::string::npos);
  // Without a field being typed in, Escape here quits at once.
  app_->input().InjectKey(engine::Key::Escape);
  app_->Step();
  EXPECT_TRUE(app_->engine().platform().QuitRequested());
}

TEST_F(FamilyCornerTab, RemovingAChildAsksTwiceAndDeletesOnlyThatChildsFiles) {
  std::ofstream(data_.path() / Family::kFileName) << R"({"children": [{"animal": "fox", "name": "Mia", "folder": ""},
                           {"animal": "panda", "name": "Leo", "folder": "child2"},
                           {"animal": "frog", "name": "", "folder": "child3"}]})";
  for (const char* dir : {"child2", "child3"}) {
    fs::create_directories(data_.path() / dir);
    std::ofstream(data_.path() / dir / "settings.json") << R"({"LastPuzzleSolvedInTheme0": 3})";
  }
  // The first child has an empty folder name and its settings lie directly in the data folder, so
  // removing another child must leave this file alone.
  std::ofstream(data_.path() / "settings.json") << R"({"LastPuzzleSolvedInTheme0": 1})";
  OpenCorner(::FamilyCorner::kFamilyTab);
  EXPECT_EQ(TextOf("TextRemove2"), "Remove");

  // "Keep" at either question keeps everything.
  for (int keepAt : {1, 2}) {
    Tap("ButtonRemove2");
    // Saying yes to the first question leads to the second, so the loop declines once at each.
    if (keepAt == 2) Tap("ButtonConfirmYes");
    EXPECT_NE(TextOf("TextConfirm").find("Leo"), std::string::npos);
    Tap("ButtonConfirmNo");
    EXPECT_EQ(world().Find("CanvasConfirm"), nullptr);
    EXPECT_TRUE(fs::exists(data_.path() / "child2/settings.json"));
    EXPECT_EQ(Family::ChildCount(), 3);
  }

  Tap("ButtonRemove2");
  Tap("ButtonConfirmYes");
  EXPECT_TRUE(fs::exists(data_.path() / "child2/settings.json")) << "one tap is not enough";
  EXPECT_NE(TextOf("TextConfirm").find("Are you sure"), std::string::npos);
  Tap("ButtonConfirmYes");
  EXPECT_FALSE(fs::exists(data_.path() / "child2"));
  EXPECT_TRUE(fs::exists(data_.path() / "child3/settings.json"));
  EXPECT_TRUE(fs::exists(data_.path() / "settings.json"));
  ASSERT_EQ(Family::ChildCount(), 2);
  // The third child moves up to second place but keeps its folder name child3; renaming by
  // position would part it from its saved progress.
  EXPECT_EQ(Family::Children()[1].folder, "child3");
  // Known after a restart too; the list shows the two left.
  app_.reset();
  // Clears the state held in statics, so the two children found next must have been read from
  // disk.
  ResetStatics();
  OpenCorner(::FamilyCorner::kFamilyTab);
  EXPECT_EQ(Family::ChildCount(), 2);
  EXPECT_NE(world().Find("ButtonRemove2"), nullptr);
  EXPECT_EQ(world().Find("ButtonRemove3"), nullptr);
  EXPECT_NE(world().Find("ButtonAddChild"), nullptr);
}

TEST_F(FamilyCornerTab, FamilyTabButtonsSetHelpTheLimitAndTheChildrenAndAreKeptOverARestart) {
  OpenCorner(::FamilyCorner::kFamilyTab);
  EXPECT_EQ(world().Find("ButtonRemove1"), nullptr) << "the only child cannot be removed";
  Tap("ButtonHelpOn");
  Tap("ButtonLimit20");
  Tap("ButtonAddChild");
  ASSERT_EQ(Family::ChildCount(), 2);
  // Copied before the tap, because the tap changes the entry itself.
  const std::string animal = Family::Children()[1].animal;
  Tap("ButtonAnimal2");
  EXPECT_NE(Family::Children()[1].animal, animal);
  EXPECT_NE(world().Find("ButtonRemove2"), nullptr);
  EXPECT_EQ(TextOf("TextLimit20"), "20 min");

  app_.reset();
  ResetStatics();
  OpenCorner(::FamilyCorner::kFamilyTab);
  EXPECT_TRUE(Family::HelpOn());
  EXPECT_EQ(Family::DailyLimitMinutes(), 20);
  ASSERT_EQ(Family::ChildCount(), 2);
  // The added child was given a folder of its own, and that name is kept along with the help
  // setting and the limit.
  EXPECT_EQ(Family::Children()[1].folder, "child2");
  // Both settings must also go back, so that a value loaded from disk can still be changed.
  Tap("ButtonHelpOff");
  Tap("ButtonLimit0");
  EXPECT_FALSE(Family::HelpOn());
  EXPECT_EQ(Family::DailyLimitMinutes(), 0);
}

}  // namespace
}  // namespace familytest
