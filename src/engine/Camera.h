// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {

class World;

// A camera on its object, looking along the object's +z (world +z unless the
// object is turned), y up. Screen points are output pixels with the origin at
// the bottom-left; their z is the distance in front of the camera.
class Camera : public Component {
 public:
  void Configure(const nlohmann::json& settings) override;

  bool orthographic = true;
  float size = 5.0f;  // half the visible height in world units (orthographic)
  float fov = 60.0f;  // vertical field of view in degrees (perspective)
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  glm::vec4 clearColor{0.19f, 0.3f, 0.47f, 1.0f};
  bool main = true;

  // The main camera of the world: the first active one marked main, else the
  // first active one; null when there is none.
  static Camera* Main(const World& world);
  static Camera* Main();

  // Output size in pixels: the renderer's, unless set for this camera.
  glm::vec2 ScreenSize() const;
  void SetScreenSize(glm::vec2 pixels) { screenOverride_ = pixels; }

  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // Pixels per world unit for something at this world point.
  float PixelsPerUnit(const glm::vec3& world) const;
  // Whether the point lies inside the view volume (between the clip planes
  // and inside the visible rectangle at its distance, widened by `margin`
  // world units).
  bool InView(const glm::vec3& world, float margin = 0.0f) const;

  struct Ray {
    glm::vec3 origin;
    glm::vec3 direction;  // unit length
  };
  Ray ScreenPointToRay(const glm::vec2& screen) const;

  // Half the visible width and height at distance `depth` in front.
  glm::vec2 HalfExtentsAt(float depth) const;

 private:
  glm::vec2 screenOverride_{0.0f};
};

}  // namespace engine
