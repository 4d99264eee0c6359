// SPDX-License-Identifier: GPL-3.0-or-later
// The two window renderers (GL and SDL's software renderer) and the headless
// one show the same pictures: home, a puzzle, Playtime and a transition,
// each drawn by the app in a window under Xvfb.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "PlatformSupport.h"

namespace {

const std::string kApp = std::string(BIMSY_BINARY_DIR) + "/bimsy-toddlers";

bool OnPath(const std::string& exe) { return std::system(("command -v " + exe + " > /dev/null 2>&1").c_str()) == 0; }

class Xvfb {
 public:
  Xvfb() {
    // Xvfb takes a free display itself and writes its number once it listens;
    // a number checked free beforehand may be taken by another run meanwhile.
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (char c = 0; c != '\n';) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0 || poll(&wait, 1, static_cast<int>(left)) <= 0 || read(fds[0], &c, 1) != 1) break;
      if (c != '\n') number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The starting values are the worst possible, so pictures that cannot be loaded or differ in size
// fail the limits without a separate error path.
struct Difference {
  double share = 1.0;   // of pixels off by more than a little in any channel
  double mean = 255.0;  // mean absolute channel difference
};

Difference Compare(const std::filesystem::path& a, const std::filesystem::path& b) {
  Difference d;
  SDL_Surface* ra = IMG_Load(a.c_str());
  SDL_Surface* rb = IMG_Load(b.c_str());
  // Both pictures are brought to the same byte order, red, green, blue, alpha, so the loop can
  // compare bytes whatever format the files had.
  SDL_Surface* sa = ra ? SDL_ConvertSurfaceFormat(ra, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  SDL_Surface* sb = rb ? SDL_ConvertSurfaceFormat(rb, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  if (sa && sb && sa->w == sb->w && sa->h == sb->h) {
    size_t off = 0;
    double sum = 0.0;
    for (int y = 0; y < sa->h; ++y) {
      // Rows are found through the pitch, because a surface may pad its rows beyond four bytes a
      // pixel.
      const auto* pa = static_cast<const uint8_t*>(sa->pixels) + y * sa->pitch;
      const auto* pb = static_cast<const uint8_t*>(sb->pixels) + y * sb->pitch;
      for (int x = 0; x < sa->w; ++x) {
        int worst = 0;
        // Alpha is left out. A pixel differing by 10, 50 and 0 adds 60 to the sum and counts once
        // as off, since its worst channel is over 48.
        for (int c = 0; c < 3; ++c) {
          const int diff = std::abs(pa[x * 4 + c] - pb[x * 4 + c]);
          worst = std::max(worst, diff);
          sum += diff;
        }
        if (worst > 48) ++off;
      }
    }
    const double pixels = static_cast<double>(sa->w) * sa->h;
    d.share = static_cast<double>(off) / pixels;
    d.mean = sum / (pixels * 3.0);
  }
  // Every surface is freed here whether or not the comparison ran; those that failed to load are
  // null.
  for (SDL_Surface* s : {ra, rb, sa, sb}) {
    if (s) SDL_FreeSurface(s);
  }
  return d;
}

TEST(WindowRenderers, GlSoftwareAndHeadlessShowTheSamePictures) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  Xvfb x;
  ASSERT_FALSE(x.Display().empty()) << "Xvfb did not say its display number within 20 s";
  struct Case {
    const char* name;
    const char* args;
  };
  // Fixed steps and seeds: every run sees the same moment.
  const Case cases[] = {
      {"home", "--screen KIPO_Home --frames 20"},
      {"puzzle", "--theme 1 --frames 40"},
      {"playtime", "--screen PlayTime_Space --frames 60"},
      {"transition", "--screen Transition_Start-Playtime --frames 12"},
  };
  const auto dir = platform_test::TempDir("renderers");
  for (const Case& c : cases) {
    std::filesystem::path shots[3];
    const char* kinds[3] = {"gl", "software", "headless"};
    for (int k = 0; k < 3; ++k) {
      std::ostringstream tag, cmd;
      tag << c.name << "-" << kinds[k];
      shots[k] = dir / (tag.str() + ".png");
      const auto data = dir / tag.str();
      cmd << "env DISPLAY=" << x.Display() << " SDL_AUDIODRIVER=dummy " << kApp << " "
          << (k == 2 ? "--headless" : "--renderer ") << (k == 2 ? "" : kinds[k])
          << " --size 1024x768 --fixed-dt 0.05 --seed 7 --data-dir " << data.string() << " " << c.args
          << " --screenshot " << shots[k].string() << " > /dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
      const auto log = data / "bimsy-toddlers.log";
      if (k < 2) {
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(std::string("renderer ") + kinds[k]), std::string::npos) << c.name << ": " << text;
      }
    }
    for (int k = 0; k < 2; ++k) {
      const Difference d = Compare(shots[k], shots[2]);
      // GL places edges of scaled pictures and text a pixel apart now and then,
      // and filters pictures drawn at well under half their size (the home
      // screen's twelve buttons) a little differently.
      const double allowed = k == 0 ? 0.03 : 0.01;
      EXPECT_LT(d.share, allowed) << c.name << ": " << kinds[k] << " against headless";
      EXPECT_LT(d.mean, k == 0 ? 2.5 : 2.0) << c.name << ": " << kinds[k] << " against headless";
    }
  }
}

}  // namespace
