// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Camera.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/JsonRead.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/World.h"

namespace engine {

namespace {
// Converts between output pixels and world points for a camera placed by its object's position and
// rotation. The conversions share two steps: ScreenSize finds the output size in pixels, and
// HalfExtentsAt turns a depth into half the visible rectangle there. Nothing derived is stored, so
// a change to the fields, the object or the output size shows in the next call.
constexpr glm::vec2 kFallbackScreen{1024.0f, 768.0f};

}  // namespace

void Camera::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  orthographic = s.value("orthographic", orthographic);
  size = s.value("size", size);
  fov = s.value("fov", fov);
  nearClip = s.value("near", nearClip);
  farClip = s.value("far", farClip);
  main = s.value("main", main);
  if (auto c = s.find("clearColor"); c != s.end()) clearColor = ReadColor(*c, clearColor);
}

Camera* Camera::Main(const World& world) {
  Camera* first = nullptr;
  for (Camera* c : world.Cameras()) {
    if (!c->ActiveAndEnabled()) continue;
    if (c->main) return c;
    if (!first) first = c;
  }
  return first;
}

Camera* Camera::Main() {
  if (!Engine::Exists()) return nullptr;
  return Main(Engine::Get().world());
}

glm::vec2 Camera::ScreenSize() const {
  // Both sides must be positive, so the initial zero size, or setting it again, means "use the
  // renderer's size".
  if (screenOverride_.x > 0.0f && screenOverride_.y > 0.0f) return screenOverride_;
  if (Engine::Exists()) {
    if (Renderer* r = Engine::Get().renderer(); r && r->Width() > 0 && r->Height() > 0) return r->Size();
  }
  return kFallbackScreen;
}

glm::vec2 Camera::HalfExtentsAt(float depth) const {
  const glm::vec2 screen = ScreenSize();
  const float aspect = screen.x / screen.y;
  // An orthographic view ignores depth. In perspective the half height grows with it: fov 60 at
  // depth 10 gives 10 * tan(30°), about 5.77.
  const float halfH = orthographic ? size : depth * std::tan(glm::radians(fov) * 0.5f);
  return {halfH * aspect, halfH};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  const glm::vec2 px = ScreenSize();
  const glm::vec2 half = HalfExtentsAt(screen.z);
  // -1..1 across the output.
  const float nx = screen.x / px.x * 2.0f - 1.0f;
  const float ny = screen.y / px.y * 2.0f - 1.0f;
  // With size 5 on 1024x768, pixel x 768 gives nx 0.5 and half.x 6.67, so the point lies 3.33
  // units to the camera's right.
  const glm::vec3 local{nx * half.x, ny * half.y, screen.z};
  return object().Position() + object().Rotation() * local;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::vec3 local = glm::inverse(object().Rotation()) * (world - object().Position());
  const glm::vec2 px = ScreenSize();
  const glm::vec2 half = HalfExtentsAt(local.z);
  // At depth 0 a perspective view has no extent; the screen centre stands in for a division by
  // zero.
  if (half.x == 0.0f || half.y == 0.0f) return {px.x * 0.5f, px.y * 0.5f, local.z};
  return {(local.x / half.x + 1.0f) * 0.5f * px.x, (local.y / half.y + 1.0f) * 0.5f * px.y, local.z};
}

float Camera::PixelsPerUnit(const glm::vec3& world) const {
  float depth = 1.0f;
  if (!orthographic) depth = (glm::inverse(object().Rotation()) * (world - object().Position())).z;
  const float halfH = HalfExtentsAt(depth).y;
  // Size 5 on 768 pixels gives 76.8. A point level with or behind a perspective camera gives 0.
  return halfH > 0.0f ? ScreenSize().y / (2.0f * halfH) : 0.0f;
}

bool Camera::InView(const glm::vec3& world, float margin) const {
  const glm::vec3 local = glm::inverse(object().Rotation()) * (world - object().Position());
  if (local.z < nearClip || local.z > farClip) return false;
  const glm::vec2 half = HalfExtentsAt(local.z) + glm::vec2(margin);
  return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y;
}

Camera::Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
  if (orthographic) {
    const glm::vec3 origin = ScreenToWorldPoint({screen, nearClip});
    return {origin, object().Rotation() * glm::vec3(0, 0, 1)};
  }
  // Any positive depth gives the same direction, since perspective rays all leave from the
  // camera's position.
  const glm::vec3 through = ScreenToWorldPoint({screen, 1.0f});
  return {object().Position(), glm::normalize(through - object().Position())};
}

}  // namespace engine
