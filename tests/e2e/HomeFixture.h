// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "engine/UiElements.h"
#include "engine/World.h"
#include "screens/Calculator.h"
#include "screens/KIPO_HomeScreen.h"
#include "screens/PlaySoundOnClick.h"
#include "screens/UiSwitch.h"
#include "store/IncrementPuzzleCounter.h"
#include "store/PlayerHash.h"
#include "support/AppState.h"
#include "support/TestApp.h"
#include "support/TestEngine.h"

namespace hometest {

// The headless app on the real home layout and the build's generated content,
// over a data folder that outlives each app so "new runs" can be started.
class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override { StartApp(); }
  void TearDown() override {
    app_.reset();
    ResetStatics();
  }

  static void ResetStatics() { testutil::ResetAppStatics(); }

  // A new run of the app (class-wide state starts again) on the same data.
  void StartApp() {
    app_.reset();
    ResetStatics();
    engine::TestAppOptions o;
    o.dataDir = data_.path();
    o.registerComponents = app::RegisterAppComponents;
    app_ = std::make_unique<engine::TestApp>(std::move(o));
    ASSERT_TRUE(app_->Ok());
    app_->engine().platform().SetOpenUrls(false);
  }

  // Loads the home screen and runs its first frames.
  void StartHome() {
    ASSERT_TRUE(app_->LoadScreen("KIPO_Home"));
    app_->Step(2);
  }

  engine::World& world() { return app_->world(); }
  engine::SettingsStore& settings() { return app_->engine().settings(); }
  engine::Object* Find(const std::string& name) { return world().Find(name); }
  bool ImageShown(const std::string& name) {
    engine::Object* o = world().FindAny(name);
    return o && ui_switch::ImageEnabled(o);
  }
  bool CanvasDrawn(const std::string& name) { return ui_switch::CanvasEnabled(world(), name); }
  bool RatePanelShown() {
    engine::Object* o = world().FindAny("PanelInfoRateThisApp");
    return o && o->ActiveSelf();
  }
  // Taps a control where it is drawn, as a finger would.
  void Tap(const std::string& name) { ASSERT_TRUE(app_->TapOn(name)) << name; }

  testutil::TempDir data_;
  std::unique_ptr<engine::TestApp> app_;
};

// The gate on the home screen, and its keypad.
class GateTest : public HomeTest {
 protected:
  Calculator* Gate() {
    engine::Object* o = Find("CanvasCalculator");
    return o ? o->GetComponent<Calculator>() : nullptr;
  }
  std::string Question() { return ui_switch::GetText(Gate()->calcTextQuestion); }
  std::string Shown() { return ui_switch::GetText(Gate()->calcInputText); }
  void Key(int d) { Tap("Button" + std::to_string(d)); }
  void Answer(int value) {
    for (char c : std::to_string(value)) Key(c - '0');
  }
  // A two-digit answer of digits 1 … 9 that is not the right one.
  int WrongAnswer() { return Gate()->correctAnswer == 12 ? 21 : 12; }
  bool GateOpen() { return CanvasDrawn("CanvasCalculator"); }
  bool CoverOn() { return ImageShown("PanelTransparentCover"); }
};

}  // namespace hometest
