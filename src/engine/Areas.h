// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <set>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/World.h"

namespace engine {

class Engine;
class Input;

// A 2D trigger area on its object, tested in the world's x–y plane.
class Area : public Component {
 public:
  // The outline in the object's own units.
  virtual std::vector<glm::vec2> LocalOutline() const = 0;
  std::vector<glm::vec2> WorldOutline() const;
  glm::vec2 WorldCentre() const;
  bool ContainsWorldPoint(glm::vec2 p) const;
  bool Overlaps(const Area& other) const;
};

// A rectangle. Without a configured size it covers the object's picture.
class BoxArea : public Area {
 public:
  void Configure(const nlohmann::json& settings) override;
  std::vector<glm::vec2> LocalOutline() const override;
  // Keeps the centre it has now (the picture's, while it follows the picture).
  void SetSize(glm::vec2 s);
  // Covers the SpriteRenderer's picture bounds now (its size and centre).
  bool FitToSprite();
  glm::vec2 Size() const;
  glm::vec2 Offset() const;

  glm::vec2 size{1.0f};
  glm::vec2 offset{0.0f};

 private:
  bool fitted_ = true;  // follows the picture until a size is given
};

class PolygonArea : public Area {
 public:
  void Configure(const nlohmann::json& settings) override;
  std::vector<glm::vec2> LocalOutline() const override { return points; }
  std::vector<glm::vec2> points;
};

// Overlap notices and pointer picking for all areas. Press goes to the
// nearest (smallest z) area under the pointer; that object then gets a drag
// every frame while the pointer is held and the release. Enter and exit go to
// the components of both objects, once per change.
class Areas : public System {
 public:
  Areas(Engine& engine, Input& input);
  void PreUpdate() override;   // pointer, after Input has read the events
  void PostUpdate() override;  // overlaps, after the frame's movement
  void OnObjectDestroyed(Object& object) override;

  // The object whose area the pointer at this screen point would press.
  Object* Pick(glm::vec2 screen) const;
  Object* Pressed() const { return pressed_; }
  bool Overlapping(const Object& a, const Object& b) const;

 private:
  PointerEvent MakeEvent(glm::vec2 screen, const Object& on) const;
  Engine& engine_;
  Input& input_;
  Object* pressed_ = nullptr;
  std::set<std::pair<Area*, Area*>> pairs_;
};

}  // namespace engine
