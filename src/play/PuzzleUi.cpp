// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/PuzzleUi.h"

#include "engine/Object.h"
#include "engine/UiElements.h"

namespace puzzleui {

// Reads and writes single properties of UI objects for the puzzle screen without making callers
// check for components. Each function accepts a null object, looks up the one component it needs
// and does nothing if it is absent. Setters report that with false and the value getters with an
// empty optional, so callers can fall back or warn. No state is kept between calls.
bool SetCanvasEnabled(engine::Object* o, bool on) {
  auto* c = o ? o->GetComponent<engine::UiCanvas>() : nullptr;
  if (!c) return false;
  c->SetDrawn(on);
  return true;
}

bool SetImageEnabled(engine::Object* o, bool on) {
  auto* img = o ? o->GetComponent<engine::UiImage>() : nullptr;
  if (!img) return false;
  img->SetShown(on);
  return true;
}

// False covers a hidden image as well as a missing one; the two cannot be told apart here.
bool ImageEnabled(const engine::Object* o) {
  auto* img = o ? o->GetComponent<engine::UiImage>() : nullptr;
  return img && img->Shown();
}

bool SetImageColor(engine::Object* o, const glm::vec4& color) {
  auto* img = o ? o->GetComponent<engine::UiImage>() : nullptr;
  if (!img) return false;
  img->color = color;
  return true;
}

std::optional<glm::vec4> ImageColor(const engine::Object* o) {
  auto* img = o ? o->GetComponent<engine::UiImage>() : nullptr;
  if (!img) return std::nullopt;
  return img->color;
}

// Passes both corners to the rect in one call, while the two setters below each write one corner
// and leave the other as it was.
bool SetAnchors(engine::Object* o, glm::vec2 anchorMin, glm::vec2 anchorMax) {
  auto* r = o ? o->GetComponent<engine::UiRect>() : nullptr;
  if (!r) return false;
  r->SetAnchors(anchorMin, anchorMax);
  return true;
}

// The value is not compared with anchorMin, so keeping the corners in order is up to the caller.
bool SetAnchorMax(engine::Object* o, glm::vec2 anchorMax) {
  auto* r = o ? o->GetComponent<engine::UiRect>() : nullptr;
  if (!r) return false;
  r->anchorMax = anchorMax;
  return true;
}

bool SetAnchorMin(engine::Object* o, glm::vec2 anchorMin) {
  auto* r = o ? o->GetComponent<engine::UiRect>() : nullptr;
  if (!r) return false;
  r->anchorMin = anchorMin;
  return true;
}

std::optional<glm::vec2> AnchorMin(const engine::Object* o) {
  auto* r = o ? o->GetComponent<engine::UiRect>() : nullptr;
  if (!r) return std::nullopt;
  return r->anchorMin;
}

std::optional<glm::vec2> AnchorMax(const engine::Object* o) {
  auto* r = o ? o->GetComponent<engine::UiRect>() : nullptr;
  if (!r) return std::nullopt;
  return r->anchorMax;
}

// Replaces the angle instead of adding to it: two calls with 10 leave 10 degrees, not 20.
bool SetRotation(engine::Object* o, float degrees) {
  auto* r = o ? o->GetComponent<engine::UiRect>() : nullptr;
  if (!r) return false;
  r->rotation = degrees;
  return true;
}

// A slider at 0 still gives a filled optional, so test the optional and not the number; the menu
// relies on this, since 0 is a value that opens it.
std::optional<float> SliderValue(const engine::Object* o) {
  auto* s = o ? o->GetComponent<engine::UiSlider>() : nullptr;
  if (!s) return std::nullopt;
  return s->Value();
}

}  // namespace puzzleui
