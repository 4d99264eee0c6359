// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The scene catalogue records and their XML form (root "IRSceneCollection").
// A string field that is std::nullopt has no value and is not written; a list
// field that is std::nullopt has no wrapper element at all.

// One picture of a scene; element "IRSprite" inside "IRSprites".
struct IRSprite {
  std::optional<std::string> Name;  // "name"
  std::optional<std::string> Type;  // "type": Global::TYPE_BACKGROUND / TYPE_STATIC / TYPE_DYNAMIC
  std::optional<std::string> File;  // "file"
  float X = 0.0f;                   // "x"
  float Y = 0.0f;                   // "y"
  float XT = 0.0f;                  // "xt" (99999: a piece with no place)
  float YT = 0.0f;                  // "yt"
  float ScX = 1.0f;                 // "scx"
  float ScY = 1.0f;                 // "scy"
  float targetscale = 1.0f;         // "targetscale"
};

// One puzzle; element "IRScene" inside "IRScenes".
struct IRScene {
  // Bundle starts as "1" or "2" (rarely "3"), which matches no real bundle,
  // so a scene without "bundle_id" never shows up in a theme.
  IRScene();

  std::optional<std::string> Name;                            // "puzzle_ID"
  int32_t Difficulty = 0;                                     // "difficulty"
  std::optional<std::string> Bundle;                          // "bundle_id"
  std::optional<std::string> InsideBundleNum{std::string()};  // "inside_bundle_num"
  std::optional<std::vector<IRSprite>> maIRSprites;           // "IRSprites"
  float SmX = 300.0f;                                         // "smx"
  float SmY = 300.0f;                                         // "smy"
};

// Reading or writing a catalogue failed; what() carries the reason.
class IRSceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole catalogue; root element "IRSceneCollection".
class IRSceneContainer {
 public:
  std::optional<std::vector<IRScene>> maIRScenes;  // "IRScenes"
  float ScXGlobal = 1.0f;                          // "scxglobal"
  float ScYGlobal = 1.0f;                          // "scyglobal"

  // Parse a whole document. Throws IRSceneError for text that is not
  // well-formed XML, a root other than "IRSceneCollection" or a bad number;
  // nothing partial is ever returned.
  static IRSceneContainer LoadFromText(std::string_view text);
  // As LoadFromText on the file's text; a missing or unreadable file throws
  // IRSceneError with the file error.
  static IRSceneContainer Load(const std::filesystem::path& path);
  // Writes the document to path, replacing any file there (written to a
  // temporary file and renamed). Throws IRSceneError when it cannot.
  void Save(const std::filesystem::path& path) const;
  // The document text that Save writes.
  std::string ToText() const;
};

// XML Schema float/int lexical forms, independent of the process locale.
// Format gives the shortest text that reads back to the same bits ("INF",
// "-INF", "NaN" for the special values).
std::string FormatXsdFloat(float value);
std::optional<float> ParseXsdFloat(std::string_view text);
std::optional<int32_t> ParseXsdInt(std::string_view text);
