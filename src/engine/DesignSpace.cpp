// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DesignSpace.h"

#include "engine/Camera.h"

namespace engine {

glm::vec2 DesignSpace::ToScreen(glm::vec2 d, glm::vec2 output) {
  return {d.x * output.x / kWidth, (kHeight - d.y) * output.y / kHeight};
}

glm::vec2 DesignSpace::FromScreen(glm::vec2 s, glm::vec2 output) {
  return {s.x * kWidth / output.x, kHeight - s.y * kHeight / output.y};
}

glm::vec3 DesignSpace::ToWorld(const Camera& camera, glm::vec2 design, float depth) {
  return camera.ScreenToWorldPoint(glm::vec3(ToScreen(design, camera.ScreenSize()), depth));
}

}  // namespace engine
