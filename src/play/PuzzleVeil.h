// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {
class Object;
}

// The veil laid over the puzzle screen between two puzzles: the white
// surface of "GOInBetweenScenes" and the home button fading with it.
class PuzzleVeil : public engine::Component {
 public:
  // Finds the home button and the fader, clears the veil and the fader.
  void Prepare();
  // The surface's opacity (0 clear, 1 white).
  void SetAlpha(float alpha);
  void Dim();
  void Undim();

  engine::Object* buttonHome = nullptr;
  engine::Object* imageFader = nullptr;
  glm::vec4 colorWhite{1.0f, 1.0f, 1.0f, 1.0f};
  glm::vec4 color10PercTransparent{1.0f, 1.0f, 1.0f, 0.1f};
  glm::vec4 colorTransparent{1.0f, 1.0f, 1.0f, 0.0f};
};
