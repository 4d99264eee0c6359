// SPDX-License-Identifier: GPL-3.0-or-later
#include "playtime/CameraBehaviours.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/JsonRead.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"

namespace {
// Three camera behaviours that share no state. CameraRay casts a ray forward on each update, gives
// the nearest "Decor" object a replacement tint and puts the old tints back once the nearest hit
// is something else. CameraRotate turns its object by the scroll direction, and ViewDrag moves its
// object against the pointer's drag. PictureOf finds the sprite whose tint CameraRay changes, on
// the object or among its children.
engine::SpriteRenderer* PictureOf(engine::Object& o) { return o.GetComponentInChildren<engine::SpriteRenderer>(true); }
}  // namespace

void CameraRay::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  targetName_ = s.value("targetObject", targetName_);
  distRay = s.value("distRay", distRay);
  useComputedDistRay = s.value("useComputedDistRay", useComputedDistRay);
  replaceMat = engine::ReadColor(s, "replaceMat", replaceMat);
}

void CameraRay::Awake() {
  baseGameObject.clear();
  hidenObjects.clear();
  if (!targetName_.empty()) {
    targetObject = world().FindAny(targetName_);
    if (!targetObject) engine().log().Warning("CameraRay: no target \"" + targetName_ + "\"");
  }
}

void CameraRay::Update() {
  const engine::Object& self = object();
  if (useComputedDistRay) {
    // Without a living target there is no length for the ray, so the tints stay as they are.
    if (!world().IsAlive(targetObject)) return;
    distanceToTargetComputed = glm::distance(self.Position(), targetObject->Position());
  }
  const float reach = useComputedDistRay ? distanceToTargetComputed : distRay;
  const glm::vec3 forward = self.Rotation() * glm::vec3(0, 0, 1);
  auto hits = engine::Physics::RaycastAll(world(), self.Position(), forward, reach);
  // The camera's own collider (if any) is not in the way.
  std::erase_if(hits, [&](const engine::RaycastHit& h) { return h.object == &self; });
  // A ray that meets nothing restores nothing: tinted scenery waits for a hit that is not "Decor".
  if (hits.empty()) return;
  engine::Object* nearest = hits.front().object;
  if (nearest->Tag() != "Decor") {
    ReaffectMeterial();
    return;
  }
  engine::SpriteRenderer* picture = PictureOf(*nearest);
  if (!picture) return;
  // The tint is recorded only the first time. On the next frame the picture already has
  // replaceMat, and recording that would lose the original.
  if (!baseGameObject.count(nearest)) baseGameObject[nearest] = picture->tint;
  picture->tint = replaceMat;
  if (std::find(hidenObjects.begin(), hidenObjects.end(), nearest) == hidenObjects.end())
    hidenObjects.push_back(nearest);
}

void CameraRay::ReaffectMeterial() {
  for (engine::Object* o : hidenObjects) {
    // The list holds plain pointers, so each object must be known to be alive before it is
    // touched.
    if (!world().IsAlive(o)) continue;  // gone meanwhile
    if (engine::SpriteRenderer* picture = PictureOf(*o)) picture->tint = baseGameObject[o];
  }
  hidenObjects.clear();
}

void CameraRotate::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  rotationSpeed = s.value("rotationSpeed", rotationSpeed);
}

void CameraRotate::Update() {
  const engine::Input* in = engine().input();
  if (!in) return;
  const float scroll = in->Scroll().y;
  if (scroll == 0.0f) return;
  // Only the sign of the scroll counts, not its size: at 30 degrees per second a frame of 1/60 s
  // turns half a degree.
  const float degrees = (scroll < 0.0f ? -rotationSpeed : rotationSpeed) * engine().clock().Delta();
  object().SetLocalRotation(
      glm::normalize(object().LocalRotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0))));
}

void ViewDrag::Update() {
  const engine::Input* in = engine().input();
  const engine::Camera* cam = engine::Camera::Main(world());
  if (!in || !cam) return;
  if (in->PointerPressedThisFrame()) {
    hit_position = glm::vec3(in->PointerPosition(), 0.0f);
    camera_position = object().Position();
  }
  if (in->PointerHeld()) {
    current_position = glm::vec3(in->PointerPosition(), 0.0f);
    const float depth = camera_position.y;  // the camera's height above the ground plane
    // Both points go through the camera as it stands now, so its own movement since the press
    // cancels out in their difference.
    const glm::vec3 now = cam->ScreenToWorldPoint({current_position.x, current_position.y, depth});
    const glm::vec3 start = cam->ScreenToWorldPoint({hit_position.x, hit_position.y, depth});
    // The offset is taken from the position at the press, so it does not build up from frame to
    // frame: a pointer 2 units right of its start puts the camera 2 units left of its own.
    object().SetPosition(camera_position - (now - start));
  }
}
