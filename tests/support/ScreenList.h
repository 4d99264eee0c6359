// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testutil {

// Every screen of the build order, then "Puzzles" (reached only through a theme).
inline std::vector<std::string> EveryScreen() {
  std::ifstream in(std::string(BIMSY_ASSET_DIR) + "/build-order.json");
  const auto doc = nlohmann::json::parse(in);
  auto names = doc.at("screens").get<std::vector<std::string>>();
  names.push_back("Puzzles");
  return names;
}

}  // namespace testutil
