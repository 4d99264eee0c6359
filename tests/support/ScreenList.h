// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/LayoutExpand.h"

namespace testutil {

// The screens of the build order in the asset folder, written out (one
// screen per theme where an entry repeats over the theme table).
inline std::vector<std::string> BuildOrderScreens(const std::string& assetDir = BIMSY_ASSET_DIR) {
  std::ifstream in(assetDir + "/build-order.json");
  const auto doc = nlohmann::json::parse(in);
  std::map<std::string, nlohmann::json> tables;
  auto rows = [&](const std::string& name) -> const nlohmann::json* {
    if (!tables.count(name)) {
      std::ifstream t(assetDir + "/" + name + ".json");
      std::stringstream text;
      text << t.rdbuf();
      tables[name] = engine::ParseTable(name, text.str());
    }
    return tables[name].is_array() ? &tables[name] : nullptr;
  };
  std::vector<std::string> errors;
  return engine::ExpandBuildOrder(doc, rows, errors).screens;
}

// The shipped theme table's rows.
inline nlohmann::json ThemeRows(const std::string& assetDir = BIMSY_ASSET_DIR) {
  std::ifstream in(assetDir + "/themes.json");
  return nlohmann::json::parse(in).at("themes");
}

// Each theme's Playtime screen, in table order.
inline std::vector<std::string> PlaytimeScreens() {
  std::vector<std::string> out;
  for (const auto& row : ThemeRows()) out.push_back(row.at("playtime").at("screen").get<std::string>());
  return out;
}

// Every screen of the build order, then "Puzzles" (reached only through a theme).
inline std::vector<std::string> EveryScreen() {
  auto names = BuildOrderScreens();
  names.push_back("Puzzles");
  return names;
}

}  // namespace testutil
