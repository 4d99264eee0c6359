// SPDX-License-Identifier: GPL-3.0-or-later
#include "HomeFixture.h"
#include "app/Options.h"

using hometest::HomeTest;

// Parses the theme option, hands its number to the home screen before that screen loads, and
// checks that the press opens the puzzles at the stored resume point.
TEST_F(HomeTest, ThemeOptionStartsHomeAndPressesThatThemeButtonOnceStarted) {
  std::string error;
  auto parsed = app::ParseOptions({"--headless", "--theme", "2"}, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->theme, 2);
  EXPECT_EQ(parsed->options.screen, "KIPO_Home");
  for (const char* bad : {"0", "x", "-1"}) {
    EXPECT_FALSE(app::ParseOptions({"--theme", bad}, &error)) << bad;
    EXPECT_NE(error.find("--theme"), std::string::npos);
  }
  EXPECT_FALSE(app::ParseOptions({"--theme"}, &error));

  // Buttons count from 1 but these keys from 0, so theme 2 resumes from the key ending in 1 and
  // selects bundle index 1.
  settings().SetInt("LastPuzzleSolvedInTheme1", 3);
  KIPO_HomeScreen::PressThemeOnceStarted(parsed->theme);
  ASSERT_TRUE(app_->LoadScreen("KIPO_Home"));
  app_->Step(3);
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
  EXPECT_EQ(Global::m_nCurrentBundleIndex, 1);
  EXPECT_EQ(Global::m_nCurrentSceneIndex, 3);
  // Zero means no press is left waiting, so the later StartHome can stay on the home screen.
  EXPECT_EQ(KIPO_HomeScreen::PendingThemePress(), 0);
  // The home screen did start first (its count went up) and presses only once.
  EXPECT_EQ(settings().GetInt("NumberOfUses"), 1);
  StartHome();
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");
}
