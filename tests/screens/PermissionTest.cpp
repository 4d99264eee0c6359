// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/UiElements.h"
#include "engine/World.h"
#include "screens/PermissionScreens.h"
#include "screens/PlaySoundOnClick.h"
#include "screens/UiSwitch.h"
#include "support/AppState.h"
#include "support/TestApp.h"

namespace {

// Stands in for the operating system: holds the permission or not, keeps
// each request's callbacks until the test answers.
class FakePermissions : public engine::PermissionService {
 public:
  // One call to RequestUserPermissions, left open until Answer runs one of its callbacks.
  struct Request {
    std::vector<std::string> names;
    Callback granted, denied;
  };
  // Gives the same answer for whatever name is asked and records the name, so tests can count the
  // queries as well as see what was asked for.
  bool HasUserAuthorizedPermission(const std::string& permission) override {
    checked.push_back(permission);
    return held;
  }
  // Calls neither callback here, so the screen has to live through the time in which the parent
  // has not answered yet.
  void RequestUserPermissions(const std::vector<std::string>& permissions, Callback g, Callback d) override {
    requests.push_back({permissions, std::move(g), std::move(d)});
  }
  // Answers the newest request, one callback per name. The request stays in the list, so the
  // tests' counts cover all requests since Start. The callbacks must not make a new request while
  // this runs, because r refers into the vector that would grow.
  void Answer(bool grant) {
    ASSERT_FALSE(requests.empty());
    const Request& r = requests.back();
    for (const auto& n : r.names) {
      if (grant) {
        // Set before the callback, so that code asking again from inside it already finds the
        // permission held.
        held = true;
        r.granted(n);
      } else {
        r.denied(n);
      }
    }
  }

  bool held = false;
  std::vector<std::string> checked;
  std::vector<Request> requests;
};

class PermissionTest : public ::testing::Test {
 protected:
  void SetUp() override { Start("Android"); }
  void TearDown() override {
    app_.reset();
    testutil::ResetAppStatics();
  }

  // A run of the app on the named system ("" for the desktop it runs on).
  void Start(const std::string& system) {
    // Takes the old app down first; assigning the new one directly would have both alive for a
    // moment.
    app_.reset();
    engine::TestAppOptions o;
    o.registerComponents = app::RegisterAppComponents;
    app_ = std::make_unique<engine::TestApp>(std::move(o));
    ASSERT_TRUE(app_->Ok());
    engine::Platform& p = app_->engine().platform();
    p.SetPlatformName(system);
    auto fake = std::make_unique<FakePermissions>();
    // Taken before the move below, which leaves fake empty.
    perms_ = fake.get();
    p.SetPermissionService(std::move(fake));
    ended_ = 0;
    // Counts instead of ending the process, which would take the test run with it.
    p.SetProcessEnder([this] { ++ended_; });
  }
  // Loads a screen and gives it two frames; false means that the load failed and no frame was run.
  bool Show(const std::string& screen) {
    if (!app_->LoadScreen(screen)) return false;
    app_->Step(2);
    return true;
  }
  std::string Instructions() { return ui_switch::GetText(app_->world().FindAny("TextInstructions")); }
  std::string Screen() { return app_->world().CurrentScreen(); }
  void Tap(const std::string& name) { ASSERT_TRUE(app_->TapOn(name)) << name; }
  bool QuitAsked() { return app_->engine().platform().QuitRequested(); }

  std::unique_ptr<engine::TestApp> app_;
  // The platform owns the object. This pointer holds until Start or TearDown resets the app, and
  // Start then sets it again.
  FakePermissions* perms_ = nullptr;
  int ended_ = 0;
};

// A screen and its own text for a refusal. The texts for quitting and for a grant are shared by
// both screens, so they are not listed here.
struct ScreenCase {
  const char* screen;
  const char* denied;
};
const ScreenCase kScreens[] = {{"TipForParents", TipForParents::kTextDenied},
                               {"Permissions", Permissions::kTextDenied}};

TEST_F(PermissionTest, FirstRunScreenPassesStraightOnWhereNothingNeedsAsking) {
  struct Case {
    const char* system;
    bool held;
    size_t checks;
  };
  // On the systems other than Android the permission is not held and yet zero queries are
  // expected, so the platform's name must settle it before the service is asked.
  for (Case c : {Case{"", false, 0}, Case{"Linux", false, 0}, Case{"iOS", false, 0}, Case{"Android", true, 1}}) {
    SCOPED_TRACE(c.system);
    Start(c.system);
    perms_->held = c.held;
    // Not Show, whose two frames would skip past the moment checked next.
    ASSERT_TRUE(app_->LoadScreen("TipForParents"));
    // The frame before the load draws no question.
    app_->Step();
    EXPECT_FALSE(ui_switch::CanvasEnabled(app_->world(), "TipForParents"));
    app_->Step();
    EXPECT_EQ(Screen(), "KIPO_Home");
    EXPECT_EQ(perms_->checked.size(), c.checks);
    EXPECT_TRUE(perms_->requests.empty());
  }
}

TEST_F(PermissionTest, WithoutThePermissionTheFirstRunScreenWaitsForTheParent) {
  ASSERT_TRUE(Show("TipForParents"));
  app_->StepSeconds(3.0f);
  EXPECT_EQ(Screen(), "TipForParents");
  // One query after three seconds of frames: the screen asks once and does not poll.
  ASSERT_EQ(perms_->checked.size(), 1u);
  EXPECT_EQ(perms_->checked[0], "android.permission.READ_EXTERNAL_STORAGE");
  EXPECT_TRUE(ui_switch::CanvasEnabled(app_->world(), "TipForParents"));
  EXPECT_NE(Instructions().find("tap YES"), std::string::npos);
}

TEST_F(PermissionTest, QuitWarnsOnceThenEndsTheAppTwoSecondsLater) {
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(c.screen);
    Start("Android");
    ASSERT_TRUE(Show(c.screen));
    Tap("ButtonQuit");
    EXPECT_EQ(Instructions(), StoragePermissionScreen::kTextQuitFirst);
    // Well beyond the two seconds that a confirmed quit takes, so the first tap cannot have
    // started the countdown.
    app_->StepSeconds(5.0f);
    EXPECT_EQ(ended_, 0);
    EXPECT_FALSE(QuitAsked());
    EXPECT_EQ(Screen(), c.screen);

    Tap("ButtonQuit");
    EXPECT_EQ(Instructions(), StoragePermissionScreen::kTextQuitLater);
    app_->StepSeconds(1.9f);
    EXPECT_EQ(ended_, 0);
    // 1.9 + 0.15 = 2.05 s, so the two checks enclose the end at two seconds.
    app_->StepSeconds(0.15f);
    EXPECT_EQ(ended_, 1);
    EXPECT_TRUE(QuitAsked());
    EXPECT_TRUE(perms_->requests.empty());
  }
}

TEST_F(PermissionTest, ANewShowingOfTheScreenStartsUnwarned) {
  ASSERT_TRUE(Show("Permissions"));
  Tap("ButtonQuit");
  // Loads the same screen again after one warning; if the warning were remembered, the next tap
  // would start the countdown.
  ASSERT_TRUE(Show("Permissions"));
  Tap("ButtonQuit");
  EXPECT_EQ(Instructions(), StoragePermissionScreen::kTextQuitFirst);
  app_->StepSeconds(3.0f);
  EXPECT_EQ(ended_, 0);
}

TEST_F(PermissionTest, DeniedShowsTheScreensTextAndYesAsksAgainUntilGrantedThenEnds) {
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(c.screen);
    Start("Android");
    ASSERT_TRUE(Show(c.screen));
    Tap("ButtonYes");
    ASSERT_EQ(perms_->requests.size(), 1u);
    EXPECT_EQ(perms_->requests[0].names, std::vector<std::string>{"android.permission.READ_EXTERNAL_STORAGE"});
    perms_->Answer(false);
    EXPECT_EQ(Instructions(), c.denied);
    // Longer than the two second countdown, which a refusal must not start.
    app_->StepSeconds(3.0f);
    EXPECT_EQ(ended_, 0);

    // A warning before the grant changes nothing about it.
    Tap("ButtonQuit");
    Tap("ButtonYes");
    // The refused request is still in the list, so a second entry proves that YES asked anew.
    ASSERT_EQ(perms_->requests.size(), 2u);
    perms_->Answer(true);
    EXPECT_EQ(Instructions(), StoragePermissionScreen::kTextGranted);
    app_->StepSeconds(1.9f);
    EXPECT_EQ(ended_, 0);
    EXPECT_EQ(Screen(), c.screen);  // held now, yet the restart is what ends it
    app_->StepSeconds(0.15f);
    EXPECT_EQ(ended_, 1);
    EXPECT_TRUE(QuitAsked());
  }
}

TEST_F(PermissionTest, AnAnswerAfterTheScreenHasGoneIsDropped) {
  ASSERT_TRUE(Show("Permissions"));
  Tap("ButtonYes");
  // The screen goes while its request is still open; the fake keeps the callbacks, so the answer
  // below arrives for a screen that is no longer shown.
  ASSERT_TRUE(Show("KIPO_Home"));
  perms_->Answer(true);
  // Long enough for a countdown started by the late grant to have run out.
  app_->StepSeconds(3.0f);
  EXPECT_EQ(ended_, 0);
  EXPECT_EQ(Screen(), "KIPO_Home");
}

TEST(DesktopPermissions, HeldAndGrantedAtOnce) {
  engine::DesktopPermissionService desktop;
  EXPECT_TRUE(desktop.HasUserAuthorizedPermission(StoragePermissionScreen::STORAGE_PERMISSION));
  std::vector<std::string> granted, denied;
  desktop.RequestUserPermissions(
      {"a", "b"}, [&](const std::string& p) { granted.push_back(p); },
      [&](const std::string& p) { denied.push_back(p); });
  // Checked right after the call with no frame between, so the callbacks must have run before it
  // returned, in the order of the names.
  EXPECT_EQ(granted, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(denied.empty());
}

}  // namespace
