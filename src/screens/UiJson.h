// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Pieces of interface built in code rather than read from a layout.
namespace uijson {

// A Rect filling its parent, inset by the offsets.
inline nlohmann::json FillRect(nlohmann::json offsetMin = {0, 0}, nlohmann::json offsetMax = {0, 0}) {
  return {{"type", "Rect"},
          {"anchorMin", {0, 0}},
          {"anchorMax", {1, 1}},
          {"offsetMin", std::move(offsetMin)},
          {"offsetMax", std::move(offsetMax)}};
}

// A canvas whose first child is a full-screen panel of one colour that takes every touch behind it.
inline nlohmann::json CoverCanvas(const std::string& canvas, int sortOrder, const std::string& panel,
                                  nlohmann::json rgba) {
  return {
      {"name", canvas},
      {"components", {{{"type", "Canvas"}, {"sortOrder", sortOrder}}}},
      {"children", {{{"name", panel}, {"components", {FillRect(), {{"type", "Image"}, {"color", std::move(rgba)}}}}}}}};
}

}  // namespace uijson
