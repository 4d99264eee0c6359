// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "content/IRSceneContainer.h"

extern "C" char** environ;

namespace contentgen_tests {

// Runs a program to its end; its exit status, or -1.
inline int Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::filesystem::path ContentDir() { return std::filesystem::path(BIMSY_BINARY_DIR) / "content"; }

struct PngSize {
  int w = 0, h = 0;
  bool ok = false;
};

// Decodes a PNG fully (cairo reads it through libpng); each file once per run.
inline PngSize DecodePng(const std::filesystem::path& p) {
  static std::map<std::string, PngSize> seen;
  if (auto it = seen.find(p.string()); it != seen.end()) return it->second;
  cairo_surface_t* s = cairo_image_surface_create_from_png(p.c_str());
  PngSize r;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    r.w = cairo_image_surface_get_width(s);
    r.h = cairo_image_surface_get_height(s);
    r.ok = r.w > 0 && r.h > 0;
  }
  cairo_surface_destroy(s);
  seen[p.string()] = r;
  return r;
}

// The rows of the theme table the content was drawn from.
inline const nlohmann::json& ThemeRows() {
  static const nlohmann::json rows = [] {
    std::ifstream f(ContentDir() / "themes.json");
    return nlohmann::json::parse(f).at("themes");
  }();
  return rows;
}

// The catalogue as the app reads it, loaded once for all tests.
inline const IRSceneContainer& Catalogue() {
  // The app reads the packaged text, so the test reads it the same way.
  static const IRSceneContainer c = [] {
    std::ifstream f(ContentDir() / "scenes.xml", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return IRSceneContainer::LoadFromText(ss.str());
  }();
  return c;
}

}  // namespace contentgen_tests
