// SPDX-License-Identifier: GPL-3.0-or-later
// The parent corner on the headless app over its real layout.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "content/ThemeTable.h"
#include "engine/Languages.h"
#include "play/PlayFixture.h"
#include "screens/Gallery.h"
#include "screens/LanguageChoice.h"
#include "screens/ParentCorner.h"
#include "screens/PermissionScreens.h"
#include "store/TimeFunctions.h"
#include "support/ScreenList.h"

namespace {

const std::string kHeading = "<b>Tip of the Day</b>\r\n\r\n";

// A morning of the week of Sunday 20 December 2026; day 0 is that Sunday.
std::tm DayOfWeek(int day) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 20 + day;
  t.tm_hour = 10;
  return t;
}

class ParentCornerTest : public hometest::GateTest {
 protected:
  void TearDown() override {
    TimeFunctions::SetClock({});
    GateTest::TearDown();
  }
  void Visit() {
    ASSERT_TRUE(app_->LoadScreen("ParentCorner"));
    app_->Step(2);
    ASSERT_NE(world().FindComponent<ParentCorner>(), nullptr);
  }
  std::string TextOf(const std::string& name) { return ui_switch::GetText(world().FindAny(name)); }
  bool Pressable(const std::string& name) {
    auto* b = Find(name)->GetComponent<engine::UiButton>();
    return b && b->Interactable();
  }
  std::vector<bool> PressableRow(const std::string& prefix, int n) {
    std::vector<bool> out;
    for (int k = 1; k <= n; ++k) out.push_back(Pressable(prefix + std::to_string(k)));
    return out;
  }
  std::vector<bool> TabsDrawn() {
    std::vector<bool> out;
    for (int k = 1; k <= 4; ++k) out.push_back(CanvasDrawn("Canvas" + std::to_string(k)));
    return out;
  }
  int StoredTipCounter() { return settings().GetInt("tipOfTheDayCounter", -99); }
  const std::string& LastUrl() { return app_->engine().platform().OpenedUrls().back(); }
};

TEST_F(ParentCornerTest, ShowsTheWeeksCountersAndTodaysCount) {
  const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const std::vector<int> stored = {1, 2, 3, 4, -1, 6, 17};  // -1: no key
  for (int d = 0; d < 7; ++d) {
    if (stored[d] >= 0) settings().SetInt(std::string("Counter") + days[d], stored[d]);
  }
  settings().SetString("DateOfLastSunday", TimeFunctions::ShortDateText(DayOfWeek(0)));
  for (int today = 0; today < 7; ++today) {
    SCOPED_TRACE(days[today]);
    TimeFunctions::SetClock([today] { return DayOfWeek(today); });
    Visit();
    EXPECT_EQ(TextOf("TextPuzzlesSolvedToday"), std::to_string(std::max(stored[today], 0)));
    for (int d = 0; d < 7; ++d) {
      EXPECT_EQ(TextOf(std::string("Text") + days[d]), std::to_string(std::max(stored[d], 0))) << days[d];
    }
  }
  // The next week, before anything is solved in it: last week's numbers are not shown.
  TimeFunctions::SetClock([] { return DayOfWeek(8); });
  Visit();
  EXPECT_EQ(TextOf("TextPuzzlesSolvedToday"), "0");
  for (const char* day : days) EXPECT_EQ(TextOf(std::string("Text") + day), "0") << day;
}

TEST_F(ParentCornerTest, TipOfTheDayMovesOnOneStepPerVisit) {
  TipForParents::SetUpTips();
  std::string first = TipForParents::s1;  // the themes counted in
  first.replace(first.find("%d"), 2, std::to_string(testutil::ThemeRows().size()));
  const std::string tips[] = {"",
                              first,
                              TipForParents::s2,
                              TipForParents::s3,
                              TipForParents::s4,
                              TipForParents::s5,
                              TipForParents::s6,
                              TipForParents::s7};
  // First visit ever: tip 3; then 4, 5, 6, 7, 1, 2 and tip 3 again at the eighth.
  const int shown[] = {3, 4, 5, 6, 7, 1, 2, 3};
  for (int visit = 0; visit < 8; ++visit) {
    Visit();
    EXPECT_EQ(TextOf("TextTipOfDay"), kHeading + tips[shown[visit]]) << visit + 1;
  }
  EXPECT_EQ(StoredTipCounter(), 4);
  EXPECT_NE(TipForParents::s7.find(TipForParents::kDefaultStudyAddress), std::string::npos);

  struct Case {
    int stored;
    std::string text;
    int next;
  };
  const Case cases[] = {{7, tips[7], 1}, {9, "", 1}, {0, "", 1}, {-3, "", -2}, {1, tips[1], 2}};
  for (const Case& c : cases) {
    settings().SetInt("tipOfTheDayCounter", c.stored);
    Visit();
    EXPECT_EQ(TextOf("TextTipOfDay"), kHeading + c.text) << c.stored;
    EXPECT_EQ(StoredTipCounter(), c.next) << c.stored;
  }
  // The counter survives a new run.
  StartApp();
  Visit();
  EXPECT_EQ(TextOf("TextTipOfDay"), kHeading + tips[2]);
}

// The tips name this app, and the Playtime tip the session length in force,
// also right after the parent changes it.
TEST_F(ParentCornerTest, TipsNameTheAppAndTheCurrentPlaytimeSetting) {
  TipForParents::SetUpTips();
  for (const std::string* tip : {&TipForParents::s1, &TipForParents::s2, &TipForParents::s3, &TipForParents::s4,
                                 &TipForParents::s5, &TipForParents::s6, &TipForParents::s7}) {
    EXPECT_EQ(tip->find("KIPO"), std::string::npos) << *tip;
    // Bullets start at the line's edge.
    EXPECT_EQ(tip->find("\n -"), std::string::npos) << *tip;
  }
  EXPECT_NE(TipForParents::s1.find("Bimsy Toddlers"), std::string::npos);
  settings().SetInt("tipOfTheDayCounter", 2);
  Visit();
  EXPECT_NE(TextOf("TextTipOfDay").find("Playtime for every 20 puzzles"), std::string::npos);
  Tap("Button3");
  Tap("ButtonPuz2");
  EXPECT_NE(TextOf("TextTipOfDay").find("Playtime for every 7 puzzles"), std::string::npos);
}

TEST_F(ParentCornerTest, TabsShowOneCanvasAtATime) {
  Visit();
  EXPECT_EQ(TabsDrawn(), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(PressableRow("Button", 4), (std::vector<bool>{false, true, true, true}));
  Tap("Button4");
  const auto mail = app_->Locate("ButtonSendMail");
  ASSERT_TRUE(mail);
  Tap("Button3");
  EXPECT_EQ(TabsDrawn(), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(PressableRow("Button", 4), (std::vector<bool>{true, true, false, true}));
  // The hidden tab's controls take no presses (tab 2 has none of its own there).
  Tap("Button2");
  app_->Tap(*mail);
  EXPECT_TRUE(app_->engine().platform().OpenedUrls().empty());
  Tap("Button1");
  EXPECT_EQ(TabsDrawn(), (std::vector<bool>{true, false, false, false}));
}

TEST_F(ParentCornerTest, SessionLengthChoiceIsStoredAndKeptAcrossRuns) {
  Visit();
  Tap("Button3");
  // The first run starts with 20 puzzles.
  EXPECT_EQ(PressableRow("ButtonPuz", 5), (std::vector<bool>{true, true, true, true, false}));
  EXPECT_EQ(settings().GetInt("NumPuzzlesInSession", -1), 20);

  struct Case {
    int button;
    int solved;  // puzzles of the session solved before the choice
    int length;
    int solvedAfter;
  };
  const Case cases[] = {{1, 8, 5, 4}, {5, 8, 20, 8}, {2, 6, 7, 6}, {3, 12, 10, 9}, {4, 3, 15, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Global::puzzleNumInThisSession = c.solved;
    Tap("ButtonPuz" + std::to_string(c.button));
    EXPECT_EQ(Global::numPuzzlesInSession, c.length);
    EXPECT_EQ(Global::puzzleNumInThisSession, c.solvedAfter);
    EXPECT_EQ(settings().GetInt("NumPuzzlesInSession", -1), c.length);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(Pressable("ButtonPuz" + std::to_string(k)), k != c.button) << k;
  }
  // The choice holds for the rest of the run and is written to disk.
  Visit();
  Tap("Button3");
  EXPECT_FALSE(Pressable("ButtonPuz4"));
  // A new run keeps the parent's choice; a stored value that is no choice gives 20.
  StartApp();
  Visit();
  Tap("Button3");
  EXPECT_EQ(Global::numPuzzlesInSession, 15);
  EXPECT_FALSE(Pressable("ButtonPuz4"));
  for (int odd : {0, 3, -5, 9999}) {
    settings().SetInt("NumPuzzlesInSession", odd);
    settings().Save();
    StartApp();
    Visit();
    EXPECT_EQ(Global::numPuzzlesInSession, 20) << odd;
  }
}

TEST_F(ParentCornerTest, DescriptionMailWebAndBack) {
  Visit();
  std::ifstream file(std::filesystem::path(BIMSY_SOURCE_DIR) / "assets/Texts/KIPO_Descr.txt");
  std::stringstream description;
  description << file.rdbuf();
  // As written, with the count of themes of the table.
  std::string shown = description.str();
  const size_t count = shown.find("%d");
  ASSERT_NE(count, std::string::npos);
  shown.replace(count, 2, std::to_string(ThemeTable::Count()));
  EXPECT_EQ(TextOf("TextInfoKIPO"), shown);

  Tap("Button4");
  Tap("ButtonSendMail");
  const std::string id = PlayerHash::GetString("PLAYER_GUID").value_or("");
  EXPECT_EQ(LastUrl(),
            "mailto:support@bimsy-toddlers.app?subject=Bimsy_Toddlers_2___" + id + "&body=Bimsy_Toddlers_2___" + id);
  // An identifier with blanks and link characters stays inside the subject and body.
  PlayerHash::SetString("PLAYER_GUID", "id 7&cc=x");
  Tap("ButtonSendMail");
  EXPECT_EQ(LastUrl(),
            "mailto:support@bimsy-toddlers.app?subject=Bimsy_Toddlers_2___id%207%26cc%3Dx"
            "&body=Bimsy_Toddlers_2___id%207%26cc%3Dx");
  Tap("ButtonWeb");
  EXPECT_EQ(LastUrl(), "https://bimsy-toddlers.app/");

  Tap("ButtonBack");
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");
}

// Playtime on demand is the grown-ups': the home screen has no shortcut, the
// parents' corner previews each Playtime, and a preview entered with no theme
// chosen ends on the home screen, not on an empty puzzle screen.
TEST_F(ParentCornerTest, PlaytimePreviewIsHereAndNotOnTheHomeScreen) {
  StartHome();
  for (int n = 0; n < 8; ++n) EXPECT_EQ(world().FindAny("ButtonPlayTime" + std::to_string(n)), nullptr) << n;
  EXPECT_EQ(world().FindAny("PanelPlayTime"), nullptr);
  const auto screens = testutil::PlaytimeScreens();
  for (int k = 1; k <= static_cast<int>(screens.size()); ++k) {
    Visit();
    Tap("Button3");
    Tap("ButtonPlayTimePreview" + std::to_string(k));
    EXPECT_EQ(world().CurrentScreen(), screens[static_cast<size_t>(k - 1)]) << k;
  }
  EXPECT_FALSE(settings().HasKey("playTimeTypeCounter"));  // the child's rotation is left alone
  // A swipe ends the preview back in the corner (a child's Playtime would go on to the puzzles).
  app_->Drag(app_->ToDesign({40, 100}), app_->ToDesign({1000, 100}), 6);
  app_->Step(4);
  EXPECT_EQ(world().CurrentScreen(), "ParentCorner");
  EXPECT_FALSE(Global::bPlaytimePreview);
}

// For a kiosk, whose window cannot be closed: "Quit" ends the app. A phone,
// a tablet or a browser page has none.
TEST_F(ParentCornerTest, QuitEndsTheAppWhereAnAppCanBeQuit) {
  const struct {
    const char* platform;
    bool shown;
  } cases[] = {{"Linux", true}, {"Windows", true}, {"Android", false}, {"iOS", false}, {"Emscripten", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform);
    app_->engine().platform().SetPlatformName(c.platform);
    app_->engine().platform().ClearQuit();
    Visit();
    engine::Object* quit = world().FindAny("ButtonQuit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->ActiveInHierarchy(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(ui_switch::GetText(world().FindAny("TextQuit")), "Quit");
    Tap("ButtonQuit");
    EXPECT_TRUE(app_->engine().platform().QuitRequested());
  }
}

// The registration screen is reached from here; a parent who came on purpose can
// leave at once, and either way comes back here.
TEST_F(ParentCornerTest, RegistrationIsLinkedAndLeadsBackHere) {
  auto skipShown = [&] {
    engine::Object* o = world().FindAny("ButtonSkip");
    return o && o->ActiveInHierarchy();
  };
  Visit();
  Tap("Button4");
  Tap("ButtonRegistration");
  ASSERT_EQ(world().CurrentScreen(), "Registration");
  app_->Step(2);
  EXPECT_TRUE(skipShown());
  Tap("ButtonSkip");
  EXPECT_EQ(world().CurrentScreen(), "ParentCorner");
  EXPECT_EQ(settings().GetString("RegistrationSkipped"), "RegistrationSkipped");

  Visit();
  Tap("Button4");
  Tap("ButtonRegistration");
  app_->Step(2);
  Tap("InputFieldEmail");
  app_->Type("parent@example.org");
  app_->Step();
  Tap("ButtonNext");
  EXPECT_EQ(world().CurrentScreen(), "ParentCorner");
  EXPECT_EQ(settings().GetString("RegistrationEmail"), "parent@example.org");

  // The first-run way in still waits three minutes for the skip and goes home.
  ASSERT_TRUE(app_->LoadScreen("Registration"));
  app_->Step(2);
  EXPECT_FALSE(skipShown());
}

TEST_F(ParentCornerTest, ReachedThroughTheGateFromTheHomeScreenAndTheGallery) {
  settings().SetInt("NumberOfUses", 10);  // no rate panel
  StartHome();
  Tap("ButtonParents");
  Answer(Gate()->correctAnswer);
  ASSERT_TRUE(CanvasDrawn("CanvasInfoModalWindow"));
  Tap("ButtonParentCorner");
  EXPECT_EQ(world().CurrentScreen(), "ParentCorner");

  Global::SetBundle("2003");
  ASSERT_TRUE(app_->LoadScreen("Gallery"));
  app_->Step(2);
  Tap("ButtonParents");
  EXPECT_EQ(Global::calculatorActionType, 0);
  Answer(Gate()->correctAnswer);
  ASSERT_TRUE(CanvasDrawn("CanvasInfoModalWindow"));
  Tap("ButtonParentCorner");
  EXPECT_EQ(world().CurrentScreen(), "ParentCorner");

  // The gallery's gate sets its own action: an earlier mail gate does not carry over.
  Global::calculatorActionType = 1;
  ASSERT_TRUE(app_->LoadScreen("Gallery"));
  app_->Step(2);
  Tap("ButtonParents");
  Answer(Gate()->correctAnswer);
  EXPECT_FALSE(GateOpen());
  EXPECT_TRUE(CanvasDrawn("CanvasInfoModalWindow"));
  EXPECT_TRUE(app_->engine().platform().OpenedUrls().empty());
}

// The choice made here is the one the puzzle screen plays by.
class ParentCornerSession : public playtest::PlayTest {};

TEST_F(ParentCornerSession, FivePuzzlesChosenAfterEightSolvedBringsPlaytimeAtTheNextOne) {
  WriteContent({playtest::OnePiece("S_1"), playtest::OnePiece("S_2"), playtest::OnePiece("S_3")});
  StartApp();
  Global::puzzleNumInThisSession = 8;
  ASSERT_TRUE(app_->LoadScreen("ParentCorner"));
  app_->Step(2);
  ASSERT_TRUE(app_->TapOn("Button3"));
  ASSERT_TRUE(app_->TapOn("ButtonPuz1"));
  ASSERT_EQ(Global::numPuzzlesInSession, 5);

  EnterTheme(0);
  SolveCurrent();
  ASSERT_EQ(completedAt_.size(), 1u);
  ASSERT_TRUE(app_->StepUntil([&] { return world().CurrentScreen() != "Puzzles"; }, 60 * 10));
  EXPECT_EQ(world().CurrentScreen(), "Transition_Start-Playtime");
  EXPECT_EQ(Global::puzzleNumInThisSession, 0);
}

// The globe beside the back button, on every tab, lists every language in its
// own name and writing; a tap switches and stores the choice.
TEST_F(ParentCornerTest, GlobeListsEveryLanguageInItsOwnNameAndSwitchesToOne) {
  Visit();
  auto* choice = world().FindComponent<LanguageChoice>();
  ASSERT_NE(choice, nullptr);
  auto& languages = app_->engine().languages();
  const auto& codes = choice->Codes();
  EXPECT_GE(codes.size(), 41u);
  auto button = [&](const std::string& code) {
    const auto at = std::find(codes.begin(), codes.end(), code);
    return std::to_string(at - codes.begin() + 1);
  };
  EXPECT_FALSE(CanvasDrawn(LanguageChoice::kCanvas));
  Tap("Button3");
  Tap("ButtonGlobe");
  EXPECT_TRUE(CanvasDrawn(LanguageChoice::kCanvas));
  Tap("ButtonLanguagePick" + button("ja"));
  EXPECT_FALSE(CanvasDrawn(LanguageChoice::kCanvas));
  EXPECT_EQ(languages.Current().code, "ja");
  EXPECT_EQ(app_->engine().familySettings().GetString("Language", ""), "ja");  // the family's choice
  EXPECT_EQ(TextOf("TextLanguage"), "日本語");
  for (const std::string& code : codes) {
    EXPECT_EQ(TextOf("TextLanguagePick" + button(code)), languages.Find(code)->name) << code;
  }
  // The Settings tab's button opens the same list; closing it changes nothing.
  Tap("ButtonLanguage");
  EXPECT_TRUE(CanvasDrawn(LanguageChoice::kCanvas));
  Tap("ButtonLanguageClose");
  EXPECT_FALSE(CanvasDrawn(LanguageChoice::kCanvas));
  EXPECT_EQ(languages.Current().code, "ja");
  // A new visit keeps the stored language; English is in the list too.
  Visit();
  EXPECT_EQ(TextOf("TextLanguage"), "日本語");
  Tap("ButtonGlobe");
  const auto& again = world().FindComponent<LanguageChoice>()->Codes();
  Tap("ButtonLanguagePick" + std::to_string(std::find(again.begin(), again.end(), "en") - again.begin() + 1));
  EXPECT_EQ(languages.Current().code, "en");
}

}  // namespace
