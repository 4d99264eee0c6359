// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "engine/Component.h"

// Stretches its picture to cover the main camera's whole view at the
// picture's depth, whatever the window's shape.
class PlaytimeBackdrop : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void LateUpdate() override;
  // Moves only with input or with what others change.
  double IdleFor() const override { return engine::kIdleForever; }
  float margin = 0.02f;  // a little extra so no edge shows
};

// Keeps a flat picture facing the camera while its parent turns about the
// vertical axis (sprites seen edge-on would vanish or flip).
class PlaytimeFaceCamera : public engine::Component {
 public:
  void LateUpdate() override;
  // Moves only with input or with what others change.
  double IdleFor() const override { return engine::kIdleForever; }
};
