// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"

namespace engine {

namespace {
// Moves rigid bodies, casts rays against sphere and box colliders, and tests whether an object's
// sprite is in the camera's view. A body gathers forces until its Step in LateUpdate turns them
// into velocity and a new world position. Ray queries normalise the direction, ask each collider
// in the world for its entry distance and sort the hits by it; Raycast takes the nearest.
// Visibility goes from sprite corners to a world box and then to the main camera's planes. Vector
// settings accept one number for all three axes or an array whose missing entries keep the
// fallback.
glm::vec3 ReadVec3(const nlohmann::json& s, const char* key, glm::vec3 fallback) {
  auto it = s.find(key);
  if (it == s.end()) return fallback;
  if (it->is_number()) return glm::vec3(it->get<float>());
  if (!it->is_array()) return fallback;
  for (size_t i = 0; i < 3 && i < it->size(); ++i) {
    if ((*it)[i].is_number()) fallback[static_cast<int>(i)] = (*it)[i].get<float>();
  }
  return fallback;
}
}  // namespace

// ---- Rigidbody

void Rigidbody::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  mass = s.value("mass", mass);
  if (!(mass > 0.0f)) mass = 1.0f;  // a massless body would take an infinite push
  // A negative drag would make the factor in Step larger than 1 and speed the body up.
  drag = std::max(0.0f, s.value("drag", drag));
  useGravity = s.value("useGravity", useGravity);
  isKinematic = s.value("isKinematic", isKinematic);
  velocity = ReadVec3(s, "velocity", velocity);
}

void Rigidbody::AddImpulse(const glm::vec3& impulse) {
  // An impulse changes the velocity at once and without a time step: an impulse of 4 on a mass of
  // 2 adds 2.
  if (!isKinematic) velocity += impulse / mass;
}

void Rigidbody::LateUpdate() { Step(engine().clock().Delta()); }

double Rigidbody::IdleFor() const {
  // A pending force counts as movement, or a resting body that has just been pushed could be
  // treated as idle before Step uses the force.
  const bool still = velocity == glm::vec3(0.0f) && force_ == glm::vec3(0.0f) && !useGravity;
  return isKinematic || still ? kIdleForever : 0.0;
}

void Rigidbody::Step(float dt) {
  // The force is taken and cleared before the early return, so pushes gathered while the body is
  // kinematic or time stands still are lost instead of building up into one large kick.
  const glm::vec3 force = std::exchange(force_, glm::vec3(0.0f));
  if (isKinematic || dt <= 0.0f) return;
  glm::vec3 accel = force / mass;
  if (useGravity) accel += kGravity;
  // Velocity is updated before position, so the new speed already counts in this step: from rest
  // without drag, an acceleration of 10 over 0.1 s gives speed 1 and a move of 0.1.
  velocity += accel * dt;
  velocity *= std::max(0.0f, 1.0f - drag * dt);
  object().SetPosition(object().Position() + velocity * dt);
}

// ---- Colliders

void Collider::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  center = ReadVec3(s, "center", center);
}

void SphereCollider::Configure(const nlohmann::json& s) {
  Collider::Configure(s);
  radius = s.value("radius", radius);
}

glm::vec3 SphereCollider::WorldCenter() const { return object().TransformPoint(center); }

float SphereCollider::WorldRadius() const {
  const glm::vec3 s = glm::abs(object().LossyScale());
  // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 with scale
  // (1, -2, 1) becomes 1.
  return radius * std::max({s.x, s.y, s.z});
}

// Solves the ray-sphere quadratic with its leading term taken as 1, so dir must have unit length.
// From 5 units in front of a sphere of radius 1, c = 24, b = -5 and disc = 1, which gives an entry
// distance of 4.
std::optional<float> SphereCollider::Intersect(const glm::vec3& origin, const glm::vec3& dir, float maxDistance) const {
  const glm::vec3 oc = origin - WorldCenter();
  const float r = WorldRadius();
  const float c = glm::dot(oc, oc) - r * r;
  if (c <= 0.0f) return 0.0f;  // starts inside
  const float b = glm::dot(oc, dir);
  if (b > 0.0f) return std::nullopt;  // points away
  const float disc = b * b - c;
  if (disc < 0.0f) return std::nullopt;
  const float t = -b - std::sqrt(disc);
  if (t > maxDistance) return std::nullopt;
  return std::max(t, 0.0f);
}

void BoxCollider::Configure(const nlohmann::json& s) {
  Collider::Configure(s);
  size = ReadVec3(s, "size", size);
}

std::optional<float> BoxCollider::Intersect(const glm::vec3& origin, const glm::vec3& dir, float maxDistance) const {
  // Slab test in the box's own frame; the scale is taken into the box so a
  // distance along the local ray is a world distance.
  const Object& o = object();
  const glm::quat inv = glm::inverse(o.Rotation());
  const glm::vec3 scale = glm::abs(o.LossyScale());
  const glm::vec3 c = o.TransformPoint(center);
  const glm::vec3 lo = inv * (origin - c);
  const glm::vec3 ld = inv * dir;
  const glm::vec3 half = size * scale * 0.5f;
  // Starting at 0 and maxDistance confines the overlap to the ray's own length. An origin inside
  // the box therefore yields 0.
  float tmin = 0.0f, tmax = maxDistance;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces cannot be divided through; it misses if it starts
    // outside them, and otherwise this axis sets no limit.
    if (std::abs(ld[i]) < 1e-8f) {
      if (lo[i] < -half[i] || lo[i] > half[i]) return std::nullopt;
      continue;
    }
    float t1 = (-half[i] - lo[i]) / ld[i];
    float t2 = (half[i] - lo[i]) / ld[i];
    if (t1 > t2) std::swap(t1, t2);
    // Keeps the stretch that lies within all slabs so far. If x allows 4 to 6 and y allows 7 to 8,
    // tmin 7 exceeds tmax 6 and the ray misses.
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return std::nullopt;
  }
  return tmin;
}

// ---- Queries

namespace Physics {

std::vector<RaycastHit> RaycastAll(const World& world, const glm::vec3& origin, const glm::vec3& direction,
                                   float maxDistance) {
  std::vector<RaycastHit> hits;
  const float len = glm::length(direction);
  if (len <= 0.0f || maxDistance < 0.0f) return hits;
  // The colliders expect a unit direction, and with one the returned t is a world distance
  // whatever length the caller passed.
  const glm::vec3 dir = direction / len;
  for (Collider* c : world.FindComponents<Collider>()) {
    // A destroyed object stays in the world until the end of the frame, so it has to be skipped
    // here.
    if (c->object().Destroyed()) continue;
    if (auto t = c->Intersect(origin, dir, maxDistance)) {
      hits.push_back({&c->object(), c, origin + dir * *t, *t});
    }
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

std::optional<RaycastHit> Raycast(const World& world, const glm::vec3& origin, const glm::vec3& direction,
                                  float maxDistance) {
  auto hits = RaycastAll(world, origin, direction, maxDistance);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::optional<RaycastHit> Raycast(const World& world, const Camera::Ray& ray, float maxDistance) {
  return Raycast(world, ray.origin, ray.direction, maxDistance);
}

std::optional<Bounds> RendererBounds(const Object& object) {
  const SpriteRenderer* sr = object.GetComponentInChildren<SpriteRenderer>();
  // Just the first sprite found depth first among active objects is considered. If it is disabled
  // or empty there is no result, and no later sprite is tried.
  if (!sr || !sr->ActiveAndEnabled() || !sr->HasSprite()) return std::nullopt;
  const Object& o = sr->object();
  const glm::vec2 lo = sr->LocalMin();
  const glm::vec2 hi = lo + sr->LocalSize();
  const glm::mat4 m = o.LocalToWorld();
  // The box starts inside out so that the first corner replaces both limits.
  Bounds b{glm::vec3(1e30f), glm::vec3(-1e30f)};
  // All four corners are needed because the object may be rotated: a unit square turned by 45
  // degrees needs a box about 1.41 wide.
  for (const glm::vec2 p : {lo, glm::vec2(hi.x, lo.y), hi, glm::vec2(lo.x, hi.y)}) {
    const glm::vec3 w = glm::vec3(m * glm::vec4(p, 0.0f, 1.0f));
    b.min = glm::min(b.min, w);
    b.max = glm::max(b.max, w);
  }
  return b;
}

bool BoundsInView(const Camera& camera, const Bounds& bounds) {
  const glm::quat inv = glm::inverse(camera.object().Rotation());
  const glm::vec3 eye = camera.object().Position();
  std::array<glm::vec3, 8> pts;
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose min or max per axis, so 5 gives max x, min y, max z.
    const glm::vec3 w{(i & 1) ? bounds.max.x : bounds.min.x, (i & 2) ? bounds.max.y : bounds.min.y,
                      (i & 4) ? bounds.max.z : bounds.min.z};
    pts[static_cast<size_t>(i)] = inv * (w - eye);
  }
  // Each plane as "outside when f(p) > 0"; the box is out only when every
  // corner lies outside one and the same plane.
  const glm::vec2 slope = camera.HalfExtentsAt(1.0f);
  const glm::vec2 half = camera.HalfExtentsAt(0.0f);
  // The test errs towards visible: a box near a corner of the view can lie outside it and still
  // pass, if no single plane has all eight points beyond it. Touching a plane counts as inside.
  auto outside = [&](auto f) {
    return std::all_of(pts.begin(), pts.end(), [&](const glm::vec3& p) { return f(p) > 0.0f; });
  };
  if (outside([&](const glm::vec3& p) { return camera.nearClip - p.z; })) return false;
  if (outside([&](const glm::vec3& p) { return p.z - camera.farClip; })) return false;
  if (camera.orthographic) {
    if (outside([&](const glm::vec3& p) { return p.x - half.x; })) return false;
    if (outside([&](const glm::vec3& p) { return -p.x - half.x; })) return false;
    if (outside([&](const glm::vec3& p) { return p.y - half.y; })) return false;
    if (outside([&](const glm::vec3& p) { return -p.y - half.y; })) return false;
  } else {
    if (outside([&](const glm::vec3& p) { return p.x - p.z * slope.x; })) return false;
    if (outside([&](const glm::vec3& p) { return -p.x - p.z * slope.x; })) return false;
    if (outside([&](const glm::vec3& p) { return p.y - p.z * slope.y; })) return false;
    if (outside([&](const glm::vec3& p) { return -p.y - p.z * slope.y; })) return false;
  }
  return true;
}

bool IsRendererVisible(const Object& object) {
  if (!object.ActiveInHierarchy() || object.Destroyed()) return false;
  // Without a main camera nothing counts as visible.
  const Camera* cam = Camera::Main(object.world());
  if (!cam) return false;
  auto b = RendererBounds(object);
  return b && BoundsInView(*cam, *b);
}

}  // namespace Physics

}  // namespace engine
