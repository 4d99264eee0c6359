// SPDX-License-Identifier: GPL-3.0-or-later
#include "playtime/CSRandomMovement.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/World.h"

// Moves an object by a velocity that is nudged at random. Awake registers ChangeRotationAndSpeed
// by name and schedules it; each run changes vx and vy and then schedules the next run, so the
// chain goes on by itself. Update applies the velocity to the position, after an optional turn
// about the vertical axis.
void CSRandomMovement::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  rotationTime = s.value("rotationTime", rotationTime);
  vx = s.value("vx", vx);
  vy = s.value("vy", vy);
  distanceToPush = s.value("distanceToPush", distanceToPush);
  RotateAround = s.value("RotateAround", RotateAround);
}

void CSRandomMovement::Awake() {
  Register("ChangeRotationAndSpeed", [this] { ChangeRotationAndSpeed(); });
  Invoke("ChangeRotationAndSpeed", rotationTime);
}

void CSRandomMovement::ChangeRotationAndSpeed() {
  auto& random = engine().random();
  // One step changes the speed by at most 10 / 5000 = 0.002, small beside the limit of 0.05.
  vx += random.Range(-kRandomStep, kRandomStep) / kRandomScale;
  vy += random.Range(-kRandomStep, kRandomStep) / kRandomScale;
  const glm::vec3 p = object().Position();
  if (glm::length(p) > distanceToPush) {
    // Far out the pull swamps the drift: x = 2500 adds -500, which the clamp below cuts to -0.05.
    vx += -p.x / kFarPull;
    vy += -p.y / kFarPull;
  }
  if (!IsInCameraView()) {
    vx += -p.x / kViewPull;
    vy += -p.y / kViewPull;
  }
  vx = std::clamp(vx, -kMaxSpeed, kMaxSpeed);
  vy = std::clamp(vy, -kMaxSpeed, kMaxSpeed);
  Invoke("ChangeRotationAndSpeed", rotationTime);
}

bool CSRandomMovement::IsInCameraView() const {
  const engine::Camera* cam = engine::Camera::Main(world());
  if (!cam) return true;  // nothing to be out of view of
  const glm::vec3 p = object().Position();
  // An object without renderer bounds counts as a point, which the expansion below still gives
  // some size.
  const engine::Bounds b = engine::Physics::RendererBounds(object()).value_or(engine::Bounds{p, p});
  return engine::Physics::BoundsInView(*cam, b.Expanded(1.0f));
}

void CSRandomMovement::Update() {
  engine::Object& o = object();
  if (RotateAround) {
    const glm::quat turn =
        glm::angleAxis(glm::radians(kDegreesPerSecond * engine().clock().Delta()), glm::vec3(0, 1, 0));
    // The turn moves the position about the world's origin, not about the object's own centre.
    o.SetPosition(turn * o.Position());
    o.SetRotation(glm::normalize(turn * o.Rotation()));
  }
  // The velocity is per 60th of a second, so the drift looks the same at any frame rate.
  o.SetPosition(o.Position() + glm::vec3(vx, vy, 0.0f) * (engine().clock().Delta() * kFramesPerSecond));
}
