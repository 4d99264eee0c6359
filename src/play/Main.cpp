// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/Main.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"

// Turns screen and camera sizes into the scales and world positions that lay out the puzzle,
// leaving the fitting arithmetic to engine::DesignSpace. ComputeScale caches the two scales and
// must run again after a resize, whereas the other functions read the camera's size on each call.
float Main::g_fScaleX = 0.0f;
float Main::g_fScaleY = 0.0f;

void Main::ResetClassState() {
  g_fScaleX = 0.0f;
  g_fScaleY = 0.0f;
  bNextSceneWasPrepared = false;
}

namespace {
// Prefers the given camera, then the main one; with neither, callers get a size of (0, 0).
glm::vec2 ScreenPixels(const engine::Camera* camera) {
  if (camera) return camera->ScreenSize();
  if (auto* main = engine::Camera::Main()) return main->ScreenSize();
  return {0.0f, 0.0f};
}
}  // namespace

void Main::ComputeScale() {
  const glm::vec2 px = ScreenPixels(nullptr);
  g_fScaleX = g_fScaleY = engine::DesignSpace::FitScale(px);
}

glm::vec3 Main::GetWorldPosFromVirtualScreenXY(float x, float y) {
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) {
    engine::Engine::Get().log().Error("Main: no main camera for the virtual screen");
    return glm::vec3(0.0f);
  }
  return engine::DesignSpace::ToWorldFitted(*camera, {x, y}, CAMERA_Z);
}

float Main::DesignPixelInWorld() {
  const engine::Camera* camera = engine::Camera::Main();
  return camera ? engine::DesignSpace::FittedWorldPerDesign(*camera, CAMERA_Z) : 0.0f;
}

float Main::BackdropCover() { return engine::DesignSpace::CoverOverFit(ScreenPixels(nullptr)); }

float Main::FitShrink() { return engine::DesignSpace::FitShrink(ScreenPixels(nullptr)); }

glm::vec2 Main::CameraExtents(const engine::Camera* camera) {
  if (!camera || !camera->orthographic) {
    engine::Engine::Get().log().Error(std::string("Camera is not orthographic! (") +
                                      (camera ? camera->object().Name() : std::string("no camera")) + ")");
    return {0.0f, 0.0f};
  }
  const glm::vec2 px = ScreenPixels(camera);
  // The camera's size is half the visible height: size 5 on a 1024 by 768 screen gives 10 high and
  // about 13.33 wide.
  const float height = 2.0f * camera->size;
  return {height * px.x / px.y, height};
}
