// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Readers for the small value shapes that layouts and templates use.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace engine {

// A colour [r, g, b, a]: the listed numbers replace the fallback's components.
inline glm::vec4 ReadColor(const nlohmann::json& v, glm::vec4 fallback) {
  if (!v.is_array()) return fallback;
  for (size_t i = 0; i < 4 && i < v.size(); ++i) {
    if (v[i].is_number()) fallback[static_cast<int>(i)] = v[i].get<float>();
  }
  return fallback;
}

inline glm::vec4 ReadColor(const nlohmann::json& settings, const char* key, glm::vec4 fallback) {
  auto it = settings.find(key);
  return it == settings.end() ? fallback : ReadColor(*it, fallback);
}

// Two numbers: one number for both, or [a, b].
inline glm::vec2 ReadPair(const nlohmann::json& v, glm::vec2 fallback) {
  if (v.is_number()) return glm::vec2(v.get<float>());
  if (v.is_array() && v.size() >= 2) return {v[0].get<float>(), v[1].get<float>()};
  return fallback;
}

inline glm::vec2 ReadPair(const nlohmann::json& settings, const char* key, glm::vec2 fallback) {
  auto it = settings.find(key);
  return it == settings.end() ? fallback : ReadPair(*it, fallback);
}

}  // namespace engine
