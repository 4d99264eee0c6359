// SPDX-License-Identifier: GPL-3.0-or-later
// Puzzle play with the generated content, headless at 1024 x 768: building a
// scene ahead, the time until all its pictures show, the worst frame while a
// prepared scene is switched in, and the resident size over an autoplayed run.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/TextureLoader.h"
#include "engine/World.h"
#include "play/IRVDynamic.h"
#include "play/IRVScene.h"
#include "play/Main.h"
#include "play/PuzzleAutoplay.h"
#include "store/PlayerHash.h"
#include "support/TestApp.h"

namespace {

using Ms = std::chrono::duration<double, std::milli>;
using SteadyClock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60.0f;

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ResidentMb() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The app over the build's generated content, on the first theme's puzzle screen.
std::unique_ptr<engine::TestApp> PuzzleApp(bool skipPlaytime, const std::filesystem::path& dataDir = {}) {
  Global::ResetClassState();
  PlayerHash::ResetClassState();
  Main::bNextSceneWasPrepared = false;
  engine::TestAppOptions o;
  o.fixedDt = kDt;
  o.dataDir = dataDir;
  o.registerComponents = app::RegisterAppComponents;
  auto t = std::make_unique<engine::TestApp>(std::move(o));
  if (!t->Ok()) return nullptr;
  if (skipPlaytime) {
    // Only puzzle play is measured: the interlude hands straight back.
    t->world().RegisterScreen("Transition_Start-Playtime", [](engine::World& w) { w.LoadScreen("Puzzles"); });
  }
  Global::EnsureStarted();
  Global::SetBundle("2001");
  Global::m_nCurrentBundleIndex = 0;
  Global::SetCurrentSceneIndex();
  t->LoadScreen("Puzzles");
  t->StepUntil([&] {
    auto* m = t->world().FindComponent<Main>();
    return m && m->m_irvsceneCurrent && m->m_irvsceneCurrent->AllPicturesSettled();
  });
  return t;
}

Main* MainOf(engine::TestApp& t) { return t.world().FindComponent<Main>(); }

void BuildAhead(benchmark::State& state) {
  auto t = PuzzleApp(false);
  if (!t) {
    state.SkipWithError("no headless app");
    return;
  }
  t->StepSeconds(0.2f);  // past the screen's own build-ahead
  Main* main = MainOf(*t);
  const int count = static_cast<int>(Global::m_arrIrScenesInTheBundle.size());
  std::vector<double> construct, ready;
  int i = 1;
  for (auto _ : state) {
    Global::m_nNextSceneIndex = i++ % count;
    const auto t0 = SteadyClock::now();
    main->makeNextVisualScene();
    const auto t1 = SteadyClock::now();
    while (main->m_irvsceneNext2Show && !main->m_irvsceneNext2Show->AllPicturesSettled()) t->app().Frame(kDt);
    const auto t2 = SteadyClock::now();
    construct.push_back(Ms(t1 - t0).count());
    ready.push_back(Ms(t2 - t0).count());
  }
  state.counters["construct_median_ms"] = Median(construct);
  state.counters["construct_max_ms"] = *std::max_element(construct.begin(), construct.end());
  state.counters["ready_median_ms"] = Median(ready);
  state.counters["ready_max_ms"] = *std::max_element(ready.begin(), ready.end());
}
BENCHMARK(BuildAhead)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// The frames around the switch at 7.4 s (the old scene cleaned up, its
// preference store flushed, the prepared one shown) and the build of the one
// after it at 7.5 s. Argument 1: the data folder in memory (/dev/shm), which
// leaves out the disk's sync time of the store flushes.
void SwitchFrames(benchmark::State& state) {
  std::filesystem::path dir;
  if (state.range(0) == 1) {
    dir = "/dev/shm/bimsy-play-bench-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
  }
  auto t = PuzzleApp(true, dir);
  if (!t) {
    state.SkipWithError("no headless app");
    return;
  }
  // As in the running app: frames do not wait for the decoder threads.
  t->engine().textures()->SetWaitForDecodes(false);
  double worstSwitch = 0.0, worstBuild = 0.0, worstAll = 0.0;
  std::vector<double> switchFrames;
  for (auto _ : state) {
    Main* main = MainOf(*t);
    // Let the scene after this one arrive, as it would while a child plays.
    t->StepUntil([&] { return main->m_irvsceneNext2Show && main->m_irvsceneNext2Show->AllPicturesSettled(); });
    for (auto& sp : main->m_irvsceneCurrent->lsIrvsprites) {
      auto* d = dynamic_cast<IRVDynamic*>(sp.get());
      if (d && !d->m_bNInplaceIsnotPossible && !d->m_bInplace && d->m_bLoaded) d->Solve(true);
    }
    const double t0 = t->engine().clock().TimeExact();
    const double end = t0 + Main::pauseBeforeDimForTransition + Main::transitionDur + 0.3;
    while (t->engine().clock().TimeExact() < end) {
      const auto a = SteadyClock::now();
      t->app().Frame(kDt);
      const double ms = Ms(SteadyClock::now() - a).count();
      const double now = t->engine().clock().TimeExact() - t0;
      worstAll = std::max(worstAll, ms);
      if (now > 7.3 && now < 7.45) {
        switchFrames.push_back(ms);
        worstSwitch = std::max(worstSwitch, ms);
      } else if (now >= 7.45 && now < 7.7) {
        worstBuild = std::max(worstBuild, ms);
      }
    }
  }
  state.counters["switch_worst_ms"] = worstSwitch;
  state.counters["switch_median_ms"] = Median(switchFrames);
  state.counters["buildahead_worst_ms"] = worstBuild;
  state.counters["sequence_worst_ms"] = worstAll;
  t.reset();
  if (!dir.empty()) std::filesystem::remove_all(dir);
}
BENCHMARK(SwitchFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

void AutoplayMemory(benchmark::State& state) {
  for (auto _ : state) {
    auto t = PuzzleApp(true);
    if (!t) {
      state.SkipWithError("no headless app");
      return;
    }
    PuzzleAutoplay autoplay(t->engine(), 50);
    autoplay.SetQuitWhenDone(false);
    // Resident size once past the switch after every tenth puzzle.
    std::vector<double> rss, trimmed;
    int next = 10;
    while (next <= 50) {
      t->app().Frame(kDt);
      if (autoplay.Completed() >= next) {
        for (int i = 0; i < 8 * 60; ++i) t->app().Frame(kDt);
        rss.push_back(ResidentMb());
        // The same after the allocator hands back what it merely keeps: tells
        // memory still in use from freed memory not yet returned.
        ::malloc_trim(0);
        trimmed.push_back(ResidentMb());
        next += 10;
      }
    }
    for (size_t i = 0; i < rss.size(); ++i) {
      state.counters["rss_after_" + std::to_string((i + 1) * 10) + "_mb"] = rss[i];
    }
    state.counters["growth_10_to_50_pct"] = (rss.back() / rss.front() - 1.0) * 100.0;
    state.counters["trimmed_after_10_mb"] = trimmed.front();
    state.counters["trimmed_after_50_mb"] = trimmed.back();
    state.counters["trimmed_growth_pct"] = (trimmed.back() / trimmed.front() - 1.0) * 100.0;
  }
}
BENCHMARK(AutoplayMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
