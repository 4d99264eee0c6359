// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

namespace engine {

// Shows a picture (a texture or a part of one) on its object, at the object's
// world position and depth, turned about the view axis and scaled with it.
class SpriteRenderer : public Component, public Drawable {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Draw(Renderer& renderer) override;

  // Shows the whole texture (or `source` of it; a trimmed atlas frame also
  // gives its whole `frame`, see DrawItem). Pivot 0–1 from bottom-left, of
  // the whole frame.
  void SetSprite(TexturePtr texture, glm::vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f, TexRect source = {},
                 TexRect frame = {});
  void ClearSprite() { texture_.reset(); }
  const TexturePtr& texture() const { return texture_; }
  bool HasSprite() const { return texture_ && texture_->Valid(); }

  // Size of the picture (its whole frame) in the object's own units (before its scale).
  glm::vec2 LocalSize() const;
  // Bounds in the object's own units: bottom-left corner and size.
  glm::vec2 LocalMin() const { return -pivot * LocalSize(); }

  glm::vec2 pivot{0.5f};
  float pixelsPerUnit = 100.0f;
  glm::vec4 tint{1.0f};
  bool flipX = false;
  bool flipY = false;
  TexRect source;
  TexRect frame;  // w <= 0: source is the whole picture
  // Drawn after pictures of equal depth with a lower order.
  int sortOrder = 0;

 private:
  TexturePtr texture_;
  std::string picture_;
};

}  // namespace engine
