#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/World.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class Engine;
class Renderer;
class Input;
class Areas;
class TextureLoader;
class ScriptRunner;
class InstanceLock;

// Registers the engine's own component types (Camera, SpriteRenderer,
// BoxArea, PolygonArea).
void RegisterEngineComponents(ComponentRegistry& registry);

struct AppOptions {
  bool headless = false;
  bool fullscreen = false;
  int width = 1024;
  int height = 768;
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  std::filesystem::path assetDir;
  std::string screen;          // empty: the first of the build order
  double seconds = -1.0;       // < 0: no limit
  long long frames = -1;       // < 0: no limit
  float fixedDt = 0.0f;        // > 0: every frame steps exactly this much
  std::filesystem::path screenshot;  // saved at exit
  std::filesystem::path script;
  uint64_t seed = 0;
  bool logToStderr = true;
  bool vsync = true;
  // The app's component types; called once the engine exists.
  std::function<void(ComponentRegistry&)> registerComponents;
};

// The running app: SDL, the window (or the offscreen target), the engine and
// its video and input services, and the frame loop.
class App {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // False when start-up failed; Error() says why and ExitCode() what to exit
  // with (3: another app runs on the same data folder).
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  int ExitCode() const { return exitCode_; }

  Engine& engine() { return *engine_; }
  Renderer& renderer() { return *renderer_; }
  Input& input() { return *input_; }
  Areas& areas() { return *areas_; }
  TextureLoader& textures() { return *textures_; }
  const AppOptions& options() const { return options_; }

  // Loads the starting screen (the option's, else the build order's first).
  bool Start();
  // One frame of logic, then drawing.
  void Frame(float delta);
  void Draw(bool present = true);
  // Runs until quit or a limit; returns the exit status.
  int Run();

 private:
  bool InitVideo();
  void Fail(const std::string& message, int code);

  AppOptions options_;
  bool ok_ = false;
  bool sdlUp_ = false;
  int exitCode_ = 0;
  std::string error_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  SDL_Surface* target_ = nullptr;  // headless
  std::unique_ptr<InstanceLock> lock_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Areas> areas_;
  std::unique_ptr<TextureLoader> textures_;
  std::unique_ptr<System> layoutCamera_;
};

}  // namespace engine
