// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>

namespace engine {

class Camera;

// The fixed design space in which layouts, scripts and scene descriptions
// place everything: 2048 × 1536, origin top-left, y down, stretched over the
// whole output. The one definition and the one conversion to the world.
struct DesignSpace {
  static constexpr float kWidth = 2048.0f;
  static constexpr float kHeight = 1536.0f;

  // A design point to output pixels (origin bottom-left) of an output of
  // `output` pixels, and back.
  static glm::vec2 ToScreen(glm::vec2 design, glm::vec2 output);
  static glm::vec2 FromScreen(glm::vec2 screen, glm::vec2 output);
  // The world point under a design point through `camera`, `depth` in front of
  // it, at the camera's current screen size (so a resized window counts at once).
  static glm::vec3 ToWorld(const Camera& camera, glm::vec2 design, float depth);
};

}  // namespace engine
