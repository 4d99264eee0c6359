// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>

#include "engine/DesignSpace.h"

// The design space that scene descriptions use, seen through the main camera;
// the mascot needs it below the puzzle screen.
struct VirtualScreen {
  static constexpr float kDesignWidth = engine::DesignSpace::kWidth;
  static constexpr float kDesignHeight = engine::DesignSpace::kHeight;
  static constexpr float kCameraZ = 10.0f;

  // World point under a virtual-screen point, through the main camera, with
  // the design space fitted into the screen as the puzzle is; the depth is
  // the camera's plus kCameraZ. The origin when there is no camera.
  static glm::vec3 ToWorld(float x, float y);
  // The fitted space's size against one that fills the screen's height.
  static float FitShrink();
};
