// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Renderer.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"
#include "support/TestApp.h"

namespace platform_test {

// Shared helpers for the platform tests: a headless app around a screen the caller builds,
// one-colour textures and sprites to put on it, scratch folders and shell commands. The callback
// given to AppWith can call Solid and then Picture, so a texture comes from the renderer of the
// app that draws it. Solid fills four bytes a texel, in the order red, green, blue, alpha.
inline engine::TexturePtr Solid(engine::TestApp& t, int w, int h, glm::u8vec4 c) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.r;
    px[i + 1] = c.g;
    px[i + 2] = c.b;
    px[i + 3] = c.a;
  }
  return t.app().renderer().CreateTextureRGBA(px.data(), w, h, "solid");
}

// At 100 texels a unit, a texture 150 texels wide is 1.5 units wide in the world.
inline engine::Object* Picture(engine::World& w, const std::string& name, engine::TexturePtr tex, glm::vec3 pos,
                               glm::vec2 pivot = {0.5f, 0.5f}) {
  engine::Object* o = w.CreateObject(name);
  o->SetLocalPosition(pos);
  o->AddComponent<engine::SpriteRenderer>()->SetSprite(std::move(tex), pivot, 100.0f);
  return o;
}

// A headless app on a screen built by `build` (a default camera comes with it:
// orthographic, size 5, at (0, 0, -10)).
inline std::unique_ptr<engine::TestApp> AppWith(std::function<void(engine::TestApp&, engine::World&)> build,
                                                int width = 1024, int height = 768) {
  engine::TestAppOptions o;
  o.width = width;
  o.height = height;
  auto t = std::make_unique<engine::TestApp>(o);
  EXPECT_TRUE(t->Ok());
  // The screen callback outlives this function. It holds the app's address, which stays the same
  // when the unique_ptr passes to the caller.
  engine::TestApp* raw = t.get();
  t->world().RegisterScreen("Test", [raw, build](engine::World& w) { build(*raw, w); });
  EXPECT_TRUE(t->LoadScreen("Test"));
  return t;
}

// The process id keeps parallel test runs apart, and the counter keeps apart calls with the same
// tag. Leftovers of an earlier process with the same id are cleared first.
inline std::filesystem::path TempDir(const std::string& tag) {
  static int n = 0;
  auto d = std::filesystem::temp_directory_path() /
           ("bimsy-platform-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

// Runs a shell command; its standard output and error go to `output`. Returns the exit status.
inline int RunCommand(const std::string& command, std::string* output = nullptr) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[512];
  std::string out;
  while (fgets(buf, sizeof buf, p)) out += buf;
  const int st = pclose(p);
  if (output) *output = out;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace platform_test
