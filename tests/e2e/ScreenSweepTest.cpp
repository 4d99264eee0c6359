// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen of the build order, and the puzzle screen, loads headless and
// runs two seconds without a warning or an error, with every control bound to
// an operation that exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/UiElements.h"
#include "engine/World.h"
#include "screens/LoadNextLevel.h"
#include "support/ParamName.h"
#include "support/ScreenApp.h"
#include "support/ScreenList.h"

namespace {

// Handler names bound to the live controls, with the control's object.
std::vector<std::pair<engine::Component*, std::string>> Bindings(engine::World& world) {
  std::vector<std::pair<engine::Component*, std::string>> out;
  auto add = [&](engine::Component* c, const std::string& name) {
    if (!name.empty()) out.emplace_back(c, name);
  };
  for (engine::Component* c : world.LiveComponents()) {
    if (!c) continue;
    if (auto* b = dynamic_cast<engine::UiButton*>(c)) add(c, b->onClick);
    if (auto* s = dynamic_cast<engine::UiSlider*>(c)) add(c, s->onValueChanged);
    if (auto* t = dynamic_cast<engine::UiToggle*>(c)) add(c, t->onValueChanged);
    if (auto* f = dynamic_cast<engine::UiInputField*>(c)) {
      add(c, f->onEndEdit);
      add(c, f->onValueChanged);
    }
  }
  return out;
}

class ScreenSweep : public ::testing::TestWithParam<std::string> {};

TEST_P(ScreenSweep, LoadsAndRunsCleanly) {
  testutil::ScreenApp app;
  ASSERT_TRUE(app.Ok());
  engine::TestApp& t = app.app();
  ASSERT_TRUE(app.Load(GetParam()));
  t.Step(1);
  // Bindings are checked while the screen's own objects are all there (some
  // screens hand on to the next one within their first seconds).
  for (const auto& [control, name] : Bindings(t.world())) {
    EXPECT_NE(t.world().FindHandler(name, &control->object()), nullptr)
        << control->object().Name() << " is bound to \"" << name << "\", which nothing offers";
  }
  for (engine::Component* c : t.world().LiveComponents()) {
    if (auto* loader = dynamic_cast<LoadNextLevel*>(c); loader && !loader->loadOnClick.empty()) {
      EXPECT_TRUE(t.world().HasScreen(loader->loadOnClick))
          << c->object().Name() << " leads to \"" << loader->loadOnClick << "\", which is no screen";
    }
  }
  t.StepSeconds(2.0f);
  for (const auto& line : t.LogLines()) {
    // A machine without a sound card is not a fault of the screen.
    if (line.text.rfind("sound: no audio device", 0) == 0) continue;
    EXPECT_NE(line.level, engine::LogLevel::Warning) << line.text;
    EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
  }
}

// The night screen is reached only when the day's play is used up.
std::vector<std::string> SweptScreens() {
  auto names = testutil::EveryScreen();
  names.push_back("GoodNight");
  return names;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenSweep, ::testing::ValuesIn(SweptScreens()), testutil::ParamName);

// A screen is reached by its name: a number (a place in the build order)
// moves with every screen added before it.
TEST(ScreenTargets, NoLayoutCountsItsWayToAScreen) {
  std::vector<std::string> counted;
  std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& j,
                                                                            const std::string& file) {
    if (j.is_object()) {
      if (j.value("type", std::string()) == "LoadNextLevel") {
        for (const auto& [key, value] : j.items()) {
          if (key != "type" && key != "enabled" && !value.is_string()) counted.push_back(file + ": " + j.dump());
        }
      }
      for (const auto& [key, value] : j.items()) walk(value, file);
    } else if (j.is_array()) {
      for (const auto& v : j) walk(v, file);
    }
  };
  for (const char* folder : {"screens", "templates"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(BIMSY_ASSET_DIR) / folder)) {
      std::ifstream in(entry.path());
      walk(nlohmann::json::parse(in), entry.path().filename().string());
    }
  }
  EXPECT_TRUE(counted.empty()) << ::testing::PrintToString(counted);
}

}  // namespace
