// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/DemoDrag.h"

#include <cstdio>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"

namespace testutil {

// Lets the pointer drag an object and logs what happens to it. The press stores the object's
// offset from the pointer, and each drag adds that offset back, so the object does not jump to the
// pointer.
void DemoDrag::OnPointerDown(const engine::PointerEvent& e) {
  const glm::vec3 p = object().Position();
  grab_ = p - glm::vec3(e.world.x, e.world.y, p.z);
}

void DemoDrag::OnPointerDrag(const engine::PointerEvent& e) {
  const glm::vec3 p = object().Position();
  // Pressed at x 3 with the object at x 5, grab_.x is 2, so a pointer at 7 puts the object at 9.
  object().SetPosition(glm::vec3(e.world.x + grab_.x, e.world.y + grab_.y, p.z));
}

void DemoDrag::OnPointerUp(const engine::PointerEvent&) {
  const glm::vec3 p = object().Position();
  char buf[96];
  std::snprintf(buf, sizeof buf, "demo: %s dropped at (%.2f, %.2f)", object().Name().c_str(), p.x, p.y);
  engine().log().Info(buf);
}

void DemoDrag::OnOverlapEnter(engine::Object& other) {
  engine().log().Info("demo: " + object().Name() + " entered " + other.Name());
}

void DemoDrag::OnOverlapExit(engine::Object& other) {
  engine().log().Info("demo: " + object().Name() + " left " + other.Name());
}

}  // namespace testutil
