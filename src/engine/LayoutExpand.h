// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

// The shorthand of layouts, written out before anything is built:
// - an object with "repeat": [{"i": 1, ...}, ...] stands for one copy per entry,
//   each with "${i}" filled in (a string that is only "${i}" takes the value
//   itself, number or array; elsewhere the value is written into the text);
// - "template": "Name" naming one of the layout's own "templates" gets that
//   object inline ("template": {...}), with the variables of its place.
// Problems are added to `errors`; an object that cannot be written out is left out.
nlohmann::json ExpandLayout(const nlohmann::json& layout, std::vector<std::string>& errors);
// A template file: one object whose children may repeat.
nlohmann::json ExpandTemplate(const nlohmann::json& object, std::vector<std::string>& errors);

}  // namespace engine
