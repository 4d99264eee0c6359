// SPDX-License-Identifier: GPL-3.0-or-later
#include "mascot/VirtualScreen.h"

#include "engine/Camera.h"

// Turns design-space points and sizes into what the main camera shows, looking the camera up per
// call and answering neutrally when there is none.
glm::vec3 VirtualScreen::ToWorld(float x, float y) {
  const engine::Camera* cam = engine::Camera::Main();
  if (!cam) return glm::vec3(0.0f);
  return engine::DesignSpace::ToWorldFitted(*cam, {x, y}, kCameraZ);
}

float VirtualScreen::FitShrink() {
  const engine::Camera* cam = engine::Camera::Main();
  return cam ? engine::DesignSpace::FitShrink(cam->ScreenSize()) : 1.0f;
}
