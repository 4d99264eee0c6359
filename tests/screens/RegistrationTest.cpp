// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SettingsStore.h"
#include "engine/UiElements.h"
#include "engine/World.h"
#include "screens/PlaySoundOnClick.h"
#include "screens/RegistrationScene.h"
#include "support/AppState.h"
#include "support/TestApp.h"

namespace {

// The tests here work the registration screen by tapping and typing, then look at the current
// screen and at the settings. What was saved is read back by a second store opened on the same
// file, so a value that never left memory does not pass. The fixture starts the app and loads the
// screen before a test begins. NEXT waits for a usable e-mail, stores the answers and goes home;
// SKIP turns up after a delay and stores a key of its own. This list names the answer keys that
// skipping must leave alone.
const char* kAnswerKeys[] = {"RegistrationEmail", "RegistrationBirth", "RegistrationDiagnosis",
                             "RegistrationDateDiagnosis", "RegistrationGenderBoy"};

class RegistrationTest : public ::testing::Test {
 protected:
  // Also called from inside a test to begin again with a new app, hence the reset at the top.
  void SetUp() override {
    app_.reset();  // one engine at a time
    engine::TestAppOptions o;
    // Long frames keep the three minute wait for SKIP short: 180 s take 3600 steps of 0.05 s.
    o.fixedDt = 0.05f;
    o.registerComponents = app::RegisterAppComponents;
    app_ = std::make_unique<engine::TestApp>(std::move(o));
    ASSERT_TRUE(app_->Ok());
    ASSERT_TRUE(app_->LoadScreen("Registration"));
    app_->Step(2);
  }
  void TearDown() override {
    app_.reset();
    testutil::ResetAppStatics();
  }

  engine::World& world() { return app_->world(); }
  engine::SettingsStore& settings() { return app_->engine().settings(); }
  RegistrationScene* Scene() { return world().FindComponent<RegistrationScene>(); }
  // Gives null when the object or its field is missing, but the tests use the result directly, so
  // the name must exist on the screen.
  engine::UiInputField* Field(const std::string& name) {
    engine::Object* o = world().FindAny(name);
    return o ? o->GetComponent<engine::UiInputField>() : nullptr;
  }
  // Types into a field as a parent would: tap it, type, tap outside.
  void Fill(const std::string& field, const std::string& text) {
    Tap(field);
    app_->Type(text);
    // Gives the typed text a frame before the tap outside leaves the field.
    app_->Step();
    app_->Tap({1024.0f, 60.0f});
  }
  void Tap(const std::string& name) { ASSERT_TRUE(app_->TapOn(name)) << name; }
  bool NextPressable() { return world().FindAny("ButtonNext")->GetComponent<engine::UiSelectable>()->Interactable(); }
  glm::vec4 NextLabelColour() { return world().FindAny("TextButtonNext")->GetComponent<engine::UiText>()->color; }
  // Missing and hidden both count as not shown.
  bool SkipShown() {
    engine::Object* o = world().FindAny("ButtonSkip");
    return o && o->ActiveInHierarchy();
  }
  // The settings as written to disk, read by a store of its own.
  std::unique_ptr<engine::SettingsStore> OnDisk() {
    return std::make_unique<engine::SettingsStore>(settings().File(), app_->engine().log());
  }

  std::unique_ptr<engine::TestApp> app_;
};

TEST_F(RegistrationTest, NextFollowsWhetherTheEmailHasSomethingBeforeItsFirstAt) {
  const glm::vec4 laidOut = Scene()->colorNext;
  // If the two colours were equal, the colour checks below could not tell a ready button from a
  // waiting one.
  EXPECT_NE(laidOut, Scene()->color10PercTransparent);
  struct Case {
    const char* email;
    bool ready;
  };
  for (Case c : {Case{"", false}, Case{"parent", false}, Case{"@", false}, Case{"@a@b.org", false}, Case{"a@", true},
                 Case{"parent@example.com", true}, Case{" @x", true}}) {
    SCOPED_TRACE(c.email);
    Field("InputFieldEmail")->SetText(c.email);
    app_->Step();
    EXPECT_EQ(NextPressable(), c.ready);
    EXPECT_EQ(NextLabelColour(), c.ready ? laidOut : glm::vec4(0.0f, 0.0f, 0.0f, 0.3f));
  }
  // Only the e-mail counts.
  Field("InputFieldEmail")->SetText("");
  // Text that would do as an e-mail, put in the wrong field.
  Field("InputFieldBirth")->SetText("a@b");
  app_->Step();
  EXPECT_FALSE(NextPressable());
}

TEST_F(RegistrationTest, NextStoresTheTypedAnswersAndTheGenderAndGoesHome) {
  // Buttons tapped in order and the gender stored afterwards: "-1" when none was chosen, "1" for
  // the boy button and "0" for the girl button. With two taps the last one wins.
  struct Case {
    std::vector<const char*> taps;
    const char* gender;
  };
  for (const Case& c : {Case{{}, "-1"}, Case{{"ButtonBoy"}, "1"}, Case{{"ButtonBoy", "ButtonGirl"}, "0"},
                        Case{{"ButtonGirl", "ButtonBoy"}, "1"}}) {
    SCOPED_TRACE(c.gender);
    // The previous case ended on the home screen, so the app and the form are made anew.
    SetUp();
    Fill("InputFieldEmail", "parent@example.com");
    Fill("InputFieldBirth", "12/05/2022");
    Fill("InputFieldDiagnosis", "none yet");
    for (const char* t : c.taps) Tap(t);
    if (!c.taps.empty()) {
      // The chosen one cannot be pressed again, the other can.
      const std::string chosen = c.taps.back();
      const std::string other = chosen == "ButtonBoy" ? "ButtonGirl" : "ButtonBoy";
      EXPECT_FALSE(world().FindAny(chosen)->GetComponent<engine::UiSelectable>()->Interactable());
      EXPECT_TRUE(world().FindAny(other)->GetComponent<engine::UiSelectable>()->Interactable());
      EXPECT_TRUE(world().FindAny(chosen)->FindChild("Chosen")->ActiveSelf());
      EXPECT_FALSE(world().FindAny(other)->FindChild("Chosen")->ActiveSelf());
    }
    Tap("ButtonNext");
    app_->Step();
    EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");
    auto disk = OnDisk();
    EXPECT_EQ(disk->GetString("RegistrationEmail", "?"), "parent@example.com");
    EXPECT_EQ(disk->GetString("RegistrationBirth", "?"), "12/05/2022");
    EXPECT_EQ(disk->GetString("RegistrationDiagnosis", "?"), "none yet");
    // This field was never filled. Reading "" rather than the fallback "?" shows that the key was
    // written with an empty value, not left out.
    EXPECT_EQ(disk->GetString("RegistrationDateDiagnosis", "?"), "");
    EXPECT_EQ(disk->GetString("RegistrationGenderBoy", "?"), c.gender);
    EXPECT_FALSE(disk->HasKey("RegistrationSkipped"));
  }
}

TEST_F(RegistrationTest, AnEmailIsKeptAsTheTextTyped) {
  // Holds a quote, a line break and a final backslash, which could upset a settings file if
  // written as they are. It has a letter before the @, so NEXT can be pressed.
  const std::string odd = "a@b.c\"; rm -rf / #\n../../x\\";
  Field("InputFieldEmail")->SetText(odd);
  app_->Step();
  Tap("ButtonNext");
  EXPECT_EQ(OnDisk()->GetString("RegistrationEmail"), odd);
  EXPECT_FALSE(app_->LogContains("a@b.c"));  // nor written to the log
}

TEST_F(RegistrationTest, SkipShowsAfterThreeMinutesAndWritesOnlyItsKey) {
  // An answer from an earlier time, which skipping must neither clear nor replace.
  settings().SetString("RegistrationEmail", "earlier@example.com");
  EXPECT_FALSE(SkipShown());
  // The fixture's two frames have already used 0.1 s, so this stops about 0.1 s before the delay
  // is over and the next wait ends about 0.2 s after it.
  app_->StepSeconds(RegistrationScene::kSkipDelay - 0.2f);
  EXPECT_FALSE(SkipShown());
  app_->StepSeconds(0.3f);
  EXPECT_TRUE(SkipShown());
  app_->StepSeconds(60.0f);
  EXPECT_TRUE(SkipShown());

  // Typed but not confirmed with NEXT, so it must not reach the disk.
  Field("InputFieldBirth")->SetText("01/01/2021");
  Tap("ButtonSkip");
  app_->Step();
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");
  auto disk = OnDisk();
  EXPECT_EQ(disk->GetString("RegistrationSkipped"), "RegistrationSkipped");
  EXPECT_EQ(disk->GetString("RegistrationEmail"), "earlier@example.com");
  for (const char* key : kAnswerKeys) {
    // Stored by the test itself above, so it is there for good reason.
    if (std::string(key) == "RegistrationEmail") continue;
    EXPECT_FALSE(disk->HasKey(key)) << key;
  }
}

}  // namespace
