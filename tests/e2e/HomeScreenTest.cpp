#include <vector>

#include "HomeFixture.h"
#include "engine/Audio.h"
#include "engine/AudioSource.h"

using hometest::HomeTest;

TEST_F(HomeTest, RatePanelComesAtTheThirdStartOnlyAndAgainAfterDeletingTheSettings) {
  std::vector<bool> shown;
  std::vector<int> stored;
  auto start = [&] {
    StartHome();
    shown.push_back(RatePanelShown());
    stored.push_back(settings().GetInt("NumberOfUses"));
  };
  start();
  start();
  StartApp();  // the count lives across runs
  start();
  settings().SetInt("nBundleIndex2", 1);
  start();
  ASSERT_TRUE(ImageShown("ImageCheckmarkTheme2"));
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(stored, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(app_->LogContains("NumberOfUses=3"));

  // Deleting every setting from the (gated) information window starts the count again.
  settings().SetInt("smilikSoundTypeCounter", 7);
  KIPO_HomeScreen::ShowInformationScreen();
  app_->Step();
  Tap("ButtonDeleteAll");
  EXPECT_TRUE(settings().Values().empty());
  EXPECT_TRUE(ImageShown("ImageCheckmarkTheme2"));  // the screen is not refreshed
  shown.clear();
  stored.clear();
  for (int i = 0; i < 3; ++i) start();
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(stored, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(ImageShown("ImageCheckmarkTheme2"));
}

TEST_F(HomeTest, RateButtonsRecordTheRatingAndClose) {
  settings().SetInt("NumberOfUses", 2);
  StartHome();
  ASSERT_TRUE(RatePanelShown());
  // Each button clicks, though its press hides the panel it sits on.
  auto clicks = [&] {
    size_t n = 0;
    for (auto& p : app_->engine().audio().Played()) n += p.clip == "sounds/click";
    return n;
  };
  app_->engine().audio().ClearPlayed();
  Tap("ButtonRateThisApp");
  EXPECT_FALSE(RatePanelShown());
  EXPECT_EQ(clicks(), 1u);
  EXPECT_EQ(settings().GetInt("TheAppWasRated", 0), 1);
  // Not a phone: no store page, just the note.
  EXPECT_TRUE(app_->LogContains(
      "~On iOS or Android I will open a browser. In Editor there is no reason to open a browser."));
  EXPECT_TRUE(app_->engine().platform().OpenedUrls().empty());

  settings().SetInt("NumberOfUses", 2);
  StartHome();
  ASSERT_TRUE(RatePanelShown());
  app_->engine().audio().ClearPlayed();
  Tap("ButtonCloseRateThisApp");
  EXPECT_FALSE(RatePanelShown());
  EXPECT_EQ(clicks(), 1u);
  // Nothing else on the screen was pressed through the panel.
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");
}

TEST_F(HomeTest, CheckmarksFollowTheCompletedThemes) {
  settings().SetInt("nBundleIndex1", 1);
  settings().SetInt("nBundleIndex4", 2);  // only 1 counts
  settings().SetInt("nBundleIndex6", 1);
  settings().SetString("nBundleIndex5", "1");  // a text is not the integer 1
  StartHome();
  std::vector<bool> marks;
  for (int k = 1; k <= 6; ++k) marks.push_back(ImageShown("ImageCheckmarkTheme" + std::to_string(k)));
  EXPECT_EQ(marks, (std::vector<bool>{true, false, false, false, false, true}));
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(KIPO_HomeScreen::ImageCheckmarkTheme[k - 1],
              world().FindAny("ImageCheckmarkTheme" + std::to_string(k)));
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

  // A new run starts with sound on whatever the last one did.
  Tap("ButtonSoundOn");
  StartApp();
  EXPECT_TRUE(Global::bSoundOn);
}

TEST_F(HomeTest, PlaytimeShortcutsLoadTheirScreens) {
  const char* screens[] = {"Transition_Start-Playtime", "Transition_End-Playtime",
                           "PlayTime_Space",            "PlayTime_Animals",
                           "PlayTime_Kids",             "PlayTime_Dino",
                           "PlayTime_Food",             "PlayTime_Transport"};
  for (const char* s : screens) {
    if (!world().HasScreen(s)) world().RegisterScreen(s, [](engine::World&) {});
  }
  for (int n = 0; n < 8; ++n) {
    StartHome();
    Tap("ButtonPlayTime" + std::to_string(n));
    EXPECT_EQ(world().CurrentScreen(), screens[n]) << n;
  }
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
  world().RegisterScreen("Transition_Start-Playtime", [](engine::World&) {});
  Tap("ButtonPlayTime0");
  app_->Step();
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");

  Tap("ButtonClose");
  EXPECT_FALSE(CanvasDrawn("CanvasInfoModalWindow"));
  EXPECT_FALSE(ImageShown("PanelTransparentCover"));
  EXPECT_TRUE(world().FindAny("CanvasInfoModalWindow")->ActiveSelf());
  // And the controls behind answer again.
  Tap("ButtonPlayTime0");
  EXPECT_EQ(world().CurrentScreen(), "Transition_Start-Playtime");
}

TEST_F(HomeTest, ScreenWithoutARatePanelLogsItAndKeepsCounting) {
  world().RegisterScreen("HomeWithoutPanel", [](engine::World& w) {
    w.CreateObject("KIPO_Home")->AddComponent<KIPO_HomeScreen>();
  });
  settings().SetInt("NumberOfUses", 2);
  ASSERT_TRUE(app_->LoadScreen("HomeWithoutPanel"));
  app_->Step(2);
  EXPECT_TRUE(app_->LogContains("IMPORTANT!!!: PanelInfoRateThisApp = null"));
  EXPECT_EQ(settings().GetInt("NumberOfUses"), 3);
  ASSERT_TRUE(world().CallHandler("KIPO_Home.OnButtonCloseRateThisApp"));
}
