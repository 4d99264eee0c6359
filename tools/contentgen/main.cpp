// SPDX-License-Identifier: GPL-3.0-or-later
// contentgen: makes the app's puzzles, pictures, mascot, effects and sounds.
//   contentgen --out DIR --emoji DIR --themes FILE [--seed N] [--jobs N] [--only puzzles,mascot,...]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "Gen.h"
#include "content/IRSceneContainer.h"
#include "engine/Engine.h"

using namespace contentgen;

namespace {

// Returns the exit status as well as printing, so main can end with `return Usage()`. Status 2
// means a bad command line; failures after parsing return 1.
int Usage() {
  std::cerr << "usage: contentgen --out DIR --emoji DIR --themes FILE [--seed N] [--jobs N] [--only LIST]\n"
               "  LIST: comma-separated of puzzles,mascot,effects,interface,icons,playtime,sounds,credits\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Context ctx;
  // hardware_concurrency() may return 0 when the count is unknown, so the floor of 1 matters. The
  // cap of 6 applies to this default only: 16 cores give 6 jobs, but `--jobs 12` gives 12.
  ctx.jobs = static_cast<int>(std::min(6u, std::max(1u, std::thread::hardware_concurrency())));
  std::set<std::string> only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the current option and moves the loop's own i past it, so call it
    // just once per option. When nothing follows, the throw lands in the catch below, as do the
    // errors from stoull and stoi.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    try {
      if (a == "--out")
        ctx.out = value();
      else if (a == "--emoji")
        ctx.emoji = value();
      else if (a == "--themes")
        ctx.themes = value();
      else if (a == "--seed")
        ctx.seed = std::stoull(value());
      else if (a == "--previews")
        ctx.previews = value();
      else if (a == "--jobs")
        ctx.jobs = std::max(1, std::stoi(value()));
      else if (a == "--only") {
        // Splits at commas, so `puzzles,mascot` adds two entries, and a repeated --only adds to
        // the same set. An empty value adds nothing, which leaves a full run.
        std::stringstream ss(value());
        for (std::string part; std::getline(ss, part, ',');) only.insert(part);
      } else
        return Usage();
    } catch (const std::exception& e) {
      std::cerr << "contentgen: " << e.what() << "\n";
      return Usage();
    }
  }
  if (ctx.out.empty() || ctx.emoji.empty() || ctx.themes.empty()) return Usage();
  // One picture stands for the whole set, and the test comes before anything is written or
  // deleted.
  if (!fs::exists(ctx.emoji / "1f680.svg")) {
    std::cerr << "contentgen: the picture set is missing in " << ctx.emoji
              << " (run scripts/setup, which installs it)\n";
    return 1;
  }
  auto wanted = [&](const char* part) { return only.empty() || only.count(part) > 0; };

  try {
    auto start = std::chrono::steady_clock::now();
    LoadThemes(ctx.themes);
    // Must come before the copy, since copy_file does not create missing parent folders.
    fs::create_directories(ctx.out);
    // The app reads the table beside the content it describes.
    fs::copy_file(ctx.themes, ctx.out / "themes.json", fs::copy_options::overwrite_existing);
    if (only.empty()) {
      // A full run starts from clean folders of its own, so renamed files leave nothing stale.
      for (const char* sub : {"puzzles", "thumbnails", "contact-sheets", "mascot", "atlases", "templates", "particles",
                              "ui", "playtime", "sounds"})
        fs::remove_all(ctx.out / sub);
    }
    // The catalogue records draw a random default on construction; an engine
    // with its own throwaway data folder keeps that away from the user's.
    fs::path tmp = fs::temp_directory_path() / ("contentgen-" + std::to_string(::getpid()));
    // The process id in the folder name keeps runs going on at the same time apart.
    engine::EngineOptions opts;
    opts.dataDir = tmp;
    opts.logToStderr = false;
    opts.seed = ctx.seed;
    {
      // The inner block ends the engine's life before its data folder is removed below.
      engine::Engine eng(opts);
      if (wanted("puzzles")) {
        IRSceneContainer cat;
        std::vector<IRScene> scenes;
        MakePuzzles(ctx, scenes);
        cat.maIRScenes = std::move(scenes);
        cat.Save(ctx.out / "scenes.xml");
      }
      if (wanted("mascot")) MakeMascot(ctx);
      if (wanted("effects")) MakeEffects(ctx);
      if (wanted("interface")) MakeInterface(ctx);
      if (wanted("icons")) MakeIcons(ctx);
      if (wanted("playtime")) MakePlaytimeArt(ctx);
      if (wanted("sounds")) MakeSounds(ctx);
      if (wanted("credits")) WriteCredits(ctx);
    }
    // A run limited by --only leaves an existing list untouched.
    if (only.empty()) {
      std::ofstream used(ctx.out / "picture-set-used.txt", std::ios::trunc);
      for (const auto& f : PictureSetFilesUsed()) used << f << "\n";
      // A failed open also leaves the stream in a failed state, so this one test covers opening
      // and writing.
      if (!used) throw std::runtime_error("cannot write picture-set-used.txt");
    }
    // With an error_code, remove_all reports failure without throwing, so a leftover temporary
    // folder does not fail a finished run.
    std::error_code ec;
    fs::remove_all(tmp, ec);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("contentgen: content written to %s in %.1f s (%d threads)\n", ctx.out.c_str(), secs, ctx.jobs);
  } catch (const std::exception& e) {
    std::cerr << "contentgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
