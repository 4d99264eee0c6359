#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/App.h"

namespace app {

struct ParsedOptions {
  engine::AppOptions options;
  bool help = false;
  int theme = 0;  // --theme N (1-6): press theme button N once the home screen has started
  int autoplay = 0;  // --autoplay N: solve N puzzles, then quit
  std::filesystem::path screenshotDir;  // --screenshot-dir DIR: a picture at each autoplayed completion
};

// Reads the command line (without the program name). On a bad argument
// returns nullopt and a one-line message in `error`. BIMSY_CONTENT_DIR is
// the content folder unless --content-dir is given.
std::optional<ParsedOptions> ParseOptions(const std::vector<std::string>& args, std::string* error);

const char* UsageText();

}  // namespace app
