// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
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
