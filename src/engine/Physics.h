// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"

namespace engine {

class Object;
class World;

// A small rigid body: velocity, forces gathered for the next step, optional
// gravity and linear drag. It steps itself after the frame's updates and
// routines, so a force added during a frame acts in that frame's step.
// Bodies do not collide with one another.
class Rigidbody : public Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void LateUpdate() override;
  double IdleFor() const override;

  // A continuous force (mass × acceleration) for the next step.
  void AddForce(const glm::vec3& force) { force_ += force; }
  // Velocity change at once, as a blow would give.
  void AddImpulse(const glm::vec3& impulse);
  // One integration step of `dt` seconds.
  void Step(float dt);
  const glm::vec3& PendingForce() const { return force_; }

  float mass = 1.0f;
  float drag = 0.0f;  // per second: velocity shrinks by drag × dt each step
  bool useGravity = true;
  bool isKinematic = false;
  glm::vec3 velocity{0.0f};
  static inline const glm::vec3 kGravity{0.0f, -9.81f, 0.0f};

 private:
  glm::vec3 force_{0.0f};
};

struct RaycastHit {
  Object* object = nullptr;
  class Collider* collider = nullptr;
  glm::vec3 point{0.0f};
  float distance = 0.0f;
};

// A shape a ray can hit (a trigger only: nothing pushes back).
class Collider : public Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  // Distance along the ray (unit direction) to the first surface point, if any
  // within maxDistance. A ray starting inside hits at distance 0.
  virtual std::optional<float> Intersect(const glm::vec3& origin, const glm::vec3& direction,
                                         float maxDistance) const = 0;
  glm::vec3 center{0.0f};  // in the object's own units
};

// A sphere about `center`; the radius grows with the largest axis of the
// object's scale.
class SphereCollider : public Collider {
 public:
  void Configure(const nlohmann::json& settings) override;
  std::optional<float> Intersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) const override;
  glm::vec3 WorldCenter() const;
  float WorldRadius() const;
  float radius = 0.5f;
};

// A box of `size` about `center`, turned and scaled with its object.
class BoxCollider : public Collider {
 public:
  void Configure(const nlohmann::json& settings) override;
  std::optional<float> Intersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) const override;
  glm::vec3 size{1.0f};
};

// An axis-aligned box in world units.
struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 Center() const { return (min + max) * 0.5f; }
  glm::vec3 Size() const { return max - min; }
  // Grown by `amount` in each dimension (half of it on every side).
  Bounds Expanded(float amount) const { return {min - glm::vec3(amount * 0.5f), max + glm::vec3(amount * 0.5f)}; }
};

namespace Physics {

constexpr float kInfinity = 1e30f;

// Every active collider the ray meets within maxDistance, nearest first.
std::vector<RaycastHit> RaycastAll(const World& world, const glm::vec3& origin, const glm::vec3& direction,
                                   float maxDistance = kInfinity);
// The nearest one.
std::optional<RaycastHit> Raycast(const World& world, const glm::vec3& origin, const glm::vec3& direction,
                                  float maxDistance = kInfinity);
std::optional<RaycastHit> Raycast(const World& world, const Camera::Ray& ray, float maxDistance = kInfinity);

// World bounds of what the object (or its first descendant with a picture)
// shows; none when it shows nothing.
std::optional<Bounds> RendererBounds(const Object& object);
// Whether the box meets the camera's view volume (a conservative test: a box
// that only grazes a corner of the volume may count).
bool BoundsInView(const Camera& camera, const Bounds& bounds);
// Whether the object's picture would be drawn by the main camera.
bool IsRendererVisible(const Object& object);

}  // namespace Physics

}  // namespace engine
