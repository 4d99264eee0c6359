// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestApp.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>

#include "engine/DesignSpace.h"
#include "engine/Engine.h"
#include "engine/Renderer.h"
#include "engine/ScriptRunner.h"
#include "engine/World.h"

namespace engine {

namespace {
// Drives a headless app for tests, one fixed time step per frame. Pointer calls take design
// coordinates and inject them as screen positions; Tap and Drag also step the world, while Press,
// MoveTo and Release leave that to the caller. Pixel reads draw on demand: drawn_ says the last
// drawing still stands, and loading, resizing or stepping clears it.
std::filesystem::path FreshDir() {
  static std::atomic<int> n{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  auto dir = std::filesystem::temp_directory_path() /
             ("bimsy-test-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" + std::to_string(n++));
  std::filesystem::create_directories(dir);
  return dir;
}
}  // namespace

TestApp::TestApp(TestAppOptions o) {
  dataDir_ = o.dataDir;
  if (dataDir_.empty()) {
    dataDir_ = FreshDir();
    // Only a folder made here is deleted in the destructor; one passed in by the caller is left
    // alone.
    ownDataDir_ = true;
  }
  AppOptions a;
  a.headless = true;
  a.width = o.width;
  a.height = o.height;
  a.fixedDt = o.fixedDt;
  a.dataDir = dataDir_;
  a.contentDir = o.contentDir;
  a.assetDir = o.assetDir;
  a.extraAssetDirs = o.extraAssetDirs;
  a.seed = o.seed;
  a.logToStderr = false;
  a.systemLocales = false;  // English unless a test picks a language
  a.registerComponents = std::move(o.registerComponents);
  app_ = std::make_unique<App>(std::move(a));
  // LoadScreen refuses names the world does not know, so the build order is loaded up front, but
  // only if the app started.
  if (app_->Ok()) app_->engine().world().LoadBuildOrder();
}

TestApp::~TestApp() {
  // The app goes first, so its data folder is not removed while it still exists.
  app_.reset();
  if (ownDataDir_) {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
}

World& TestApp::world() { return app_->engine().world(); }

bool TestApp::LoadScreen(const std::string& name) {
  if (!world().HasScreen(name)) return false;
  drawn_ = false;
  return world().LoadScreenNow(name);
}

bool TestApp::Resize(int width, int height) {
  drawn_ = false;
  return app_->ResizeOutput(width, height);
}

void TestApp::Step(int frames) {
  for (int i = 0; i < frames; ++i) world().Step(app_->options().fixedDt);
  if (frames > 0) drawn_ = false;
}

void TestApp::StepSeconds(float seconds) {
  const float dt = app_->options().fixedDt;
  // Rounds up to whole frames; the small allowance keeps a quotient such as 5.00001 at 5 frames
  // instead of 6.
  Step(static_cast<int>(std::ceil(seconds / dt - 1e-4f)));
}

bool TestApp::StepUntil(const std::function<bool()>& condition, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    Step();
  }
  // Checks once more, since the last step may have met the condition; with maxFrames 0 this is the
  // only check.
  return condition();
}

glm::vec2 TestApp::ToScreen(glm::vec2 design) const {
  return ScriptRunner::ToScreen(design, app_->input().OutputSize());
}

glm::vec2 TestApp::ToDesign(glm::vec2 s) const {
  const glm::vec2 out = app_->input().OutputSize();
  return DesignSpace::FromScreen(s, out);
}

void TestApp::Press(glm::vec2 design) {
  pointer_ = design;
  input().InjectMouseMove(ToScreen(design));
  input().InjectMouseButton(true, ToScreen(design));
}

void TestApp::MoveTo(glm::vec2 design) {
  pointer_ = design;
  input().InjectMouseMove(ToScreen(design));
}

// Releases at the last position given to Press or MoveTo.
void TestApp::Release() { input().InjectMouseButton(false, ToScreen(pointer_)); }

void TestApp::Tap(glm::vec2 design) {
  Press(design);
  Step();
  Release();
  Step();
}

void TestApp::Drag(glm::vec2 from, glm::vec2 to, int frames) {
  Press(from);
  Step();
  for (int i = 1; i <= frames; ++i) {
    // Counting from 1 makes the last move land on the target: with 4 frames the shares are 0.25,
    // 0.5, 0.75 and 1.
    MoveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
    Step();
  }
  Release();
  Step();
}

std::optional<glm::vec2> TestApp::Locate(const std::string& name) {
  auto s = input().LocateOnScreen(name);
  if (!s) return std::nullopt;
  return ToDesign(*s);
}

bool TestApp::TapOn(const std::string& name) {
  auto at = Locate(name);
  if (!at) return false;
  Tap(*at);
  return true;
}

void TestApp::Touch(int64_t finger, TouchPhase phase, glm::vec2 design) {
  input().InjectTouch(finger, phase, ToScreen(design));
}

void TestApp::Type(const std::string& text) { input().InjectText(text); }

std::vector<LogLine> TestApp::LogLines() const { return app_->engine().log().Lines(); }

bool TestApp::LogContains(const std::string& fragment) const { return app_->engine().log().Contains(fragment); }

void TestApp::EnsureDrawn() {
  if (drawn_) return;
  app_->Draw(false);
  drawn_ = true;
}

glm::u8vec4 TestApp::Pixel(int x, int y) {
  EnsureDrawn();
  return app_->renderer().ReadPixel(x, y);
}

glm::u8vec4 TestApp::PixelAt(glm::vec2 design) {
  const glm::vec2 s = ToScreen(design);
  const int h = app_->renderer().Height();
  // Flips y to count from the opposite edge: at height 768, a screen y of 700.5 becomes row 67.
  return Pixel(static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(static_cast<float>(h) - s.y)));
}

std::vector<glm::u8vec4> TestApp::RedrawAndRead() {
  // Draws even when drawn_ is set, so changes made without a step show up too.
  app_->Draw(false);
  drawn_ = true;
  return app_->renderer().ReadFrame();
}

bool TestApp::Screenshot(const std::filesystem::path& file) {
  EnsureDrawn();
  return app_->renderer().SaveScreenshot(file);
}

}  // namespace engine
