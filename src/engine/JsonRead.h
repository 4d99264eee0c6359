// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Readers for the small value shapes that layouts and templates use.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

// Documents of ours nest a dozen levels; readers and writers of JSON walk it
// recursively, so a deeper one (damage, or a hand edit) is refused before it
// is built.
constexpr int kMaxJsonDepth = 64;

// nlohmann's parse, refusing nesting deeper than `maxDepth` with a
// json::out_of_range error (the same error family the parse throws).
inline nlohmann::json ParseJson(std::string_view text, int maxDepth = kMaxJsonDepth) {
  auto limit = [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    if ((event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start) &&
        depth >= maxDepth) {
      throw nlohmann::json::out_of_range::create(406, "nested more than " + std::to_string(maxDepth) + " levels deep",
                                                 static_cast<nlohmann::json*>(nullptr));
    }
    return true;
  };
  return nlohmann::json::parse(text, limit);
}

// The same without exceptions: a discarded value when unreadable or too deep.
inline nlohmann::json ParseJsonOrDiscarded(std::string_view text, int maxDepth = kMaxJsonDepth) {
  try {
    return ParseJson(text, maxDepth);
  } catch (const nlohmann::json::exception&) {
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
}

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
