// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SpriteRenderer.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/JsonRead.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/TextureLoader.h"

namespace engine {

// Keeps the look of one sprite and turns it into a DrawItem whenever Draw is called. Configure
// reads the settings, keeping the current value where a key is absent; Awake loads the named
// picture unless a texture is already set, as by SetSprite; Draw places it by the object's
// transform and submits it. LocalSize is the one measure, in the object's units, behind both Draw
// and LocalMin.
void SpriteRenderer::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  picture_ = s.value("picture", picture_);
  if (auto p = s.find("pivot"); p != s.end() && p->is_array() && p->size() >= 2) {
    pivot = {(*p)[0].get<float>(), (*p)[1].get<float>()};
  }
  pixelsPerUnit = s.value("pixelsPerUnit", pixelsPerUnit);
  tint = ReadColor(s, "tint", tint);
  flipX = s.value("flipX", flipX);
  flipY = s.value("flipY", flipY);
  sortOrder = s.value("sortOrder", sortOrder);
}

void SpriteRenderer::Awake() {
  if (picture_.empty() || texture_) return;
  if (TextureLoader* loader = engine().textures()) {
    texture_ = loader->Load(picture_);
  } else {
    engine().log().Warning("sprite: no renderer to show " + picture_);
  }
}

void SpriteRenderer::SetSprite(TexturePtr texture, glm::vec2 p, float ppu, TexRect src, TexRect whole) {
  texture_ = std::move(texture);
  pivot = p;
  pixelsPerUnit = ppu;
  source = src;
  frame = whole;
}

glm::vec2 SpriteRenderer::LocalSize() const {
  if (!texture_ || pixelsPerUnit <= 0.0f) return glm::vec2(0.0f);
  // A trimmed picture measures by its whole frame: a frame 200 wide at 100 pixels per unit is 2
  // units wide, even if only 150 pixels of it are stored.
  if (frame.w > 0 && frame.h > 0 && source.w > 0 && source.h > 0) {
    return {static_cast<float>(frame.w) / pixelsPerUnit, static_cast<float>(frame.h) / pixelsPerUnit};
  }
  const bool whole = source.w <= 0 || source.h <= 0;
  const float w = static_cast<float>(whole ? texture_->Width() : source.w);
  const float h = static_cast<float>(whole ? texture_->Height() : source.h);
  return {w / pixelsPerUnit, h / pixelsPerUnit};
}

void SpriteRenderer::Draw(Renderer& renderer) {
  // A picture let go while unseen still goes in, so that its texels come back.
  if (!HasSprite() && !(texture_ && texture_->Released())) return;
  const Object& o = object();
  DrawItem it;
  it.texture = texture_.get();
  it.source = source;
  // Without a source part the frame is left out, just as LocalSize then ignores it.
  if (source.w > 0 && source.h > 0) it.frame = frame;
  it.size = LocalSize();
  it.pivot = pivot;
  it.position = o.Position();
  // A tiny nudge so a higher sort order wins among equal depths.
  it.position.z -= static_cast<float>(sortOrder) * 1e-5f;
  const glm::vec3 scale = o.LossyScale();
  it.scale = {scale.x, scale.y};
  // Where the object's x axis points after the rotation gives the angle in the picture plane: a
  // quarter turn about z yields (0, 1, 0), and atan2(1, 0) is 90 degrees.
  const glm::vec3 x = o.Rotation() * glm::vec3(1, 0, 0);
  it.rotation = glm::degrees(std::atan2(x.y, x.x));
  it.tint = tint;
  it.flipX = flipX;
  it.flipY = flipY;
  renderer.Submit(it);
}

}  // namespace engine
