// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <map>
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
// - "repeat": "NAME" repeats over the rows of the data table NAME (a resource
//   such as assets/themes.json): a row's fields are its variables, a nested
//   field is "${outer.inner}", and "${i}" is the row's place from 1.
// Problems are added to `errors`; an object that cannot be written out is left out.
// `scope` holds variables known before the layout (a screen made from a
// shared layout); `tables` gives a data table's rows, or null when it has none.
using TableRows = std::function<const nlohmann::json*(const std::string& name)>;
nlohmann::json ExpandLayout(const nlohmann::json& layout, std::vector<std::string>& errors,
                            const nlohmann::json& scope = nlohmann::json::object(), const TableRows& tables = {});
// A template file: one object whose children may repeat.
nlohmann::json ExpandTemplate(const nlohmann::json& object, std::vector<std::string>& errors,
                              const nlohmann::json& scope = nlohmann::json::object(), const TableRows& tables = {});
// The variables of one table row: its fields, nested ones as "outer.inner",
// and "i", its place from 1 (unless the row has an "i" of its own).
nlohmann::json RowScope(const nlohmann::json& row, size_t index, const nlohmann::json& outer);
// The rows of a data table's text: a list, or the one list under `name` of an object.
nlohmann::json ParseTable(const std::string& name, const std::string& text);

// assets/build-order.json written out: every screen's name in order, and the
// screens and templates made from a shared file (file, variables).
struct BuildOrderDoc {
  std::vector<std::string> screens;
  std::map<std::string, std::pair<std::string, nlohmann::json>> screenVariants;
  std::map<std::string, std::pair<std::string, nlohmann::json>> templateVariants;
};
// Throws on a malformed document; problems with variables go to `errors`.
BuildOrderDoc ExpandBuildOrder(const nlohmann::json& doc, const TableRows& tables, std::vector<std::string>& errors);

}  // namespace engine
