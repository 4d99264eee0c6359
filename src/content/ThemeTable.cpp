// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/ThemeTable.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/World.h"

// Turns the world's "themes" table into one ThemeInfo per row and finds a theme's index by its
// bundle id. Nothing is kept between calls: IndexOfBundle and Count each build the list anew
// through All, so a faulty row is logged again each time. Without the table the list is empty.
std::vector<ThemeInfo> ThemeTable::All() {
  std::vector<ThemeInfo> out;
  const nlohmann::json* rows = engine::Engine::Get().world().Table("themes");
  if (!rows) return out;
  for (const auto& row : *rows) {
    ThemeInfo t;
    if (row.is_object()) {
      t.bundle = row.value("bundle", std::string());
      t.slug = row.value("slug", std::string());
      t.name = row.value("name", std::string());
      t.scenes = row.value("scenes", t.name);
      if (auto p = row.find("playtime"); p != row.end() && p->is_object())
        t.playtime = p->value("screen", std::string());
    }
    // Kept in its place all the same: a theme's place is its bundle index.
    if (t.bundle.empty() || t.playtime.empty()) {
      engine::Engine::Get().log().Error("themes: row " + std::to_string(out.size() + 1) +
                                        " has no \"bundle\" or no \"playtime\".\"screen\"");
    }
    out.push_back(std::move(t));
  }
  return out;
}

int ThemeTable::IndexOfBundle(const std::string& bundle) {
  const auto all = All();
  for (size_t i = 0; i < all.size(); ++i) {
    // The first row wins among duplicates; an empty id matches a row that lacks one.
    if (all[i].bundle == bundle) return static_cast<int>(i);
  }
  return -1;
}
