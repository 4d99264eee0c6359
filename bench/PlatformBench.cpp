// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing and picture-loading costs of a puzzle frame, headless at 1024 × 768.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "engine/Areas.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/SpriteRenderer.h"
#include "engine/TextureLoader.h"
#include "engine/World.h"
#include "support/TestApp.h"

namespace {

// Each benchmark builds its scene or files before the timed loop, records one time per iteration
// itself and takes the median and p99 from those with Percentile. PuzzleFrame and WholeFrame4K
// share PuzzleScene and count this thread's CPU time. FourPicturesInParallel counts elapsed time
// instead, since decoding on other threads would not show in ThreadCpuMs: it has the renderer save
// Artwork pictures as PNGs in a temporary folder, then fetches them back through the texture
// loader.
std::string Numbered(const char* format, unsigned i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, i);
  return buf;
}

using bench::Percentile;
using bench::Picture;
using bench::ThreadCpuMs;

// Artwork like the app's puzzle pictures: gradients, flat shapes with soft
// edges, a little grain.
engine::TexturePtr Artwork(engine::TestApp& t, int size, uint32_t seed) {
  std::mt19937 rng(seed);
  struct Disc {
    float x, y, r;
    uint8_t c[3];
  };
  std::vector<Disc> discs;
  for (int i = 0; i < 12; ++i) {
    // The braces evaluate their elements left to right, so the rng() calls come in a fixed order
    // and a seed gives the same discs every time.
    discs.push_back({static_cast<float>(rng() % size),
                     static_cast<float>(rng() % size),
                     static_cast<float>(40 + rng() % 200),
                     {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())}});
  }
  std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
      float c[3] = {x * 255.0f / size, y * 255.0f / size, 128.0f};
      for (const Disc& d : discs) {
        const float dist = std::hypot(x - d.x, y - d.y);
        // Cover falls from 1 to 0 over the last pixel of the radius: with r = 100, a distance of
        // 99.4 gives 0.6. Later discs lie over earlier ones.
        const float a = std::clamp(d.r - dist, 0.0f, 1.0f);
        for (int k = 0; k < 3; ++k) c[k] = c[k] * (1 - a) + d.c[k] * a;
      }
      const int grain = static_cast<int>(rng() % 4);
      // The clamp is needed at bright edges: at size 1024 the last column has red 254 where no
      // disc covers it, and 254 + 3 would wrap to 1 in a byte.
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::clamp(static_cast<int>(c[k]) + grain, 0, 255));
      p[3] = 255;
    }
  }
  return t.app().renderer().CreateTextureRGBA(px.data(), size, size, "artwork");
}

// The puzzle scene, its camera showing 7.68 units of height at any output size.
void PuzzleScene(engine::TestApp& app) {
  app.world().RegisterScreen("Bench", [&](engine::World& world) {
    auto add = [&](const char* name, engine::TexturePtr tex, glm::vec3 pos, bool area) {
      engine::Object* obj = world.CreateObject(name);
      obj->SetLocalPosition(pos);
      obj->AddComponent<engine::SpriteRenderer>()->SetSprite(std::move(tex), {0, 0}, 100.0f);
      if (area) obj->AddComponent<engine::BoxArea>();
    };
    engine::Object* camObj = world.CreateObject("Main Camera");
    camObj->SetLocalPosition({0, 0, -10});
    camObj->AddComponent<engine::Camera>()->size = 7.68f;
    add("Background", Picture(app, 2048, 1536, 1, true), {-10.24f, -7.68f, 5.0f}, false);
    add("Static1", Picture(app, 600, 400, 2, false), {-6, 0, 2.5f}, false);
    add("Static2", Picture(app, 400, 500, 3, false), {2, -3, 2.49f}, false);
    for (int i = 0; i < 6; ++i) {
      // Seeds 4 to 9 give every piece a texture of its own, and the 0.01 step in z, from -2.5 to
      // -2.55, keeps any two from sharing a depth.
      add("Piece", Picture(app, 300, 300, 4 + static_cast<uint32_t>(i), false),
          {-8.0f + 2.6f * static_cast<float>(i), -6.5f, -2.5f - 0.01f * static_cast<float>(i)}, true);
    }
    add("Mascot", Picture(app, 512, 512, 11, false), {6, 1, -5.0f}, true);
  });
  app.LoadScreen("Bench");
}

// The median and p99 of per-frame CPU times, as counters and one printed line.
void ReportFrames(benchmark::State& state, std::vector<double>& frames, const char* what) {
  const double median = Percentile(frames, 0.5), p99 = Percentile(frames, 0.99);
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  // The text in what opens a parenthesis that this format closes after the frame count, so callers
  // must leave it open.
  std::printf("%s, %zu frames): median %.3f ms CPU, p99 %.3f ms CPU\n", what, frames.size(), median, p99);
}

void PuzzleFrame(benchmark::State& state) {
  engine::TestAppOptions o;
  o.width = 1024;
  o.height = 768;
  engine::TestApp app(o);
  PuzzleScene(app);
  engine::World& w = app.world();
  engine::App& a = app.app();
  std::vector<double> frames;
  for (auto _ : state) {
    const double t0 = ThreadCpuMs();
    w.Step(1.0f / 60.0f);
    a.Draw(true);
    frames.push_back(ThreadCpuMs() - t0);
  }
  ReportFrames(state, frames, "puzzle frame (1024x768 headless");
}
// The fixed count keeps the library from calling the function again with growing counts, each time
// with a new scene.
BENCHMARK(PuzzleFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

// A whole frame at 3840 × 2160, as on a screen change: every pixel drawn again.
void WholeFrame4K(benchmark::State& state) {
  engine::TestAppOptions o;
  o.width = 3840;
  o.height = 2160;
  engine::TestApp app(o);
  PuzzleScene(app);
  engine::App& a = app.app();
  std::vector<double> frames;
  for (auto _ : state) {
    // Outside the span from t0, so median and p99 leave its cost out. There is no Step here: the
    // world is not advanced between frames.
    a.renderer().Invalidate();
    const double t0 = ThreadCpuMs();
    a.Draw(true);
    frames.push_back(ThreadCpuMs() - t0);
  }
  ReportFrames(state, frames, "whole frame (3840x2160 headless");
}
// With 60 samples p99 is index 58, the second slowest frame, so a single outlier does not set it.
BENCHMARK(WholeFrame4K)->Unit(benchmark::kMillisecond)->Iterations(60);

void FourPicturesInParallel(benchmark::State& state) {
  engine::TestAppOptions o;
  o.width = 1024;
  o.height = 1024;
  engine::TestApp app(o);
  const auto dir = std::filesystem::temp_directory_path() / "bimsy-bench-pictures";
  std::filesystem::create_directories(dir);
  engine::World& w = app.world();
  // Four different 1024 × 1024 PNGs, drawn and saved by the renderer.
  for (uint32_t i = 0; i < 4; ++i) {
    // i is captured by value because the loop variable changes; it picks the seed, 20 to 23, that
    // makes the four files differ.
    w.RegisterScreen(Numbered("P%u", i), [&, i](engine::World& world) {
      engine::Object* cam = world.CreateObject("Main Camera");
      cam->SetLocalPosition({0, 0, -10});
      cam->AddComponent<engine::Camera>()->size = 5.12f;
      engine::Object* p = world.CreateObject("P");
      p->AddComponent<engine::SpriteRenderer>()->SetSprite(Artwork(app, 1024, 20 + i));
    });
    app.LoadScreen(Numbered("P%u", i));
    app.Screenshot(dir / Numbered("picture %u.png", i));
  }
  app.engine().resources().SetContentDir(dir);
  engine::TextureLoader& loader = *app.engine().textures();
  std::vector<double> times;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<engine::FetchHandle> f;
    // All four are requested before FinishAll, so their decoding can overlap; finishing each in
    // turn would measure them one by one.
    for (int i = 0; i < 4; ++i) {
      f.push_back(loader.Fetch(
          engine::TextureLoader::FolderUrl(dir.string(), Numbered("picture %u.png", static_cast<unsigned>(i)))));
    }
    loader.FinishAll();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    for (auto& h : f) {
      // Looked at after the time is taken; a failed load marks the benchmark as an error, so it is
      // not mistaken for a fast one.
      if (!h->Ok()) state.SkipWithError(h->Error().c_str());
    }
  }
  const double median = Percentile(times, 0.5);
  state.counters["median_ms"] = median;
  std::printf("four 1024x1024 PNGs decoded in parallel and uploaded (%zu runs): median %.3f ms, p99 %.3f ms\n",
              times.size(), median, Percentile(times, 0.99));
  std::filesystem::remove_all(dir);
}
// With 30 runs p99 is index 29, the slowest one.
BENCHMARK(FourPicturesInParallel)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace
