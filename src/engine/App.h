// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/FramePacer.h"
#include "engine/World.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;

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

// How a windowed run shows itself. Remembered: as the last --windowed or
// --fullscreen chose (setting "Fullscreen"), a window at first.
enum class WindowMode { Remembered, Windowed, Fullscreen };

struct AppOptions {
  bool headless = false;
  WindowMode windowMode = WindowMode::Remembered;
  bool hideCursor = false;  // touch screens: no pointer drawn over the game
  int width = 1024;
  int height = 768;
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  std::filesystem::path assetDir;
  std::vector<std::filesystem::path> extraAssetDirs;  // searched after assetDir
  std::string screen;                                 // empty: the first of the build order
  double seconds = -1.0;                              // < 0: no limit
  long long frames = -1;                              // < 0: no limit
  float fixedDt = 0.0f;                               // > 0: every frame steps exactly this much
  // Headless: the loop's clock is driven, not read: a wait moves it on at
  // once by what was asked and a step counts kSimulatedStep, so tests of the
  // loop see the same steps and sleeps however busy the machine is.
  bool simulatedClock = false;
  std::filesystem::path screenshot;  // saved at exit
  std::filesystem::path script;
  uint64_t seed = 0;
  bool logToStderr = true;
  bool vsync = true;
  // "gl", "software", or empty: the "renderer" setting, else GL only on a
  // real graphics device.
  std::string renderer;
  std::string language;            // --lang: empty follows the stored choice, then the system
  bool systemLocales = true;       // false: the system's locales are not asked (tests)
  std::filesystem::path soundLog;  // the played sounds, one a line, written at exit
  // The app's component types; called once the engine exists.
  std::function<void(ComponentRegistry&)> registerComponents;
  // The screen the app starts on, given the one it would (a screen that
  // hands straight on to another need not be built at all).
  std::function<std::string(Engine&, const std::string& screen)> startScreen;
};

// The running app: SDL, the window (or the offscreen target), the engine and
// its video and input services, and the frame loop.
class App {
 public:
  // The desktop entry's name (app.bimsy.toddlers.desktop), also the window class.
  static constexpr const char* kDesktopId = "app.bimsy.toddlers";
  // Platform settings key: 1 when windowed runs fill the screen.
  static constexpr const char* kFullscreenKey = "Fullscreen";
  static constexpr const char* kRendererKey = "renderer";
  // The ending signal caught (SIGTERM, SIGINT, SIGHUP), or 0.
  static int EndSignal();
  // Content resource of the window and taskbar icon.
  static constexpr const char* kWindowIcon = "icons/hicolor/64x64/apps/app.bimsy.toddlers";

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
  // True (and the run ends with status 2) once a shipped layout could not be read.
  bool EndedByInstallFault();
  // One frame of logic, then drawing, unpaced: the benchmarks step frames with it
  // (the loop paces between the two, in LoopStep).
  void Frame(float delta);
  void Draw(bool present = true);
  // Runs until quit or a limit; returns the exit status.
  int Run();
  // A new output size, as when the user resizes or maximises the window
  // (headless: the offscreen target takes the new size).
  bool ResizeOutput(int width, int height);

  // Run in pieces, for a driver that calls back once a display frame (the
  // browser) as well as for Run. BeginLoop starts the screen and the script
  // (false: ExitCode() says why). LoopStep steps the world when a step is
  // due (input waiting, the world's next change, every frame with a fixed
  // step) and draws it when the picture changed; false once the app should
  // end. LoopWait: real seconds until a step is due without input. EndLoop
  // saves the screenshot and returns the exit status.
  bool BeginLoop();
  bool LoopStep();
  double LoopWait() const;
  int EndLoop();

  // Frame intervals: the last kKept, for percentiles, and how many there were,
  // so that hours of play keep memory flat.
  class IntervalRecord {
   public:
    static constexpr size_t kKept = 8192;
    void Add(double seconds);
    long long Count() const { return count_; }
    size_t Kept() const { return kept_.size(); }
    // Of the kept intervals; 0 without any.
    double Percentile(double p) const;

   private:
    std::vector<double> kept_;
    long long count_ = 0;
  };

  // What the loop did so far.
  struct LoopStats {
    long long steps = 0;
    long long drawn = 0;
    long long waits = 0;
    double waited = 0.0;            // seconds spent waiting (of the loop's clock)
    double elapsed = 0.0;           // seconds since BeginLoop (of the loop's clock)
    IntervalRecord intervals;       // between drawn frames that followed each other (seconds)
    IntervalRecord takenIntervals;  // the same, timed when the display had taken each
    unsigned long long pixels = 0;  // output pixels drawn over
    long long slowed = 0;           // frames drawn at the slow pace
    double longest = 0.0;           // the longest interval between frames that followed each other
    long long longOnes = 0;         // intervals over kLongInterval
  };
  const LoopStats& Stats() const { return stats_; }
  // The longest frame interval since the last call (seconds; 0 without any).
  double TakeLongestInterval() { return std::exchange(longestSinceTaken_, 0.0); }
  // An interval a child sees as a freeze.
  static constexpr double kLongInterval = 0.050;
  // What one step takes on a simulated clock.
  static constexpr double kSimulatedStep = 0.001;
  // While nothing moves faster than this share of the output's height a
  // second and no input came for kLivelyAfterInput seconds, frames come at
  // kSlowInterval: slow drift looks the same at 30 a second.
  static constexpr double kSlowSpeed = 0.3;
  static constexpr double kSlowInterval = 1.0 / 30.0;
  static constexpr double kLivelyAfterInput = 2.0;
  // "gl" or "software": the renderer in use.
  const std::string& RendererKind() const { return rendererKind_; }

 private:
  bool InitVideo();
  bool WriteSoundLog(const std::filesystem::path& file);
  bool MakeWindowRenderer(bool fullscreen);
  // Stores a --windowed or --fullscreen choice, then answers whether to fill the screen.
  bool Fullscreen();
  void SetWindowIcon();
  void Fail(const std::string& message, int code);
  // The screen the app starts on (the build order's first, or --screen).
  std::string FirstScreen();
  double Now() const;
  // Waits until a step is due or input arrives (at most `seconds`).
  void Wait(double seconds);
  void SleepUntil(double at);
#ifdef __linux__
  void RaiseFramePriority();
#endif
  // Logs a freeze with the screen it happened on (the first few of a run).
  void NoteInterval(double seconds);
  static int WatchEvents(void* app, SDL_Event* event);

  AppOptions options_;
  bool ok_ = false;
  bool sdlUp_ = false;
  int exitCode_ = 0;
  std::string error_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  SDL_Surface* target_ = nullptr;  // headless, drawing into targetPixels_
  std::vector<uint32_t> targetPixels_;
  std::unique_ptr<InstanceLock> lock_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Areas> areas_;
  std::unique_ptr<TextureLoader> textures_;
  std::unique_ptr<System> layoutCamera_;
  std::string rendererKind_;
  bool softwareWindow_ = false;

  // The loop.
  std::unique_ptr<ScriptRunner> script_;
  FramePacer pacer_;
  LoopStats stats_;
  double loopStart_ = 0.0;
  double simulatedNow_ = 0.0;
  double lastDrawn_ = -1.0;
  double lastTaken_ = -1.0;
  bool lastNeededNext_ = false;  // the last drawn frame's world needed the next one
  bool lastSlowed_ = false;      // and was drawn at the slow pace
  double lastInput_ = -1e9;      // when input was last waiting (loop clock)
  double longestSinceTaken_ = 0.0;
  bool pacePresents_ = false;  // a window without vsync: frames are shown at a steady phase
  int status_ = 0;
  bool ended_ = false;
  bool redraw_ = false;       // the window lost its picture
  bool trimmed_ = false;      // the heap handed back what start-up freed
  size_t trimmedRefits_ = 0;  // pictures refitted or let go by the last trim
  bool audioHeld_ = false;    // the sound device opens once the first frame is shown
};

}  // namespace engine
