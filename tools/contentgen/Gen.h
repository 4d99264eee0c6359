// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Image.h"

struct IRScene;

namespace contentgen {

namespace fs = std::filesystem;

constexpr int kDesignW = 2048;
constexpr int kDesignH = 1536;

struct Context {
  fs::path out;
  fs::path emoji;
  fs::path themes;  // the theme table (assets/themes.json)
  uint64_t seed = 1;
  int jobs = 2;
  fs::path previews;  // when set: start-of-puzzle pictures for review
};

// Item seeds come from the run's seed and a fixed name, so work can be split
// over any number of threads and still give the same files.
uint64_t ItemSeed(uint64_t seed, const std::string& name);

class Rng {
 public:
  explicit Rng(uint64_t seed) : g_(seed) {}
  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(g_); }
  int Int(int a, int bInclusive) { return std::uniform_int_distribution<int>(a, bInclusive)(g_); }
  bool Chance(double p) { return Uniform(0, 1) < p; }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[static_cast<size_t>(Int(0, static_cast<int>(i) - 1))]);
  }

 private:
  std::mt19937_64 g_;
};

// One row of the theme table.
struct Theme {
  std::string name;                // "Space", the shown name
  std::string scenes;              // "Space": scene names are this, "_" and the number
  std::string bundle;              // "2001"
  std::string slug;                // "space"
  std::string playtime;            // "space", "dino", ...: the Playtime pictures' prefix
  std::string hero;                // the home button's picture
  std::string backdrop;            // "meadow", ...: one of the backdrops drawn here
  std::vector<std::string> emoji;  // the puzzles' pictures, Twemoji code names
  Rgba skyTop, skyBottom, ground, accent;
};
// Reads the theme table; throws on a malformed one (an unknown backdrop, a
// bundle or slug twice).
void LoadThemes(const fs::path& table);
const std::vector<Theme>& Themes();
bool HasBackdrop(const std::string& name);

fs::path EmojiFile(const Context& ctx, const std::string& code);
// The picture-set files this run has asked for, sorted: a source tarball carries only these.
std::vector<std::string> PictureSetFilesUsed();

// Runs the tasks on ctx.jobs threads; each task writes only its own files.
void RunParallel(const Context& ctx, const std::vector<std::function<void()>>& tasks);

// The theme's calm backdrop, drawn into a w x h picture (an unknown one throws).
void DrawBackdrop(cairo_t* cr, const Theme& theme, Rng& rng, int w, int h);

// The themes' bundles: pictures, thumbnails, contact sheets; the records go to scenes.
void MakePuzzles(const Context& ctx, std::vector<IRScene>& scenes);

// Every picture of a folder tiled on one sheet in contact-sheets/NAME.png.
void FolderSheet(const Context& ctx, const std::string& folder, const std::string& name);

void MakeMascot(const Context& ctx);
void MakeEffects(const Context& ctx);
void MakeInterface(const Context& ctx);
// The app icon filling an s x s square (small sizes drop the decoration);
// full bleed, the square itself with no rounded corners, for a system that
// cuts its own shape out of it (the face stays within the central 62 %).
void DrawAppIcon(cairo_t* cr, double s, bool fullBleed = false);
// icons/hicolor/<N>x<N>/apps/NAME.png for every size, and scalable/apps/NAME.svg.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
inline constexpr const char* kIconName = "app.bimsy.toddlers";
// icons/web/: the browser's home-screen icons (the web manifest's and the
// opaque one for iOS, which fills transparency with black).
struct WebIcon {
  const char* file;
  int size;
  bool fullBleed;
};
inline constexpr WebIcon kWebIcons[] = {{"icon-192.png", 192, false},
                                        {"icon-512.png", 512, false},
                                        {"icon-maskable-512.png", 512, true},
                                        {"apple-touch-icon-180.png", 180, true}};
void MakeIcons(const Context& ctx);
// The children's animals, the helping hand and glow, the night screen (part of the interface).
void MakeFamilyArt(const Context& ctx);
void MakePlaytimeArt(const Context& ctx);
void MakeSounds(const Context& ctx);
void WriteCredits(const Context& ctx);

}  // namespace contentgen
