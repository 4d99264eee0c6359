// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <optional>

namespace engine {
class Object;
}

// The few interface operations the puzzle screen performs on its layout's
// objects; each does nothing on an object without the element it needs.
namespace puzzleui {
bool SetCanvasEnabled(engine::Object* o, bool on);
bool SetImageEnabled(engine::Object* o, bool on);
bool ImageEnabled(const engine::Object* o);
bool SetImageColor(engine::Object* o, const glm::vec4& color);
std::optional<glm::vec4> ImageColor(const engine::Object* o);
bool SetAnchors(engine::Object* o, glm::vec2 anchorMin, glm::vec2 anchorMax);
bool SetAnchorMax(engine::Object* o, glm::vec2 anchorMax);
bool SetAnchorMin(engine::Object* o, glm::vec2 anchorMin);
std::optional<glm::vec2> AnchorMin(const engine::Object* o);
std::optional<glm::vec2> AnchorMax(const engine::Object* o);
bool SetRotation(engine::Object* o, float degrees);
std::optional<float> SliderValue(const engine::Object* o);
}  // namespace puzzleui
