// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>

#include "engine/Component.h"

// The Playtime screen's touch handler: a tap bursts the burstable object under
// it; a long horizontal swipe goes straight back to the puzzles.
class CSTouch : public engine::Component {
 public:
  void Awake() override;
  void Update() override;
  // Moves only with input or with what others change.
  double IdleFor() const override { return engine::kIdleForever; }

  float startPos = 0.0f;
  int halfScreenWidth = 300;

 private:
  void UpdateHalfScreenWidth();
  void Tap();
  void TapAt(glm::vec2 screen);
  void Swipe();
  void MouseSwipe();
  bool mouseSwipe_ = false;
  // The finger whose beginning was seen as the first touch; one that comes
  // and goes within a single frame never is, and is a tap.
  std::optional<int64_t> swipeFinger_;
};
