// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DesignSpace.h"

#include <algorithm>

#include "engine/Camera.h"

namespace engine {

// Converts points between the design space, output pixels and the world, flipping y on the way
// because design y runs down and pixel y runs up. The plain functions scale each axis on its own;
// the fitted ones use one scale for both and split the leftover space into equal margins. The
// world versions go through pixels first, then let the camera unproject.
glm::vec2 DesignSpace::ToScreen(glm::vec2 d, glm::vec2 output) {
  return {d.x * output.x / kWidth, (kHeight - d.y) * output.y / kHeight};
}

glm::vec2 DesignSpace::FromScreen(glm::vec2 s, glm::vec2 output) {
  return {s.x * kWidth / output.x, kHeight - s.y * kHeight / output.y};
}

glm::vec3 DesignSpace::ToWorld(const Camera& camera, glm::vec2 design, float depth) {
  return camera.ScreenToWorldPoint(glm::vec3(ToScreen(design, camera.ScreenSize()), depth));
}

float DesignSpace::FitScale(glm::vec2 output) {
  if (output.x <= 0.0f || output.y <= 0.0f) return 0.0f;
  // For 1920 × 1080 the ratios are 0.9375 and 0.703125, so the height decides.
  return std::min(output.x / kWidth, output.y / kHeight);
}

float DesignSpace::CoverOverFit(glm::vec2 output) {
  const float fit = FitScale(output);
  if (fit <= 0.0f) return 1.0f;
  // At 1920 × 1080 this is 0.9375 / 0.703125, about 1.33.
  return std::max(output.x / kWidth, output.y / kHeight) / fit;
}

float DesignSpace::FitShrink(glm::vec2 output) {
  if (output.y <= 0.0f) return 1.0f;
  // At 1080 × 1920 the fitted space is 810 pixels high, giving 810 / 1920, about 0.42.
  return FitScale(output) * kHeight / output.y;
}

glm::vec2 DesignSpace::ToScreenFitted(glm::vec2 d, glm::vec2 output) {
  const float s = FitScale(output);
  // At 1920 × 1080 the fitted width is 1440, leaving 240 pixels on each side and none above or
  // below.
  const glm::vec2 margin = (output - glm::vec2(kWidth, kHeight) * s) * 0.5f;
  return {margin.x + d.x * s, output.y - margin.y - d.y * s};
}

glm::vec2 DesignSpace::FromScreenFitted(glm::vec2 p, glm::vec2 output) {
  const float s = FitScale(output);
  if (s <= 0.0f) return {0.0f, 0.0f};
  const glm::vec2 margin = (output - glm::vec2(kWidth, kHeight) * s) * 0.5f;
  return {(p.x - margin.x) / s, (output.y - margin.y - p.y) / s};
}

glm::vec3 DesignSpace::ToWorldFitted(const Camera& camera, glm::vec2 design, float depth) {
  return camera.ScreenToWorldPoint(glm::vec3(ToScreenFitted(design, camera.ScreenSize()), depth));
}

float DesignSpace::FittedWorldPerDesign(const Camera& camera, float depth) {
  const glm::vec2 output = camera.ScreenSize();
  if (output.y <= 0.0f) return 0.0f;
  // The view's height at that depth over the output's, times pixels per design pixel.
  return camera.HalfExtentsAt(depth).y * 2.0f / output.y * FitScale(output);
}

}  // namespace engine
