// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class Object;
}

// Scenery ("Decor") that stands between the camera and what it looks at is
// drawn with a see-through material until something else is nearest.
// A material here is the tint a picture is drawn with.
class CameraRay : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Update() override;
  // Moves only with input or with what others change.
  double IdleFor() const override { return engine::kIdleForever; }
  void ReaffectMeterial();

  engine::Object* targetObject = nullptr;
  float distRay = 10.0f;
  float distanceToTargetComputed = 0.0f;
  bool useComputedDistRay = false;
  glm::vec4 replaceMat{1.0f, 1.0f, 1.0f, 0.35f};
  std::map<engine::Object*, glm::vec4> baseGameObject;
  std::vector<engine::Object*> hidenObjects;

 private:
  std::string targetName_;
};

// Turns the camera about its own vertical axis with the scroll wheel.
class CameraRotate : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Update() override;
  // Moves only with input or with what others change.
  double IdleFor() const override { return engine::kIdleForever; }
  float rotationSpeed = 30.0f;  // degrees per second
};

// Pans the camera by dragging: the ground point under the pointer when the
// drag began stays under it.
class ViewDrag : public engine::Component {
 public:
  void Update() override;
  // Moves only with input or with what others change.
  double IdleFor() const override { return engine::kIdleForever; }
  glm::vec3 hit_position{0.0f};
  glm::vec3 current_position{0.0f};
  glm::vec3 camera_position{0.0f};
};
