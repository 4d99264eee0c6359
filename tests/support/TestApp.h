// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Log.h"

namespace engine {

class Object;

struct TestAppOptions {
  int width = 1024;
  int height = 768;
  float fixedDt = 1.0f / 60.0f;
  std::filesystem::path dataDir;                      // empty: a fresh temporary folder
  std::filesystem::path contentDir;                   // empty: the build's generated content
  std::filesystem::path assetDir;                     // empty: the source tree's assets
  std::vector<std::filesystem::path> extraAssetDirs;  // searched after assetDir
  uint64_t seed = 1;
  std::function<void(ComponentRegistry&)> registerComponents;
};

// The headless app inside a test: fixed steps, injected pointer and touch at
// virtual-screen points (2048 × 1536, origin top-left) or on named objects,
// the log, pixels and screenshots.
class TestApp {
 public:
  explicit TestApp(TestAppOptions options = {});
  ~TestApp();

  bool Ok() const { return app_->Ok(); }
  App& app() { return *app_; }
  Engine& engine() { return app_->engine(); }
  World& world();
  Input& input() { return app_->input(); }
  const std::filesystem::path& DataDir() const { return dataDir_; }

  // Loads a screen now (false when unknown).
  bool LoadScreen(const std::string& name);
  // A new output size (a window resized or maximised), seen from the next frame.
  bool Resize(int width, int height);
  // Frames at the fixed step.
  void Step(int frames = 1);
  void StepSeconds(float seconds);
  // Steps until the condition holds, at most `maxFrames`; true if it held.
  bool StepUntil(const std::function<bool()>& condition, int maxFrames = 600);

  // Pointer (mouse) at virtual-screen points; each call queues events that
  // the next Step reads.
  void Press(glm::vec2 design);
  void MoveTo(glm::vec2 design);
  void Release();
  // Press, a frame, release, a frame.
  void Tap(glm::vec2 design);
  // Press at `from`, move to `to` over `frames` frames, release; steps throughout.
  void Drag(glm::vec2 from, glm::vec2 to, int frames = 10);
  // The centre of a named control or object, in design pixels.
  std::optional<glm::vec2> Locate(const std::string& name);
  bool TapOn(const std::string& name);

  void Touch(int64_t finger, TouchPhase phase, glm::vec2 design);
  void Type(const std::string& text);

  // Design pixels to output pixels (origin bottom-left) and back.
  glm::vec2 ToScreen(glm::vec2 design) const;
  glm::vec2 ToDesign(glm::vec2 screen) const;

  std::vector<LogLine> LogLines() const;
  bool LogContains(const std::string& fragment) const;
  // Draws the current frame (if not drawn since the last step) and reads it.
  glm::u8vec4 Pixel(int x, int y);  // output pixels, origin top-left
  glm::u8vec4 PixelAt(glm::vec2 design);
  // The whole frame (row by row from the top), drawn again now without a step,
  // so a change made since (an element hidden) shows in the same moment.
  std::vector<glm::u8vec4> RedrawAndRead();
  bool Screenshot(const std::filesystem::path& file);

 private:
  void EnsureDrawn();
  std::filesystem::path dataDir_;
  bool ownDataDir_ = false;
  std::unique_ptr<App> app_;
  glm::vec2 pointer_{0.0f};
  bool drawn_ = false;
};

}  // namespace engine
