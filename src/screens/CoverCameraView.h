// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/vec2.hpp>

#include "engine/Component.h"

// Scales its object's picture, keeping its proportions, so it covers the main
// camera's whole view at any screen shape (a backdrop behind a screen).
class CoverCameraView : public engine::Component {
 public:
  void Start() override { Fit(); }
  void LateUpdate() override { Fit(); }
  // The view changes only with the window or the camera, which bring frames of their own.
  double IdleFor() const override { return engine::kIdleForever; }
  void Fit();
};

// Keeps its object at a fixed distance from a point of the main camera's view
// (`anchor`: -1..1 on each axis, [1, 1] the top right corner), so a picture on a
// backdrop, such as the night's moon, stays in its corner at any screen shape
// instead of growing out of the screen with the backdrop.
class AnchorToCameraView : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Start() override { Place(); }
  void LateUpdate() override { Place(); }
  double IdleFor() const override { return engine::kIdleForever; }
  void Place();

  glm::vec2 anchor{1.0f, 1.0f};
  glm::vec2 offset{0.0f, 0.0f};  // world units from the anchor point
};
