// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen looks as it did when its reference picture was taken
// (tests/screenshots/NAME.png), so a refactor that should change nothing on
// screen is caught when it does. A change meant to alter a screen takes new
// references with scripts/update-screenshots (BIMSY_UPDATE_SCREENSHOTS=1).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "store/TimeFunctions.h"
#include "support/LocalDay.h"
#include "support/ParamName.h"
#include "support/ScreenApp.h"
#include "support/ScreenList.h"

namespace {

namespace fs = std::filesystem;

// Small pictures keep the references small on disk; still enough to show a
// control one pixel out of place.
constexpr int kShotWidth = 512;
constexpr int kShotHeight = 384;
// Time after the load: long enough for the pictures and the first tweens,
// short enough that screens which hand on are still themselves.
constexpr float kShotSeconds = 1.0f;
// Anti-aliasing and rounding differ between compilers and optimisation
// levels; a pixel counts as changed beyond this, a screen when more of them
// changed than this share.
constexpr int kChannelTolerance = 16;
constexpr double kChangedShare = 0.0005;

struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // RGBA, rows top to bottom
};

std::unique_ptr<Rgba> ReadPng(const fs::path& file) {
  SDL_Surface* raw = IMG_Load(file.c_str());
  if (!raw) return nullptr;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return nullptr;
  auto out = std::make_unique<Rgba>();
  out->width = s->w;
  out->height = s->h;
  out->pixels.resize(static_cast<size_t>(s->w) * s->h * 4);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    std::copy(row, row + s->w * 4, out->pixels.begin() + static_cast<ptrdiff_t>(y) * s->w * 4);
  }
  SDL_FreeSurface(s);
  return out;
}

bool WritePng(const Rgba& image, const fs::path& file) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.pixels.data()), image.width,
                                                      image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  const bool ok = IMG_SavePNG(s, file.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

struct Comparison {
  int changed = 0;  // pixels off by more than the tolerance in some channel
  int worst = 0;    // the largest channel difference
  Rgba diff;        // the reference faded, changed pixels in red
};

Comparison Compare(const Rgba& reference, const Rgba& actual) {
  Comparison c;
  c.diff = reference;
  for (size_t i = 0; i + 3 < reference.pixels.size(); i += 4) {
    int off = 0;
    for (size_t k = 0; k < 4; ++k) off = std::max(off, std::abs(reference.pixels[i + k] - actual.pixels[i + k]));
    c.worst = std::max(c.worst, off);
    uint8_t* d = &c.diff.pixels[i];
    if (off > kChannelTolerance) {
      ++c.changed;
      d[0] = 255, d[1] = 0, d[2] = 0;
    } else {
      const auto grey = static_cast<uint8_t>((d[0] + d[1] + d[2]) / 3 / 4 + 160);
      d[0] = d[1] = d[2] = grey;
    }
    d[3] = 255;
  }
  return c;
}

fs::path ReferenceFile(const std::string& screen) {
  return fs::path(BIMSY_SOURCE_DIR) / "tests" / "screenshots" / (screen + ".png");
}

class ScreenShots : public ::testing::TestWithParam<std::string> {};

TEST_P(ScreenShots, LookAsTheirReferences) {
  const std::string screen = GetParam();
  testutil::ScreenApp app({kShotWidth, kShotHeight, ""});
  ASSERT_TRUE(app.Ok());
  engine::TestApp& t = app.app();
  // The parents' corner marks today: always the same Wednesday.
  TimeFunctions::SetClock([] { return testutil::LocalDay(2026, 12, 23, 10); });
  ASSERT_TRUE(app.Load(screen));
  t.StepSeconds(kShotSeconds);

  const fs::path shotFile = app.data() / "shot.png";
  ASSERT_TRUE(t.Screenshot(shotFile));

  const char* env = std::getenv("BIMSY_UPDATE_SCREENSHOTS");
  const bool update = env && std::string(env) == "1";
  const fs::path referenceFile = ReferenceFile(screen);
  const auto reference = ReadPng(referenceFile);
  const auto actual = ReadPng(shotFile);
  ASSERT_NE(actual, nullptr);
  const bool sameSize = reference && reference->width == actual->width && reference->height == actual->height;
  const Comparison c = sameSize ? Compare(*reference, *actual) : Comparison{};
  const int allowed = static_cast<int>(kChangedShare * actual->width * actual->height);
  const bool same = sameSize && c.changed <= allowed;
  if (update) {
    // Only screens that changed get a new picture, so the commit shows which.
    if (!same) {
      fs::create_directories(referenceFile.parent_path());
      fs::copy_file(shotFile, referenceFile, fs::copy_options::overwrite_existing);
      std::cout << "new reference: " << referenceFile.string() << "\n";
    }
    return;
  }
  ASSERT_NE(reference, nullptr) << "no reference picture " << referenceFile.string()
                                << "; take one with scripts/update-screenshots";
  ASSERT_TRUE(sameSize) << "the reference " << referenceFile.string() << " is " << reference->width << "x"
                        << reference->height << ", the screen " << actual->width << "x" << actual->height;
  if (!same) {
    const fs::path outDir = fs::path(BIMSY_BUILD_TREE) / "screenshots";
    fs::create_directories(outDir);
    const fs::path actualFile = outDir / (screen + ".png");
    const fs::path diffFile = outDir / (screen + "-diff.png");
    fs::copy_file(shotFile, actualFile, fs::copy_options::overwrite_existing);
    WritePng(c.diff, diffFile);
    ADD_FAILURE() << screen << ": " << c.changed << " pixels changed (at most " << allowed
                  << " may), the largest channel difference " << c.worst << ".\n  now:       " << actualFile.string()
                  << "\n  changed:   " << diffFile.string() << "\n  reference: " << referenceFile.string()
                  << "\nIf the change is meant, take new references with scripts/update-screenshots.";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenShots, ::testing::ValuesIn(testutil::EveryScreen()), testutil::ParamName);

}  // namespace
