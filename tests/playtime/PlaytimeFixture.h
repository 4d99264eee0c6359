// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SettingsStore.h"
#include "engine/World.h"
#include "playtime/CSPlayTimeGlobals.h"
#include "support/AppState.h"
#include "support/TestApp.h"

namespace pttest {

// The headless app with the real components and assets; small screens are
// made from JSON object lists in the test.
class PlaytimeTest : public ::testing::Test {
 public:
  // A perspective camera like the Playtime screens', with the music source.
  static nlohmann::json PlaytimeCamera() {
    return nlohmann::json::parse(R"({"name": "Main Camera", "position": [0, 0, -50], "components": [
      {"type": "Camera", "orthographic": false, "fov": 60, "near": 0.3, "far": 1000},
      {"type": "AudioSource", "clip": "sounds/music_playtime", "loop": true, "playOnAwake": true}]})");
  }
  // A bubble at `pos` that shows a picture and can be hit.
  static nlohmann::json Bubble(const std::string& name, glm::vec3 pos, const std::string& extra = "") {
    std::string s = R"({"name": ")" + name + R"(", "tag": "Burstable", "position": [)" + std::to_string(pos.x) + "," +
                    std::to_string(pos.y) + "," + std::to_string(pos.z) +
                    R"(], "components": [
      {"type": "SpriteRenderer", "picture": "playtime/bubble.png"},
      {"type": "SphereCollider", "radius": 1.25},
      {"type": "Rigidbody", "useGravity": false})" +
                    extra + "]}";
    return nlohmann::json::parse(s);
  }

 protected:
  void SetUp() override { Start(); }
  void TearDown() override {
    app_.reset();
    Global::bSoundOn = true;
  }

  void Start(int width = 1024, int height = 768, float fixedDt = 1.0f / 60.0f) {
    app_.reset();
    testutil::ResetAppStatics();
    engine::TestAppOptions o;
    o.width = width;
    o.height = height;
    o.fixedDt = fixedDt;
    o.registerComponents = app::RegisterAppComponents;
    app_ = std::make_unique<engine::TestApp>(o);
    ASSERT_TRUE(app_->Ok());
  }

  engine::World& world() { return app_->world(); }
  engine::Engine& engine() { return app_->engine(); }
  double Now() { return engine().clock().TimeExact(); }

  // A screen of these objects, loaded now; the time it was loaded.
  double LoadObjects(const std::string& name, const nlohmann::json& objects) {
    world().RegisterScreen(name, [objects](engine::World& w) {
      for (const auto& o : objects) w.Build(o);
    });
    EXPECT_TRUE(app_->LoadScreen(name));
    return Now();
  }
  double Load(const std::string& screen) {
    EXPECT_TRUE(app_->LoadScreen(screen));
    return Now();
  }

  // Steps until game time reaches t (within one frame).
  void StepTo(double t) {
    while (Now() + 1e-6 < t) app_->Step();
  }

  // Design point (for TestApp input) of a world point through the main camera.
  glm::vec2 DesignOf(glm::vec3 worldPoint) {
    const engine::Camera* cam = engine::Camera::Main(world());
    const glm::vec3 s = cam->WorldToScreenPoint(worldPoint);
    return app_->ToDesign({s.x, s.y});
  }

  bool Played(const std::string& clip) {
    for (const auto& p : engine().audio().Played()) {
      if (p.clip == clip) return true;
    }
    return false;
  }

  std::unique_ptr<engine::TestApp> app_;
};

}  // namespace pttest
