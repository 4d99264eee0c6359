// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/App.h"

namespace app {

struct ParsedOptions {
  engine::AppOptions options;
  bool help = false;
  bool version = false;
  bool mute = false;      // --mute: this start begins with the sound off
  bool dumpData = false;  // --dump-data: print the files of the data folder and exit
  int theme = 0;          // --theme N (1 … themes): press theme button N once the home screen has started
  bool kiosk = false;     // --kiosk: the app quits only from the parents' corner
  int autoplay = 0;       // --autoplay N: solve N puzzles, then quit
  std::filesystem::path screenshotDir;  // --screenshot-dir DIR: a picture at each autoplayed completion
};

// Reads the command line (without the program name). On a bad argument
// returns nullopt and a one-line message in `error`. The environment is not
// read here: engine::FindDataFolders does that for the data folders.
std::optional<ParsedOptions> ParseOptions(const std::vector<std::string>& args, std::string* error);

const char* UsageText();
// "bimsy-toddlers 0.1.0": the name and the project version.
const char* VersionText();

}  // namespace app
