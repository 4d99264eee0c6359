// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "engine/Component.h"

namespace engine {
class World;
}

// Counts the active child's play time for the daily limit: one persistent
// object that lives across screens and counts only while the app is in front
// and a play screen is shown (home, puzzles, gallery, Playtime).
class PlayLimitClock : public engine::Component {
 public:
  static constexpr const char* kObjectName = "PlayLimitClock";
  // Where the app goes once the day's play is used up.
  static constexpr const char* kSleepScreen = "GoodNight";

  // Makes the clock once per run.
  static void Ensure(engine::World& world);
  static bool CountsOn(const std::string& screen);

  void Update() override;
  // Without a limit there is nothing to count; with one, a step a second is enough
  // (the step after an idle wait carries the whole time waited).
  double IdleFor() const override;
  void OnApplicationPause(bool paused) override { paused_ = paused; }

 private:
  bool paused_ = false;
};
