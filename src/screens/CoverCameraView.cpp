// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/CoverCameraView.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Camera.h"
#include "engine/JsonRead.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"

// Fits objects to the main camera's view, by scaling a picture over it or by pinning an object to
// a point in it. Both measure the view at the object's own depth and keep its z.
void CoverCameraView::Fit() {
  const engine::Camera* cam = engine::Camera::Main(world());
  auto* sprite = object().GetComponent<engine::SpriteRenderer>();
  if (!cam || !sprite || !sprite->HasSprite()) return;
  const glm::vec2 picture = sprite->LocalSize();
  if (picture.x <= 0.0f || picture.y <= 0.0f) return;
  const glm::vec3 camPos = cam->object().Position();
  const float depth = object().Position().z - camPos.z;
  const glm::vec2 view = cam->HalfExtentsAt(depth) * 2.0f;
  // The larger ratio covers both axes: a 16 x 9 view and a 4 x 3 picture give max(4, 3) = 4, and
  // the height overflows to 12.
  const float s = std::max(view.x / picture.x, view.y / picture.y);
  object().SetLocalScale({s, s, 1.0f});
  object().SetPosition({camPos.x, camPos.y, object().Position().z});
}

void AnchorToCameraView::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  anchor = engine::ReadPair(settings, "anchor", anchor);
  offset = engine::ReadPair(settings, "offset", offset);
}

void AnchorToCameraView::Place() {
  const engine::Camera* cam = engine::Camera::Main(world());
  if (!cam) return;
  const glm::vec3 camPos = cam->object().Position();
  const glm::vec3 at = object().Position();
  const glm::vec2 half = cam->HalfExtentsAt(at.z - camPos.z);
  // With half 8 x 4.5, anchor (1, 1) and offset (-1, -1) give 7 right of and 3.5 above the camera.
  object().SetPosition({camPos.x + anchor.x * half.x + offset.x, camPos.y + anchor.y * half.y + offset.y, at.z});
}
