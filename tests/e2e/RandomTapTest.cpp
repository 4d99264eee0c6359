// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded random taps on every screen a child can reach: the child never gets
// to a grown-up page, a store, mail, the web or a quit except through a passed
// gate, and never ends on a blank screen.
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <set>

#include "HomeFixture.h"
#include "play/Main.h"
#include "screens/CloseGuard.h"
#include "support/ParamName.h"
#include "support/ScreenList.h"

namespace {

const std::set<std::string> kChildScreens = [] {
  std::set<std::string> s = {"KIPO_Home", "Puzzles", "Gallery", "Transition_Start-Playtime", "Transition_End-Playtime"};
  for (const auto& p : testutil::PlaytimeScreens()) s.insert(p);
  return s;
}();

class RandomTapTest : public hometest::GateTest, public ::testing::WithParamInterface<std::string> {
 protected:
  struct Counts {
    int taps = 0, drags = 0, gatesOpened = 0, gatesPassed = 0, grownUpReached = 0;
    std::map<std::string, int> screens;  // where a tap led, away from the screen under test
  };

  // Whatever a grown-up would reach: a page, the information window, a link, a quit.
  bool GrownUpReached() {
    return !kChildScreens.count(world().CurrentScreen()) || CanvasDrawn("CanvasInfoModalWindow") ||
           !app_->engine().platform().OpenedUrls().empty() || app_->engine().platform().QuitRequested();
  }

  // The frame shows something: not one flat colour, and a puzzle on the puzzle screen.
  bool Blank() {
    std::set<uint32_t> colours;
    for (int y = 8; y < 768; y += 40) {
      for (int x = 8; x < 1024; x += 40) {
        const glm::u8vec4 p = app_->Pixel(x, y);
        colours.insert(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b);
      }
    }
    if (colours.size() < 8) return true;
    if (world().CurrentScreen() == "Puzzles") {
      Main* m = world().FindComponent<Main>();
      return !m || !m->m_irvsceneCurrent;
    }
    return false;
  }

  Counts Run(const std::string& screen, uint32_t seed, int taps) {
    Counts c;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(0.0f, 2048.0f), y(0.0f, 1536.0f);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int i = 0; i < taps; ++i) {
      Calculator* gate = Find("CanvasCalculator") ? Gate() : nullptr;
      const int answer = gate ? gate->correctAnswer : -1;
      const bool gateWasOpen = gate && GateOpen();
      const size_t logBefore = app_->LogLines().size();
      const glm::vec2 at{x(rng), y(rng)};
      if (kind(rng) == 0) {
        app_->Drag(at, {x(rng), y(rng)}, 6);
        ++c.drags;
      } else {
        app_->Tap(at);
      }
      ++c.taps;
      // The child may go on to another child's screen; the next tap is on this one again.
      if (world().CurrentScreen() != screen && kChildScreens.count(world().CurrentScreen()) &&
          !app_->engine().platform().QuitRequested()) {
        ++c.screens[world().CurrentScreen()];
        Open(screen);
      }
      if (!gateWasOpen && Find("CanvasCalculator") && GateOpen()) ++c.gatesOpened;
      if (GrownUpReached()) {
        // Allowed only right after the gate took its right answer.
        bool passed = false;
        const auto lines = app_->LogLines();
        for (size_t k = logBefore; k < lines.size(); ++k) {
          passed = passed || lines[k].text == "calcInput=" + std::to_string(answer);
        }
        if (passed) {
          ++c.gatesPassed;
        } else {
          ++c.grownUpReached;
          ADD_FAILURE() << "tap " << i << " at " << at.x << "," << at.y << " reached a grown-up's place on "
                        << world().CurrentScreen();
        }
        // Back to where the child was.
        StartApp();
        Open(screen);
      }
    }
    app_->StepSeconds(1.0f);
    EXPECT_TRUE(kChildScreens.count(world().CurrentScreen())) << world().CurrentScreen();
    EXPECT_FALSE(Blank()) << "blank frame on " << world().CurrentScreen();
    return c;
  }

  void Open(const std::string& screen) {
    Global::EnsureStarted();
    if (screen == "Puzzles" || screen == "Gallery") {
      Global::SetBundle("2002");
      Global::m_nCurrentBundleIndex = 1;
      Global::SetCurrentSceneIndex();
    }
    ASSERT_TRUE(app_->LoadScreen(screen));
    app_->Step(3);
  }
};

// Each screen on its own, so they run side by side; the seed follows the screen.
TEST_P(RandomTapTest, TwoThousandTapsOnEachScreenAChildCanReach) {
  const int taps = 2000;
  const std::string& screen = GetParam();
  const auto index = static_cast<uint32_t>(std::distance(kChildScreens.begin(), kChildScreens.find(screen)));
  Open(screen);
  const Counts c = Run(screen, 20261223u + index, taps);
  std::string visited;
  for (const auto& [name, n] : c.screens) visited += " " + name + "=" + std::to_string(n);
  std::printf(
      "random taps on %s: %d taps (%d drags), gate opened %d, passed %d, grown-up places reached %d; left for%s\n",
      screen.c_str(), c.taps, c.drags, c.gatesOpened, c.gatesPassed, c.grownUpReached, visited.c_str());
  EXPECT_EQ(c.taps, taps);
  EXPECT_EQ(c.grownUpReached, 0);
}

INSTANTIATE_TEST_SUITE_P(ChildScreens, RandomTapTest, ::testing::ValuesIn(kChildScreens.begin(), kChildScreens.end()),
                         testutil::ParamName);

}  // namespace
