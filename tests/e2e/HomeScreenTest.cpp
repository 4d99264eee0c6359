// SPDX-License-Identifier: GPL-3.0-or-later
#include <map>
#include <utility>
#include <vector>

#include "HomeFixture.h"
#include "content/ThemeTable.h"
#include "engine/Areas.h"
#include "engine/Audio.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/UiSystem.h"
#include "mascot/SmilikEvents.h"
#include "support/ScreenList.h"

using hometest::HomeTest;

TEST_F(HomeTest, RatePanelComesAtTheThirdStartOnly) {
  std::vector<bool> shown;
  std::vector<int> stored;
  auto start = [&] {
    app_->engine().platform().SetPlatformName("Android");
    StartHome();
    shown.push_back(RatePanelShown());
    stored.push_back(settings().GetInt("NumberOfUses"));
  };
  start();
  start();
  StartApp();  // the count lives across runs
  start();
  EXPECT_TRUE(ImageShown("PanelTransparentCover"));  // the panel comes with its cover
  settings().SetInt("nBundleIndex2", 1);
  start();
  ASSERT_TRUE(ImageShown("ImageCheckmarkTheme2"));
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(stored, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(app_->LogContains("NumberOfUses=3"));
}

TEST_F(HomeTest, ResetProgressAsksOnceMoreThenClearsAllProgressAndSaysSo) {
  auto& st = settings();
  st.SetInt("NumberOfUses", 10);  // no rate panel
  const int themes = static_cast<int>(testutil::ThemeRows().size());
  for (int b = 0; b < themes; ++b) st.SetInt("LastPuzzleSolvedInTheme" + std::to_string(b), 4);
  st.SetInt("nBundleIndex2", 1);
  st.SetInt("CounterWed", 7);
  st.SetString("DateOfLastSunday", "12/20/26");
  st.SetInt("TotalNumberOfSolvedPuzzles", 40);
  st.SetInt("NumPuzzlesInSession", 10);        // a parent's choice, not progress
  st.SetString("RegistrationEmail", "a@b.c");  // likewise
  Global::SetBundle("2001");
  const std::string first = *Global::GetIRSceneByIndex(0)->Name;
  const std::string second = *Global::GetIRSceneByIndex(1)->Name;
  PlayerHash::SetString(first, Global::SCENESTATUS_SOLVED);
  PlayerHash::SetString(second, Global::SCENESTATUS_INPROGRESS);
  PlayerHash::SetString("Old_Puzzle", Global::SCENESTATUS_2STARS);  // a status of an older catalogue
  PlayerHash::SetString(PlayerHash::PlayerGUID, "id-1");
  Global::puzzleNumInThisSession = 3;
  StartHome();
  ASSERT_TRUE(ImageShown("ImageCheckmarkTheme2"));
  KIPO_HomeScreen::ShowInformationScreen();
  app_->Step();
  const std::map<std::string, engine::SettingsStore::Value> before = st.Values();
  auto panelShown = [&] {
    engine::Object* o = world().FindAny("PanelResetProgress");
    return o && o->ActiveInHierarchy();
  };
  auto text = [&](const char* name) { return ui_switch::GetText(world().FindAny(name)); };

  // The first tap only asks; keeping changes nothing.
  EXPECT_FALSE(panelShown());
  Tap("ButtonDeleteAll");
  ASSERT_TRUE(panelShown());
  EXPECT_EQ(text("TextResetTitle"), "Reset progress?");
  EXPECT_EQ(st.Values(), before);
  Tap("ButtonResetCancel");
  EXPECT_FALSE(panelShown());
  EXPECT_TRUE(CanvasDrawn("CanvasInfoModalWindow"));
  EXPECT_EQ(st.Values(), before);
  EXPECT_EQ(PlayerHash::GetString(first), Global::SCENESTATUS_SOLVED);

  // Asked again and confirmed: all progress goes, on disk too, and the screen says so.
  Tap("ButtonDeleteAll");
  Tap("ButtonResetConfirm");
  EXPECT_EQ(text("TextResetTitle"), "Progress reset");
  EXPECT_FALSE(ImageShown("ImageCheckmarkTheme2"));
  for (const char* key : {"LastPuzzleSolvedInTheme0", "LastPuzzleSolvedInTheme5", "nBundleIndex2", "CounterWed",
                          "DateOfLastSunday", "TotalNumberOfSolvedPuzzles"}) {
    EXPECT_FALSE(st.HasKey(key)) << key;
  }
  for (const std::string& key : {first, second, std::string("Old_Puzzle")})
    EXPECT_FALSE(PlayerHash::HasKey(key)) << key;
  EXPECT_EQ(Global::puzzleNumInThisSession, 0);
  EXPECT_EQ(st.GetInt("NumPuzzlesInSession"), 10);
  EXPECT_EQ(st.GetString("RegistrationEmail"), "a@b.c");
  EXPECT_EQ(PlayerHash::GetString(PlayerHash::PlayerGUID), "id-1");
  Tap("ButtonResetDone");
  EXPECT_FALSE(panelShown());
  EXPECT_TRUE(CanvasDrawn("CanvasInfoModalWindow"));

  // A new run: the first theme starts at its first puzzle, with no statuses.
  StartApp();
  EXPECT_FALSE(settings().HasKey("LastPuzzleSolvedInTheme0"));
  EXPECT_FALSE(PlayerHash::HasKey(first));
  EXPECT_EQ(PlayerHash::GetString(PlayerHash::PlayerGUID), "id-1");
  StartHome();
  EXPECT_FALSE(ImageShown("ImageCheckmarkTheme2"));
}

// Off iOS and Android there is no store: the panel never shows, even at the third start.
TEST_F(HomeTest, NoRatePanelWhereThereIsNoStore) {
  settings().SetInt("NumberOfUses", 2);
  StartHome();
  EXPECT_FALSE(RatePanelShown());
  EXPECT_FALSE(ImageShown("PanelTransparentCover"));
  EXPECT_EQ(settings().GetInt("NumberOfUses"), 3);
}

TEST_F(HomeTest, RatingGoesThroughTheGateAndTheCoverStaysWhileThePanelShows) {
  struct Case {
    const char* platform;
    const char* url;
  };
  for (const Case& c : {Case{"Android", "https://play.google.com/store/apps/details?id=app.bimsy.toddlers"},
                        Case{"iOS", "https://apps.apple.com/app/bimsy-toddlers/id0000000000"}}) {
    SCOPED_TRACE(c.platform);
    StartApp();
    app_->engine().platform().SetPlatformName(c.platform);
    settings().DeleteKey("TheAppWasRated");
    settings().SetInt("NumberOfUses", 2);
    StartHome();
    ASSERT_TRUE(RatePanelShown());
    auto* gate = Find("CanvasCalculator")->GetComponent<Calculator>();
    // The cover keeps the theme buttons from the child while the panel is up.
    Tap("ButtonTheme1");
    EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");
    Tap("ButtonRateThisApp");
    EXPECT_TRUE(CanvasDrawn("CanvasCalculator"));
    EXPECT_TRUE(RatePanelShown());
    EXPECT_TRUE(app_->engine().platform().OpenedUrls().empty());
    // A wrong answer closes the gate; the panel stays, and so does its cover.
    const int wrong = gate->correctAnswer == 12 ? 21 : 12;
    for (char d : std::to_string(wrong)) Tap("Button" + std::string(1, d));
    app_->StepSeconds(1.2f);
    EXPECT_FALSE(CanvasDrawn("CanvasCalculator"));
    EXPECT_TRUE(RatePanelShown());
    EXPECT_TRUE(ImageShown("PanelTransparentCover"));
    EXPECT_EQ(settings().GetInt("TheAppWasRated", 0), 0);

    Tap("ButtonRateThisApp");
    for (char d : std::to_string(gate->correctAnswer)) Tap("Button" + std::string(1, d));
    EXPECT_FALSE(RatePanelShown());
    EXPECT_FALSE(ImageShown("PanelTransparentCover"));
    EXPECT_EQ(settings().GetInt("TheAppWasRated", 0), 1);
    EXPECT_EQ(app_->engine().platform().OpenedUrls(), (std::vector<std::string>{c.url}));
  }

  // "Not now" takes the panel and its cover away.
  StartApp();
  app_->engine().platform().SetPlatformName("Android");
  settings().SetInt("NumberOfUses", 2);
  StartHome();
  Tap("ButtonCloseRateThisApp");
  EXPECT_FALSE(RatePanelShown());
  EXPECT_FALSE(ImageShown("PanelTransparentCover"));
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");
}

TEST_F(HomeTest, CheckmarksFollowTheCompletedThemes) {
  settings().SetInt("nBundleIndex1", 1);
  settings().SetInt("nBundleIndex4", 2);  // only 1 counts
  settings().SetInt("nBundleIndex6", 1);
  settings().SetString("nBundleIndex5", "1");  // a text is not the integer 1
  StartHome();
  const int themes = static_cast<int>(testutil::ThemeRows().size());
  std::vector<bool> marks, expected(static_cast<size_t>(themes), false);
  expected[0] = expected[5] = true;
  for (int k = 1; k <= themes; ++k) marks.push_back(ImageShown("ImageCheckmarkTheme" + std::to_string(k)));
  EXPECT_EQ(marks, expected);
  ASSERT_EQ(KIPO_HomeScreen::ImageCheckmarkTheme.size(), static_cast<size_t>(themes));
  for (int k = 1; k <= themes; ++k) {
    EXPECT_EQ(KIPO_HomeScreen::ImageCheckmarkTheme[k - 1], world().FindAny("ImageCheckmarkTheme" + std::to_string(k)));
  }
}

TEST_F(HomeTest, ThemeButtonsSelectTheBundleAndResumeIntoPuzzles) {
  struct Case {
    int theme;
    int stored;  // -1: no resume point
    int current;
  };
  // Theme 3 resumes at 4; a stored point at or past the last scene starts over.
  settings().SetInt("NumberOfUses", 10);  // no rate panel over the cards
  for (Case c : {Case{1, -1, 0}, Case{3, 4, 4}, Case{6, 999, 0}}) {
    SCOPED_TRACE(c.theme);
    const std::string key = "LastPuzzleSolvedInTheme" + std::to_string(c.theme - 1);
    if (c.stored >= 0) settings().SetInt(key, c.stored);
    StartHome();
    Tap("ButtonTheme" + std::to_string(c.theme));
    EXPECT_EQ(world().CurrentScreen(), "Puzzles");
    EXPECT_EQ(Global::m_nCurrentBundleIndex, c.theme - 1);
    ASSERT_FALSE(Global::m_arrIrScenesInTheBundle.empty());
    for (const IRScene* s : Global::m_arrIrScenesInTheBundle) {
      ASSERT_TRUE(s->Bundle.has_value());
      EXPECT_EQ(*s->Bundle, std::to_string(2000 + c.theme));
    }
    EXPECT_EQ(Global::m_nCurrentSceneIndex, c.current);
    EXPECT_EQ(Global::m_nNextSceneIndex, c.current + 1);
    EXPECT_TRUE(Global::bWasLoaded);
  }
}

TEST_F(HomeTest, SoundSwitchFlipsTheFlagFacesAndMusicAndHoldsAcrossScreens) {
  StartHome();
  auto* music = Find("Canvas")->GetComponent<engine::AudioSource>();
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(Global::bSoundOn);
  EXPECT_TRUE(ImageShown("ButtonSoundOn"));
  EXPECT_FALSE(ImageShown("ButtonSoundOff"));
  EXPECT_TRUE(music->IsPlaying());

  Tap("ButtonSoundOn");
  EXPECT_FALSE(Global::bSoundOn);
  EXPECT_FALSE(ImageShown("ButtonSoundOn"));
  EXPECT_TRUE(ImageShown("ButtonSoundOff"));
  EXPECT_FALSE(music->IsPlaying());

  // Back on the home screen later: still off, and the faces agree.
  StartHome();
  EXPECT_FALSE(Global::bSoundOn);
  EXPECT_TRUE(ImageShown("ButtonSoundOff"));
  EXPECT_FALSE(Find("Canvas")->GetComponent<engine::AudioSource>()->IsPlaying());
  Tap("ButtonSoundOff");
  EXPECT_TRUE(Global::bSoundOn);
  EXPECT_TRUE(ImageShown("ButtonSoundOn"));

  // A new run starts with the last choice, faces and music agreeing.
  Tap("ButtonSoundOn");
  StartApp();
  StartHome();
  EXPECT_FALSE(Global::bSoundOn);
  EXPECT_TRUE(ImageShown("ButtonSoundOff"));
  EXPECT_FALSE(Find("Canvas")->GetComponent<engine::AudioSource>()->IsPlaying());
}

TEST_F(HomeTest, InformationWindowOpensWithTheCoverAndClosesBoth) {
  StartHome();
  EXPECT_FALSE(CanvasDrawn("CanvasInfoModalWindow"));
  EXPECT_FALSE(ImageShown("PanelTransparentCover"));
  // The parents' path without the gate (as a script would take it).
  ASSERT_TRUE(world().CallHandler("KIPO_Home.OnButtonShowInformationScreen"));
  EXPECT_TRUE(CanvasDrawn("CanvasInfoModalWindow"));
  EXPECT_TRUE(ImageShown("PanelTransparentCover"));
  // It names the picture set's licence.
  const std::string body = ui_switch::GetText(world().FindAny("TextInfoBody"));
  EXPECT_NE(body.find("Twemoji"), std::string::npos);
  EXPECT_NE(body.find("CC-BY 4.0"), std::string::npos);

  // The cover takes the touches meant for the controls behind it.
  world().RegisterScreen("Puzzles", [](engine::World&) {});
  Tap("ButtonTheme1");
  app_->Step();
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");

  Tap("ButtonClose");
  EXPECT_FALSE(CanvasDrawn("CanvasInfoModalWindow"));
  EXPECT_FALSE(ImageShown("PanelTransparentCover"));
  EXPECT_TRUE(world().FindAny("CanvasInfoModalWindow")->ActiveSelf());
  // And the controls behind answer again.
  Tap("ButtonTheme1");
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
}

TEST_F(HomeTest, ScreenWithoutARatePanelLogsItAndKeepsCounting) {
  world().RegisterScreen("HomeWithoutPanel",
                         [](engine::World& w) { w.CreateObject("KIPO_Home")->AddComponent<KIPO_HomeScreen>(); });
  settings().SetInt("NumberOfUses", 2);
  ASSERT_TRUE(app_->LoadScreen("HomeWithoutPanel"));
  app_->Step(2);
  EXPECT_TRUE(app_->LogContains("IMPORTANT!!!: PanelInfoRateThisApp = null"));
  EXPECT_EQ(settings().GetInt("NumberOfUses"), 3);
  ASSERT_TRUE(world().CallHandler("KIPO_Home.OnButtonCloseRateThisApp"));
}

// Turned or narrowed, the screen places Smilik again in the same frame: wholly
// on screen and off every control (it once stayed behind the Transport button).
TEST_F(HomeTest, SmilikMovesOffTheControlsAtOnceWhenTheScreenTurns) {
  StartHome();
  const auto* script = world().FindComponent<SmilikScript>();
  ASSERT_TRUE(script && script->copy);
  const engine::Camera* cam = engine::Camera::Main();
  auto box = [&](glm::vec2 a, glm::vec2 b) { return std::pair{glm::min(a, b), glm::max(a, b)}; };
  for (glm::ivec2 size : {glm::ivec2(768, 1024), glm::ivec2(390, 844), glm::ivec2(1280, 800), glm::ivec2(1024, 768)}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    ASSERT_TRUE(app_->Resize(size.x, size.y));
    app_->Step();
    const auto outline = script->copy->GetComponentInChildren<engine::Area>()->WorldOutline();
    ASSERT_FALSE(outline.empty());
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const glm::vec2& q : outline) {
      const glm::vec2 s(cam->WorldToScreenPoint(glm::vec3(q, 0.0f)));
      lo = glm::min(lo, s);
      hi = glm::max(hi, s);
    }
    EXPECT_GE(lo.x, -0.5f);
    EXPECT_GE(lo.y, -0.5f);
    EXPECT_LE(hi.x, size.x + 0.5f);
    EXPECT_LE(hi.y, size.y + 0.5f);
    auto& ui = app_->engine().ui();
    for (engine::UiCanvas* c : ui.Canvases()) {
      if (!c->ActiveAndEnabled() || !c->IsRoot()) continue;
      for (const engine::UiLaidOut& at : ui.Layout(*c)) {
        auto* sel = at.object->GetComponent<engine::UiSelectable>();
        if (!sel || !sel->ActiveAndEnabled()) continue;
        const auto [clo, chi] = box(at.ToScreen(at.min), at.ToScreen(at.min + at.size));
        const bool apart = chi.x <= lo.x || hi.x <= clo.x || chi.y <= lo.y || hi.y <= clo.y;
        EXPECT_TRUE(apart) << "Smilik covers " << at.object->Name();
      }
    }
  }
}

namespace {
// The theme buttons that show, by number.
std::vector<int> ShownThemes(engine::World& world) {
  std::vector<int> out;
  for (int k = 1; k <= ThemeTable::Count(); ++k) {
    const engine::Object* b = world.FindAny("ButtonTheme" + std::to_string(k));
    if (b && b->ActiveInHierarchy()) out.push_back(k);
  }
  return out;
}
std::vector<int> Themes(int from, int to) {
  std::vector<int> out;
  for (int k = from; k <= to; ++k) out.push_back(k);
  return out;
}
}  // namespace

// Upright and on a phone held sideways the themes show six at a time, in the
// table's order, and the arrows turn the page; a tablet held sideways and a
// desktop window show them all, arrows hidden.
TEST_F(HomeTest, UprightAndOnPhonesTheThemesShowAPageAtATime) {
  settings().SetInt("NumberOfUses", 10);  // no rate panel over the cards
  const int n = ThemeTable::Count();
  ASSERT_GT(n, KIPO_HomeScreen::kThemesPerPage);
  const int last = (n - 1) / KIPO_HomeScreen::kThemesPerPage;
  const struct {
    int w, h;
    bool paged;
  } cases[] = {{1024, 768, false}, {1280, 800, false}, {768, 1024, true},
               {390, 844, true},   {844, 390, true},   {740, 360, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ASSERT_TRUE(app_->Resize(c.w, c.h));
    StartHome();
    auto arrows = [&] {
      const engine::Object* prev = world().FindAny("ButtonThemesPrevious");
      const engine::Object* next = world().FindAny("ButtonThemesNext");
      return std::pair{prev && prev->ActiveInHierarchy(), next && next->ActiveInHierarchy()};
    };
    if (!c.paged) {
      EXPECT_EQ(ShownThemes(world()), Themes(1, n));
      EXPECT_EQ(arrows(), std::pair(false, false));
      continue;
    }
    EXPECT_EQ(ShownThemes(world()), Themes(1, KIPO_HomeScreen::kThemesPerPage));
    EXPECT_EQ(arrows(), std::pair(false, true));
    for (int p = 1; p <= last; ++p) Tap("ButtonThemesNext");
    EXPECT_EQ(ShownThemes(world()), Themes(last * KIPO_HomeScreen::kThemesPerPage + 1, n));
    EXPECT_EQ(arrows(), std::pair(true, false));
    for (int p = 1; p <= last; ++p) Tap("ButtonThemesPrevious");
    EXPECT_EQ(ShownThemes(world()), Themes(1, KIPO_HomeScreen::kThemesPerPage));
  }
}

// A swipe turns the page and opens nothing, even down and lifted on one card; a theme opened from the second page
// brings home back on that page; a turn to a tablet's landscape shows every theme at once.
TEST_F(HomeTest, ASwipeTurnsTheThemePageAndTheHomeScreenComesBackOnIt) {
  settings().SetInt("NumberOfUses", 10);
  ASSERT_TRUE(app_->Resize(390, 844));
  StartHome();
  // A finger from `on`'s middle, moved half of dx (output pixels) each way.
  const auto swipe = [&](const std::string& on, float dx) {
    const glm::vec2 mid = app_->ToScreen(*app_->Locate(on));
    const glm::vec2 from = app_->ToDesign(mid - glm::vec2(dx * 0.5f, 0.0f));
    const glm::vec2 to = app_->ToDesign(mid + glm::vec2(dx * 0.5f, 0.0f));
    app_->Touch(1, engine::TouchPhase::Began, from);
    app_->Step();
    app_->Touch(1, engine::TouchPhase::Moved, (from + to) * 0.5f);
    app_->Step();
    app_->Touch(1, engine::TouchPhase::Ended, to);
    app_->Step(2);
  };
  const int per = KIPO_HomeScreen::kThemesPerPage;
  // Across one card, down and lifted on it.
  swipe("ButtonTheme2", -80.0f);
  ASSERT_EQ(world().CurrentScreen(), "KIPO_Home");
  EXPECT_EQ(ShownThemes(world()).front(), per + 1);
  // A wobble is a tap, not a swipe.
  swipe("ButtonTheme" + std::to_string(per + 1), 10.0f);
  ASSERT_EQ(world().CurrentScreen(), "Puzzles");
  EXPECT_EQ(Global::m_nCurrentBundleIndex, per);
  ASSERT_TRUE(app_->LoadScreen("KIPO_Home"));
  app_->Step(2);
  EXPECT_EQ(ShownThemes(world()).front(), per + 1);
  ASSERT_TRUE(app_->Resize(1024, 768));
  app_->Step();
  EXPECT_EQ(ShownThemes(world()), Themes(1, ThemeTable::Count()));
  ASSERT_TRUE(app_->Resize(390, 844));
  app_->Step();
  swipe("ButtonTheme" + std::to_string(per + 1), 150.0f);
  EXPECT_EQ(ShownThemes(world()).front(), 1);
}
