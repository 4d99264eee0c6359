// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/ScreenVeil.h"

#include <nlohmann/json.hpp>

#include "engine/Camera.h"
#include "engine/JsonRead.h"
#include "engine/Object.h"

// Paints one tinted rectangle that fills the main camera's view, with its colour from the settings
// and its depth from its own object.
void ScreenVeil::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  color = engine::ReadColor(settings, "color", color);
}

void ScreenVeil::Draw(engine::Renderer& renderer) {
  if (color.a <= 0.0f) return;  // nothing to see; keeps the frame cheap
  const engine::Camera* cam = engine::Camera::Main(world());
  if (!cam) return;
  const glm::vec3 at = object().Position();
  // Object z 0 and camera z -10 give 10. At or behind the camera, 1 is used so the extents are not
  // taken at a zero or negative depth.
  const float depth = at.z - cam->object().Position().z;
  const glm::vec2 half = cam->HalfExtentsAt(depth > 0.0f ? depth : 1.0f);
  engine::DrawItem item;
  item.size = half * 2.0f;
  item.pivot = glm::vec2(0.5f);
  const glm::vec3 c = cam->object().Position();
  item.position = glm::vec3(c.x, c.y, at.z);
  item.tint = color;
  renderer.Submit(item);
}
