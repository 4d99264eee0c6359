// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/Audio.h"
#include "engine/Component.h"

namespace engine {
class Object;
}

// The puzzle screen's star bar: one place per puzzle of the session, a star
// for each solved one, and the bounce of the newest star.
class StarBar : public engine::Component {
 public:
  static constexpr int MAX_STARS = 20;

  struct BarLayout {
    float barFrom, barTo, starsFrom, starsTo, capLeft, capRight;
  };
  // Where the bar, its stars and its end caps sit for a session length.
  static BarLayout LayoutFor(int numPuzzles);
  // The star's scale at t (0–1) of its bounce (Main::starBounceDur long).
  static float BounceScale(float t);

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Update() override;
  double IdleFor() const override;

  // Lays the bar out for `numPuzzles` places; places past it show nothing.
  void Reset(int numPuzzles);
  // Stars on for the first `solved` places.
  void ShowEarned(int solved);
  // The star of place `k` comes on and bounces, with its sound when `withSound`.
  void AddOne(int k, bool withSound);
  void BounceStep(float delta);

  engine::Object* progressBar = nullptr;
  engine::Object* panel_Stars = nullptr;
  engine::Object* panelShadow = nullptr;
  engine::Object* imagePrBarL = nullptr;
  engine::Object* imagePrBarR = nullptr;
  engine::Object* activeStar = nullptr;
  engine::Object* activeShad = nullptr;
  // Seconds since the last star came on; past the bounce until one does.
  float currentStarTime = 100.0f;
  engine::AudioClipPtr audioClipToken;

 private:
  std::string tokenPath_;
};
