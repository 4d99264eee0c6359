// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/Component.h"

namespace testutil {

// The demo screen's draggable picture: follows the pointer while held, logs
// its drops and the areas it enters and leaves.
class DemoDrag : public engine::Component {
 public:
  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnPointerDrag(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e) override;
  void OnOverlapEnter(engine::Object& other) override;
  void OnOverlapExit(engine::Object& other) override;

 private:
  glm::vec3 grab_{0.0f};  // object position minus pointer, kept while dragging
};

}  // namespace testutil
