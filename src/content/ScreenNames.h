// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The app's screens: the layout files under assets/screens and the entries of
// assets/build-order.json. Code names a screen only through these; a
// theme's Playtime screen is named in the theme table (content/ThemeTable.h).
namespace screen_names {

inline constexpr const char* kTipForParents = "TipForParents";
inline constexpr const char* kHome = "KIPO_Home";
inline constexpr const char* kPuzzles = "Puzzles";
inline constexpr const char* kGallery = "Gallery";
inline constexpr const char* kParentCorner = "ParentCorner";
inline constexpr const char* kRegistration = "Registration";
inline constexpr const char* kPermissions = "Permissions";
inline constexpr const char* kStartPlaytime = "Transition_Start-Playtime";
inline constexpr const char* kEndPlaytime = "Transition_End-Playtime";

}  // namespace screen_names
