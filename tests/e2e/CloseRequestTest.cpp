// SPDX-License-Identifier: GPL-3.0-or-later
// A request to close the app (window close, Alt+F4, Escape) while a child plays.
#include "HomeFixture.h"
#include "app/Options.h"
#include "screens/CloseGuard.h"

namespace {

class CloseRequestTest : public hometest::GateTest {
 protected:
  void TearDown() override {
    CloseGuard::SetKiosk(false);
    GateTest::TearDown();
  }
  bool Quitting() { return app_->engine().platform().QuitRequested(); }
  void AskToClose(bool escape = false) {
    if (escape) {
      app_->input().InjectKey(engine::Key::Escape);
    } else {
      app_->input().InjectCloseRequest();
    }
    app_->Step(2);
  }
  void OpenScreen(const std::string& name) {
    Global::EnsureStarted();
    Global::SetBundle("2001");
    ASSERT_TRUE(app_->LoadScreen(name));
    app_->Step(2);
  }
};

// On the home screen and in the gallery the gate asks; only a right answer quits.
TEST_F(CloseRequestTest, AGrownUpIsAskedBeforeTheAppQuits) {
  for (const char* screen : {"KIPO_Home", "Gallery"}) {
    for (bool escape : {false, true}) {
      SCOPED_TRACE(std::string(screen) + (escape ? " Escape" : " close"));
      StartApp();
      OpenScreen(screen);
      AskToClose(escape);
      EXPECT_FALSE(Quitting());
      ASSERT_TRUE(GateOpen());
      Answer(WrongAnswer());
      app_->StepSeconds(1.2f);
      EXPECT_FALSE(Quitting());
      EXPECT_FALSE(GateOpen());
      AskToClose(escape);
      Answer(Gate()->correctAnswer);
      app_->Step();
      EXPECT_TRUE(Quitting());
    }
  }
}

// Mid-puzzle (no gate on that screen) the home screen comes with the gate open.
TEST_F(CloseRequestTest, MidPuzzleTheHomeScreenAsks) {
  StartHome();
  Tap("ButtonTheme1");
  app_->Step(2);
  ASSERT_EQ(world().CurrentScreen(), "Puzzles");
  AskToClose();
  EXPECT_FALSE(Quitting());
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");
  ASSERT_TRUE(GateOpen());
  Answer(Gate()->correctAnswer);
  app_->Step();
  EXPECT_TRUE(Quitting());
}

// The parents' corner is past the gate already: it quits at once, in kiosk mode too;
// elsewhere kiosk mode refuses without asking.
TEST_F(CloseRequestTest, KioskQuitsOnlyFromTheParentsCorner) {
  for (bool kiosk : {false, true}) {
    SCOPED_TRACE(kiosk);
    StartApp();
    CloseGuard::SetKiosk(kiosk);
    OpenScreen("ParentCorner");
    AskToClose();
    EXPECT_TRUE(Quitting());
  }
  StartApp();
  CloseGuard::SetKiosk(true);
  for (const char* screen : {"KIPO_Home", "Gallery", "Puzzles"}) {
    SCOPED_TRACE(screen);
    OpenScreen(screen);
    AskToClose();
    AskToClose(true);
    EXPECT_FALSE(Quitting());
    EXPECT_FALSE(GateOpen());
    EXPECT_EQ(world().CurrentScreen(), screen);
  }
  EXPECT_TRUE(app_->LogContains("CloseGuard: kiosk mode, the app quits only from the parents' corner"));
}

}  // namespace

TEST(KioskOption, ParsedAndListed) {
  std::string error;
  auto parsed = app::ParseOptions({"--headless", "--kiosk"}, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_TRUE(parsed->kiosk);
  EXPECT_FALSE(app::ParseOptions({"--headless"}, &error)->kiosk);
  EXPECT_NE(std::string(app::UsageText()).find("--kiosk"), std::string::npos);
}
