// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>

namespace engine {

class Camera;

// The fixed design space in which layouts, scripts and scene descriptions
// place everything: 2048 × 1536, origin top-left, y down. Layouts and scripts
// stretch it over the whole output; pictures (puzzles, the mascot) are placed
// in it fitted whole into the output with its shape kept, centred, so they
// never change their shape.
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

  // Output pixels per design pixel with the whole space fitted into `output`
  // (the smaller of the two ratios), and how much larger a picture of the
  // space's shape must be to cover the output instead (1 at 4:3, else more).
  static float FitScale(glm::vec2 output);
  static float CoverOverFit(glm::vec2 output);
  // The fitted space's size against one that fills the output's height: 1 on
  // 4:3 and wider outputs, less on narrower ones (portrait, phones).
  static float FitShrink(glm::vec2 output);
  // A design point to output pixels (origin bottom-left), fitted, and back.
  static glm::vec2 ToScreenFitted(glm::vec2 design, glm::vec2 output);
  static glm::vec2 FromScreenFitted(glm::vec2 screen, glm::vec2 output);
  // The world point under a fitted design point through `camera`.
  static glm::vec3 ToWorldFitted(const Camera& camera, glm::vec2 design, float depth);
  // World units per design pixel on the fitted plane `depth` in front of `camera`.
  static float FittedWorldPerDesign(const Camera& camera, float depth);
};

}  // namespace engine
