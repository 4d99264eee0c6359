#include "mascot/VirtualScreen.h"

#include "engine/Camera.h"

glm::vec3 VirtualScreen::ToWorld(float x, float y) {
  const engine::Camera* cam = engine::Camera::Main();
  if (!cam) return glm::vec3(0.0f);
  const glm::vec2 screen = cam->ScreenSize();
  const float sx = screen.x / kDesignWidth;
  const float sy = screen.y / kDesignHeight;
  return cam->ScreenToWorldPoint(glm::vec3(x * sx, (kDesignHeight - y) * sy, kCameraZ));
}
