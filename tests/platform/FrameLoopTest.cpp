// SPDX-License-Identifier: GPL-3.0-or-later
// The idle-aware frame loop: when it steps, what it draws, how long it sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <vector>

#include "PlatformSupport.h"
#include "engine/Animator.h"
#include "engine/App.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/FramePacer.h"
#include "engine/Log.h"
#include "engine/Routine.h"

namespace {

using engine::FramePacer;
using engine::kIdleForever;

constexpr double kFrame = 1.0 / 60.0;

TEST(FramePacer, StepsOnlyWhenDueAndNeverFasterThanTheDisplay) {
  struct Case {
    const char* what;
    double idleFor;  // what the world said after the first step
    double askAt;    // seconds after the first step
    bool input;
    bool due;
  };
  const Case cases[] = {
      {"moving: the next frame after one interval", 0.0, kFrame, false, true},
      {"moving: not before", 0.0, kFrame * 0.5, false, false},
      {"input cannot beat the interval", kIdleForever, kFrame * 0.5, true, false},
      {"input after an interval", kIdleForever, kFrame, true, true},
      {"still: no step without input, however long", kIdleForever, 3600.0, false, false},
      {"an animation 0.25 s away waits for it", 0.25, 0.2, false, false},
      {"and then steps", 0.25, 0.25, false, true},
      {"a wait shorter than a frame still keeps the interval", 0.001, kFrame * 0.5, false, false},
  };
  for (const Case& c : cases) {
    FramePacer p;
    p.SetInterval(kFrame);
    p.Reset(100.0);
    ASSERT_TRUE(p.Due(100.0, false)) << c.what;
    p.BeginStep(100.0, engine::Clock::kMaxRealDelta);
    p.EndStep(c.idleFor);
    EXPECT_EQ(p.Due(100.0 + c.askAt, c.input), c.due) << c.what;
  }
}

TEST(FramePacer, GameTimeFollowsTheSleepOnlyAsFarAsTheWorldPromised) {
  struct Case {
    double idleFor, sleptFor, step;
  };
  const Case cases[] = {
      {0.0, 0.05, 0.05},           // moving: real time
      {0.0, 2.0, 0.1},             // a stall while moving: clamped
      {1.5, 1.6, 1.5},             // idle 1.5 s: as far as promised
      {kIdleForever, 30.0, 30.0},  // still until input: the whole pause
  };
  for (const Case& c : cases) {
    FramePacer p;
    p.SetInterval(kFrame);
    p.Reset(0.0);
    p.BeginStep(0.0, engine::Clock::kMaxRealDelta);
    p.EndStep(c.idleFor);
    EXPECT_NEAR(p.BeginStep(c.sleptFor, engine::Clock::kMaxRealDelta), c.step, 1e-6) << c.idleFor;
  }
  // Frames that follow each other keep a regular grid: a late one is made up by the next.
  FramePacer p;
  p.SetInterval(0.02);
  p.Reset(0.0);
  p.BeginStep(0.0, 0.1f);
  p.EndStep(0.0);
  p.BeginStep(0.025, 0.1f);  // 5 ms late
  p.EndStep(0.0);
  EXPECT_NEAR(p.NextStep(), 0.04, 1e-9);
}

// Frames whose work wobbles (a piece flying, then a lighter frame) reach the
// screen at one steady interval; a frame drawn later than all recent ones is
// late alone, and the phase eases back once such frames have passed.
TEST(FramePacer, FramesThatFollowEachOtherAreShownAtOneSteadyInterval) {
  FramePacer p;
  p.SetInterval(kFrame);
  p.Reset(0.0);
  std::vector<double> shown;
  auto run = [&](int frames, auto workOf) {
    for (int i = 0; i < frames; ++i) {
      const double now = p.NextStep();
      p.BeginStep(now, engine::Clock::kMaxRealDelta);
      const double drawn = now + workOf(i);
      p.RecordDrawn(drawn);
      EXPECT_LE(p.ShowAt(), now + kFrame - FramePacer::kPhaseSpare + 1e-9) << "leaves time before the next step";
      shown.push_back(std::max(drawn, p.ShowAt()));
      p.EndStep(0.0);
    }
  };
  auto wobbling = [](int i) { return i % 2 ? 0.0005 : 0.004; };
  run(60, wobbling);
  run(1, [](int) { return 0.012; });  // one heavy frame
  run(600, wobbling);
  int late = 0, early = 0;
  for (size_t i = 2; i < shown.size(); ++i) {  // after the first two, which set the phase
    const double gap = shown[i] - shown[i - 1];
    if (gap > kFrame + 1e-6) ++late;
    if (gap < kFrame - FramePacer::kPhaseEase - 1e-6) ++early;
  }
  EXPECT_EQ(late, 1) << "only the heavy frame";
  EXPECT_EQ(early, 0) << "easing back is never seen as a jump";
  const double phase = shown.back() - (p.NextStep() - kFrame);
  EXPECT_NEAR(phase, 0.004 + FramePacer::kPhaseMargin, 1e-6) << "back to the usual work once the heavy frame is gone";
}

// A component whose picture changes every `period` seconds by a routine.
class Blinker : public engine::Component {
 public:
  float period = 0.25f;
  void Start() override { StartRoutine(Run()); }
  engine::Routine Run() {
    for (;;) {
      co_await engine::Seconds{period};
      auto* s = object().GetComponent<engine::SpriteRenderer>();
      s->tint.g = s->tint.g > 0.5f ? 0.0f : 1.0f;
    }
  }
};

// Hours of play record millions of frame intervals: the percentiles come from
// the latest, and memory stays flat.
TEST(FrameIntervals, KeepTheLatestAndCountThemAll) {
  engine::App::IntervalRecord r;
  EXPECT_EQ(r.Percentile(0.5), 0.0);
  const size_t kept = engine::App::IntervalRecord::kKept;
  const long long n = 100000;
  for (long long i = 0; i < n; ++i) r.Add(static_cast<double>(i));
  EXPECT_EQ(r.Count(), n);
  EXPECT_EQ(r.Kept(), kept);
  const double oldest = static_cast<double>(n) - static_cast<double>(kept);
  EXPECT_EQ(r.Percentile(0.0), oldest);
  EXPECT_EQ(r.Percentile(0.5), oldest + static_cast<double>(kept / 2));
  EXPECT_EQ(r.Percentile(1.0), static_cast<double>(n - 1));
}

TEST(WorldIdle, SaysHowLongNothingChanges) {
  auto t = platform_test::AppWith([](engine::TestApp&, engine::World&) {});
  engine::World& w = t->world();
  t->Step();
  EXPECT_EQ(w.IdleFor(), kIdleForever) << "an empty screen";

  struct Invoker : engine::Component {
    void Awake() override {
      Register("Later", [] {});
    }
  };
  engine::Object* o = w.CreateObject("Invoker");
  auto* inv = o->AddComponent<Invoker>();
  EXPECT_EQ(w.IdleFor(), 0.0) << "not started yet";
  t->Step();
  inv->Invoke("Later", 0.5f);
  EXPECT_NEAR(w.IdleFor(), 0.5, 1e-3) << "a delayed call";

  auto* blink = o->AddComponent<Blinker>();
  blink->period = 0.2f;
  o->AddComponent<engine::SpriteRenderer>();
  t->Step();
  EXPECT_NEAR(w.IdleFor(), 0.2, 1e-3) << "a routine waiting 0.2 s";

  struct Polling : engine::Component {
    void Update() override {}
  };
  auto* poll = w.CreateObject("Polling")->AddComponent<Polling>();
  t->Step();
  EXPECT_EQ(w.IdleFor(), 0.0) << "a component with its own Update, not saying otherwise";
  poll->SetEnabled(false);
  EXPECT_NEAR(w.IdleFor(), 0.2 - 1.0 / 60.0, 1e-3) << "disabled, it needs nothing";
}

TEST(WorldIdle, AnAnimatorWaitsForItsNextDifferentPicture) {
  struct Case {
    const char* frames;  // one letter a frame
    bool loop;
    double idleFor;  // from the first frame, at 10 frames a second
  };
  const Case cases[] = {
      {"aab", true, 0.2},          {"abc", true, 0.1}, {"a", true, kIdleForever},
      {"aaa", true, kIdleForever}, {"aa", false, 0.2},  // leaving the state (even for itself) may fire its events
  };
  for (const Case& c : cases) {
    auto t = platform_test::AppWith([&](engine::TestApp&, engine::World& w) {
      nlohmann::json frames = nlohmann::json::array();
      for (const char* f = c.frames; *f; ++f) frames.push_back(std::string(1, *f));
      auto* a = w.CreateObject("Animated")->AddComponent<engine::Animator>();
      a->Configure({{"rest", "s"}, {"states", {{{"name", "s"}, {"fps", 10.0}, {"loop", c.loop}, {"frames", frames}}}}});
    });
    t->Step();  // Start plays the rest state, then the frame's 1/60 s passes
    const double idle = t->world().IdleFor() + 1.0 / 60.0;
    if (std::isinf(c.idleFor)) {
      EXPECT_TRUE(std::isinf(idle)) << c.frames << " " << idle;
    } else {
      EXPECT_NEAR(idle, c.idleFor, 1e-3) << c.frames;
    }
  }
}

// A headless run of a code-made screen through the app's own loop, on a
// simulated clock (the same steps and sleeps on a busy machine) or the real one.
engine::App::LoopStats RunFor(double seconds, bool blinking, bool simulated = true) {
  engine::AppOptions o;
  o.headless = true;
  o.seconds = seconds;
  o.simulatedClock = simulated;
  o.dataDir = platform_test::TempDir("loop");
  o.screen = "Loop";
  o.logToStderr = false;
  engine::App app(o);
  EXPECT_TRUE(app.Ok());
  app.engine().world().RegisterScreen("Loop", [&](engine::World& w) {
    engine::Object* cam = w.CreateObject("Main Camera");
    cam->SetLocalPosition({0, 0, -10});
    cam->AddComponent<engine::Camera>();
    std::vector<uint8_t> px(16 * 16 * 4, 255);
    engine::Object* pic =
        platform_test::Picture(w, "Square", app.renderer().CreateTextureRGBA(px.data(), 16, 16, "white"), {0, 0, 0});
    if (blinking) pic->AddComponent<Blinker>();
  });
  EXPECT_EQ(app.Run(), 0);
  return app.Stats();
}

TEST(FrameLoop, AStillScreenIsDrawnOnceAndTheLoopSleeps) {
  const auto s = RunFor(1.5, false);
  EXPECT_EQ(s.drawn, 1);
  EXPECT_LE(s.steps, 3) << "no steps while nothing is due";
  EXPECT_GT(s.waited, 0.95 * s.elapsed) << s.waited << " of " << s.elapsed;
  EXPECT_GE(s.elapsed, 1.5);

  // The real clock: the loop really sleeps the time away rather than ending early
  // (only lower bounds on time: a busy machine makes everything later).
  const auto real = RunFor(1.5, false, false);
  EXPECT_EQ(real.drawn, 1);
  EXPECT_LE(real.steps, 3);
  EXPECT_GE(real.waits, 1);
  EXPECT_GE(real.elapsed, 1.4);
}

TEST(FrameLoop, ASmallAnimationIsDrawnAtItsOwnRate) {
  const auto s = RunFor(2.0, true);  // a change every 0.25 s: 8, plus the first frame
  EXPECT_GE(s.drawn, 8);
  EXPECT_LE(s.drawn, 10);
  EXPECT_LE(s.steps, s.drawn + 2);
  EXPECT_GE(s.waits, s.drawn - 1) << "it sleeps between the frames";
  EXPECT_GT(s.waited, 0.95 * s.elapsed) << s.waited << " of " << s.elapsed;
}

// The idle home screen and an untouched puzzle, both with the mascot: no more
// frames than the mascot's idle animation shows different pictures (read from
// its template), and no steps between them.
TEST(FrameLoop, AnIdleScreenDrawsOnlyTheMascotsChanges) {
  std::ifstream tpl(std::filesystem::path(BIMSY_CONTENT_DIR) / "templates/SmileyPrefab.json");
  const auto prefab = nlohmann::json::parse(tpl);
  const nlohmann::json* animator = nullptr;
  for (const auto& c : prefab["components"]) {
    if (c.value("type", "") == "Animator") animator = &c;
  }
  ASSERT_NE(animator, nullptr);
  const double seconds = 3.0;
  int changes = 0;
  double fps = 0.0;
  for (const auto& st : (*animator)["states"]) {
    if (st["name"] != (*animator)["rest"]) continue;
    fps = st["fps"].get<double>();
    const auto& frames = st["frames"];
    const int shown = static_cast<int>(seconds * fps);
    for (int i = 1; i <= shown; ++i) {
      if (frames[static_cast<size_t>(i) % frames.size()] != frames[static_cast<size_t>(i - 1) % frames.size()]) {
        ++changes;
      }
    }
  }
  ASSERT_GT(fps, 0.0);

  const struct {
    const char* name;
    const char* args;
  } cases[] = {{"home screen", "--screen KIPO_Home"}, {"untouched puzzle", "--theme 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = platform_test::TempDir("idle");
    const std::string cmd = std::string(BIMSY_BINARY_DIR) + "/bimsy-toddlers --headless --data-dir " + dir.string() +
                            " " + c.args + " --simulated-clock --seconds " + std::to_string(seconds) +
                            " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream log(dir / "bimsy-toddlers.log");
    std::stringstream text;
    text << log.rdbuf();
    std::smatch m;
    const std::string all = text.str();
    ASSERT_TRUE(std::regex_search(
        all, m, std::regex(R"(loop: (\d+) steps, (\d+) frames drawn, (\d+) waits \(([\d.]+) s of ([\d.]+) s\))")))
        << all;
    const long steps = std::stol(m[1]), drawn = std::stol(m[2]);
    const double waited = std::stod(m[4]), elapsed = std::stod(m[5]);
    // The first frame, the pictures arriving and the puzzle's pieces settling may add a few.
    EXPECT_LE(drawn, changes + 6) << "changes of the mascot: " << changes;
    EXPECT_LT(steps, static_cast<long>(seconds * fps) + 12) << "a step at most per animation frame";
    // A loop that spins waits close to nothing (on the simulated clock a step counts 1 ms).
    EXPECT_GT(waited, 0.95 * elapsed) << waited << " of " << elapsed;
  }
}

// Untouched screens on the simulated clock keep to a drawing budget: the
// pixels drawn a second, counted in whole frames of the output. Playtime's
// bubbles drift slowly (frames at the slow pace, only their boxes drawn),
// and the idle home screen at 3840x2160 draws only the mascot's changes.
// bench/idle-cpu.sh shows what these budgets cost in CPU seconds.
TEST(FrameLoop, UntouchedScreensKeepToTheirDrawingBudget) {
  const struct {
    const char* name;
    const char* args;
    int width, height;
    double seconds;
    double wholeFramesASecond;  // at most
  } cases[] = {
      {"untouched Playtime", "--screen PlayTime_Space", 1024, 768, 12.0, 30.0},
      {"idle home at 3840x2160", "--screen KIPO_Home", 3840, 2160, 6.0, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = platform_test::TempDir("budget");
    const std::string cmd = std::string(BIMSY_BINARY_DIR) + "/bimsy-toddlers --headless --mute --seed 7 --data-dir " +
                            dir.string() + " " + c.args + " --size " + std::to_string(c.width) + "x" +
                            std::to_string(c.height) + " --simulated-clock --seconds " + std::to_string(c.seconds) +
                            " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream log(dir / "bimsy-toddlers.log");
    std::stringstream text;
    text << log.rdbuf();
    const std::string all = text.str();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(all, m, std::regex(R"(loop: \d+ steps, (\d+) frames drawn.*, ([\d.]+) Mpx drawn)")))
        << all;
    const double frames = std::stod(m[1]), pixels = std::stod(m[2]) * 1e6;
    const double whole = pixels / (static_cast<double>(c.width) * c.height) / c.seconds;
    EXPECT_LE(whole, c.wholeFramesASecond) << frames << " frames drawn, " << pixels << " pixels: " << whole;
  }
}

}  // namespace
