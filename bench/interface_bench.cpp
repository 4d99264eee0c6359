// SPDX-License-Identifier: GPL-3.0-or-later
// A puzzle frame during a transition: 20 star images on the interface, a
// full-screen veil and a 1000-particle effect, headless at 1024 × 768.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"
#include "engine/SpriteRenderer.h"
#include "engine/TextureLoader.h"
#include "engine/UiElements.h"
#include "engine/World.h"
#include "play/ScreenVeil.h"
#include "support/Demo.h"
#include "support/TestApp.h"

namespace {

// Builds the puzzle scene with veil, star bar and particles once, runs it for 30 untimed frames,
// then times Step and Draw together as this thread's CPU time for each frame. The median, the p99
// and the highest particle count seen go to the counters and the printed line, so a run with a
// thinner effect can be told apart.
void TransitionFrame(benchmark::State& state) {
  engine::TestAppOptions o;
  o.width = 1024;
  o.height = 768;
  o.extraAssetDirs = {testutil::DemoAssetDir()};  // the star and dot pictures
  engine::TestApp app(o);
  engine::World& w = app.world();
  // Filled in by the screen's callback, so LoadScreen has to come before Play and the loops that
  // use it.
  engine::ParticleSystem* effect = nullptr;
  w.RegisterScreen("InterfaceBench", [&](engine::World& world) {
    auto add = [&](const char* name, std::nullptr_t, glm::vec3 pos) {
      engine::Object* obj = world.CreateObject(name);
      obj->SetLocalPosition(pos);
      return obj->AddComponent<engine::SpriteRenderer>();
    };
    engine::Object* camObj = world.CreateObject("Main Camera");
    camObj->SetLocalPosition({0, 0, -10});
    camObj->AddComponent<engine::Camera>()->size = 7.68f;
    // The puzzle frame of the platform benchmark.
    add("Background", nullptr, {-10.24f, -7.68f, 5.0f})->SetSprite(bench::Picture(app, 2048, 1536, 1, true), {0, 0});
    // Sizes, seeds and positions repeat PuzzleScene in PlatformBench.cpp, without its BoxArea
    // components; change both together or the two frame figures can no longer be compared.
    add("Static1", nullptr, {-6, 0, 2.5f})->SetSprite(bench::Picture(app, 600, 400, 2, false), {0, 0});
    add("Static2", nullptr, {2, -3, 2.49f})->SetSprite(bench::Picture(app, 400, 500, 3, false), {0, 0});
    for (int i = 0; i < 6; ++i) {
      add("Piece", nullptr, {-8.0f + 2.6f * static_cast<float>(i), -6.5f, -2.5f - 0.01f * static_cast<float>(i)})
          ->SetSprite(bench::Picture(app, 300, 300, 4 + static_cast<uint32_t>(i), false), {0, 0});
    }
    add("Mascot", nullptr, {6, 1, -5.0f})->SetSprite(bench::Picture(app, 512, 512, 11, false), {0, 0});
    // The veil the puzzle screen lays between puzzles: white at 20 %.
    engine::Object* veil = world.CreateObject("GOInBetweenScenes");
    // With the camera at z -10, the veil at -6 lies in front of the mascot at -5 and behind the
    // effect at -7.
    veil->SetLocalPosition({0, 0, -6.0f});
    veil->AddComponent<ScreenVeil>()->color = {1, 1, 1, 0.2f};
    // The star bar: 20 stars on a canvas.
    engine::Object* canvas = world.CreateObject("CanvasProgress");
    canvas->AddComponent<engine::UiCanvas>();
    auto star = app.engine().textures()->Load("demo/interface/star.png");
    for (int i = 0; i < 20; ++i) {
      engine::Object* s = world.CreateObject("ImageStar" + std::to_string(i + 1), canvas);
      // Stars stand side by side, each 0.03 wide: the first spans 0.20 to 0.23, the last 0.77 to
      // 0.80. Rotation runs from 0 to 285, so no two share an angle.
      s->AddComponent<engine::UiRect>()->Configure({{"anchorMin", {0.2 + 0.03 * i, 0.0}},
                                                    {"anchorMax", {0.23 + 0.03 * i, 0.06}},
                                                    {"offsetMin", {0, 0}},
                                                    {"offsetMax", {0, 0}},
                                                    {"rotation", 15 * i}});
      s->AddComponent<engine::UiImage>()->SetTexture(star);
    }
    // The effect: a thousand spinning, fading particles kept alive.
    engine::Object* fx = world.CreateObject("ParticleSystem_Transition1");
    fx->SetLocalPosition({0, 0, -7.0f});
    effect = fx->AddComponent<engine::ParticleSystem>();
    // The burst reaches maxParticles at once and the rate keeps it there: even at the shortest
    // lifetime, 600 × 2 = 1200 is above 1000. The 630 frames last 10.5 simulated seconds, well
    // inside the duration of 100, so the loop does not come round.
    effect->Configure(nlohmann::json::parse(R"({"picture": "demo/interface/dot.png", "maxParticles": 1000,
      "duration": 100, "loop": true, "rate": 600, "bursts": [{"time": 0, "count": 1000}],
      "shape": {"kind": "box", "size": [20, 15]}, "lifetime": [2, 3], "speed": [0.5, 2], "spread": 360,
      "gravity": [0, -0.5], "size": [0.1, 0.4], "spin": [-90, 90],
      "startColors": [[1, 0.9, 0.3, 1], [1, 0.5, 0.8, 1]], "colorOverLife": [[1, 1, 1, 0], [1, 1, 1, 1], [1, 1, 1, 0]],
      "sizeOverLife": [0.5, 1, 0.5]})"));
    effect->Awake();
  });
  app.LoadScreen("InterfaceBench");
  effect->Play();
  engine::App& a = app.app();
  // Half a simulated second, less than the shortest lifetime of 2, so the first burst is still
  // alive when timing starts and dies off during the timed frames.
  for (int i = 0; i < 30; ++i) {  // the effect fills up
    w.Step(1.0f / 60.0f);
    a.Draw(true);
  }
  std::vector<double> frames;
  size_t particles = 0;
  for (auto _ : state) {
    const double t0 = bench::ThreadCpuMs();
    w.Step(1.0f / 60.0f);
    a.Draw(true);
    frames.push_back(bench::ThreadCpuMs() - t0);
    // Read after the frame's time is taken. It is a peak: 1000 shows the limit was reached, not
    // that every frame held it.
    particles = std::max(particles, effect->ParticleCount());
  }
  const double median = bench::Percentile(frames, 0.5), p99 = bench::Percentile(frames, 0.99);
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["particles"] = static_cast<double>(particles);
  std::printf(
      "transition frame (1024x768 headless, 20 stars, veil, %zu particles, %zu frames): median %.3f ms CPU, p99 %.3f "
      "ms CPU\n",
      particles, frames.size(), median, p99);
}
BENCHMARK(TransitionFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
