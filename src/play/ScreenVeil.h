// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Renderer.h"

// A flat coloured surface over the whole view of the main camera, at its
// object's depth (the veil laid over a scene between two puzzles).
class ScreenVeil : public engine::Component, public engine::Drawable {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Draw(engine::Renderer& renderer) override;
  glm::vec4 color{1.0f, 1.0f, 1.0f, 0.0f};
};
