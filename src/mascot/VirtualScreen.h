#pragma once
#include <glm/glm.hpp>

// The 2048 x 1536 design space that scene descriptions use (origin top-left,
// y down), stretched over the whole device screen. The puzzle screen's own
// conversion uses the same constants; the mascot needs it before that layer.
struct VirtualScreen {
  static constexpr float kDesignWidth = 2048.0f;
  static constexpr float kDesignHeight = 1536.0f;
  static constexpr float kCameraZ = 10.0f;

  // World point under a virtual-screen point, through the main camera; the
  // depth is the camera's plus kCameraZ. The origin when there is no camera.
  static glm::vec3 ToWorld(float x, float y);
};
