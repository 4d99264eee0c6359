// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

// The themes, as the hand-written table assets/themes.json lists them (the
// content generator copies the table it drew from into the content folder,
// which is searched first). A theme's place in the table is its bundle
// index; the home screen's button k is the k-th theme.
struct ThemeInfo {
  std::string bundle;    // "2001"
  std::string slug;      // "space": picture folders, the home button's picture
  std::string name;      // "Space": the shown name, a catalogue text
  std::string scenes;    // "Space": scene names are this, "_" and the number
  std::string playtime;  // "PlayTime_Space": the theme's Playtime screen
};

class ThemeTable {
 public:
  // Every theme in table order; a row without a bundle id or a Playtime
  // screen is logged.
  static std::vector<ThemeInfo> All();
  static int Count() { return static_cast<int>(All().size()); }
  // The bundle index of an id, or -1.
  static int IndexOfBundle(const std::string& bundle);
};
