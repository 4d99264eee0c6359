// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The app's screens: the layout files under assets/screens and the entries of
// assets/build-order.json. Code names a screen only through these.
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
inline constexpr const char* kPlayTimeSpace = "PlayTime_Space";
inline constexpr const char* kPlayTimeAnimals = "PlayTime_Animals";
inline constexpr const char* kPlayTimeKids = "PlayTime_Kids";
inline constexpr const char* kPlayTimeDino = "PlayTime_Dino";
inline constexpr const char* kPlayTimeFood = "PlayTime_Food";
inline constexpr const char* kPlayTimeTransport = "PlayTime_Transport";

}  // namespace screen_names
