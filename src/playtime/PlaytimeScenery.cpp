// SPDX-License-Identifier: GPL-3.0-or-later
#include "playtime/PlaytimeScenery.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"

// Fits flat pictures to the main camera in LateUpdate: one component scales its sprite to fill the
// view, the other copies the camera's rotation.
void PlaytimeBackdrop::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  margin = s.value("margin", margin);
}

void PlaytimeBackdrop::LateUpdate() {
  const engine::Camera* cam = engine::Camera::Main(world());
  const auto* sprite = object().GetComponent<engine::SpriteRenderer>();
  if (!cam || !sprite || !sprite->HasSprite()) return;
  const glm::vec2 size = sprite->LocalSize();
  if (size.x <= 0.0f || size.y <= 0.0f) return;
  // The depth is measured along the camera's forward axis, not as a straight distance, so an
  // off-centre picture still gets the right extents.
  const float depth = (glm::inverse(cam->object().Rotation()) * (object().Position() - cam->object().Position())).z;
  const glm::vec2 half = cam->HalfExtentsAt(depth);
  // The larger ratio covers both sides: a 4 by 2 picture in an 8 by 6 view needs max(2, 3) = 3, or
  // 3.06 with the default margin.
  const float k = std::max(2.0f * half.x / size.x, 2.0f * half.y / size.y) * (1.0f + margin);
  object().SetLocalScale(glm::vec3(k, k, 1.0f));
}

void PlaytimeFaceCamera::LateUpdate() {
  if (const engine::Camera* cam = engine::Camera::Main(world())) object().SetRotation(cam->object().Rotation());
}
