// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/App.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#ifdef __linux__
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

#include "engine/Areas.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Input.h"
#include "engine/InstanceLock.h"
#include "engine/JsonRead.h"
#include "engine/Languages.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/ScriptRunner.h"
#include "engine/SettingsStore.h"
#include "engine/SpriteRenderer.h"
#include "engine/TextureLoader.h"
#include "engine/UiElements.h"
#include "engine/UiSystem.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/Browser.h"
#endif

namespace engine {

void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Register<Camera>("Camera");
  registry.Register<SpriteRenderer>("SpriteRenderer");
  registry.Register<BoxArea>("BoxArea");
  registry.Register<PolygonArea>("PolygonArea");
}

namespace {
// A logout or a shutdown sends SIGTERM (a terminal SIGINT or SIGHUP): the app
// saves and ends at once, with no gate in between.
std::atomic<int> g_endSignal{0};

#ifndef __EMSCRIPTEN__
extern "C" void OnEndSignal(int signal) { g_endSignal.store(signal); }
#endif

void CatchEndSignals() {
#ifndef __EMSCRIPTEN__
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
#endif
}
}  // namespace

int App::EndSignal() { return g_endSignal.load(); }

#ifndef __EMSCRIPTEN__
namespace {
// The processors this process may run on (a tablet's two, or what taskset left it).
int UsableProcessors() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
}  // namespace
#endif

namespace {
// A layout's "camera" entry becomes the screen's main camera when the layout
// has none of its own.
class LayoutCamera : public System {
 public:
  explicit LayoutCamera(Engine& e) : engine_(e) {}
  void OnScreenLoaded(const std::string& name) override {
    World& world = engine_.world();
    if (Camera::Main(world)) return;
    nlohmann::json spec = nlohmann::json::object();
    if (auto text = engine_.resources().ReadText("screens/" + name)) {
      try {
        auto doc = engine::ParseJson(*text);
        if (auto c = doc.find("camera"); c != doc.end() && c->is_object()) spec = *c;
      } catch (const std::exception&) {
        return;  // the world has reported the broken layout already
      }
    }
    Object* o = world.CreateObject("Main Camera");
    glm::vec3 pos{0.0f, 0.0f, -10.0f};
    if (auto p = spec.find("position"); p != spec.end() && p->is_array() && p->size() >= 3) {
      pos = {(*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>()};
    }
    o->SetLocalPosition(pos);
    auto* cam = o->AddComponent<Camera>();
    cam->Configure(spec);
  }

 private:
  Engine& engine_;
};
}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {
  if (!options_.headless) options_.simulatedClock = false;  // a window's events come in real time
  if (options_.headless) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }
  // The mouse makes no synthetic touches, so it never counts twice either.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Desktops match the window to its desktop entry (and its icon) by this class.
  setenv("SDL_VIDEO_X11_WMCLASS", kDesktopId, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopId, 0);
  SDL_SetHint(SDL_HINT_APP_NAME, "Bimsy Toddlers");
  // SDL would turn the signals into a close request, which the gate answers.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchEndSignals();
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    Fail(std::string("bimsy-toddlers: cannot start SDL (") + SDL_GetError() + ")", 1);
    return;
  }
  sdlUp_ = true;
  // SDL works out the processor's features on first use, not safely from two
  // threads at once: the picture decoders and the mixer's set-up then raced,
  // and now and then a start could not play its music ("No conversion from
  // source format to float available"). Worked out here, before any thread.
  (void)SDL_HasSSE2();
  // Two apps on one data folder would each overwrite the other's progress.
  if (options_.dataDir.empty()) options_.dataDir = DefaultDataDir();
  lock_ = std::make_unique<InstanceLock>(options_.dataDir);
  if (!lock_->Held()) {
    Fail("bimsy-toddlers: " + lock_->Error(), lock_->HeldElsewhere() ? 3 : 1);
    return;
  }
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

  EngineOptions eo;
  eo.dataDir = options_.dataDir;
  eo.assetDir = options_.assetDir;
  eo.contentDir = options_.contentDir;
  eo.extraAssetDirs = options_.extraAssetDirs;
  eo.seed = options_.seed;
  eo.logToStderr = options_.logToStderr;
  eo.openUrls = !options_.headless;
  engine_ = std::make_unique<Engine>(eo);
  engine_->AddFamilyKeys({kFullscreenKey, kRendererKey});
#ifdef __EMSCRIPTEN__
  web::Mark("engine-made");
#endif

#ifdef __EMSCRIPTEN__
  const int decodeThreads = 0;  // no threads in the page: pictures decode between frames
#else
  const int decodeThreads = TextureLoader::WorkersFor(UsableProcessors());
#endif
  textures_ =
      std::make_unique<TextureLoader>(nullptr, engine_->resources(), engine_->log(), engine_->clock(), decodeThreads);
  textures_->SetWaitForDecodes(options_.fixedDt > 0.0f || options_.simulatedClock);
  engine_->SetTextures(textures_.get());
  auto readFirstScreen = [this] {
    engine_->world().LoadBuildOrder();
    engine_->world().PrefetchScreen(FirstScreen());
  };
#ifdef __EMSCRIPTEN__
  // The page's canvas is there already: its pictures are asked for at once.
  readFirstScreen();
  web::Mark("prefetched");
#endif

  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Fail(std::string("bimsy-toddlers: no display available (") + SDL_GetError() +
             "); run with --headless to draw offscreen",
         2);
    return;
  }
  SDL_AddEventWatch(&App::WatchEvents, this);
#ifndef __EMSCRIPTEN__  // the browser's canvas is its display
  if (!options_.headless) {
    // SDL falls back to drivers that show nothing; a window needs a real display.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver.empty()) {
      Fail("bimsy-toddlers: no display available; run with --headless to draw offscreen", 2);
      return;
    }
  }
#endif
  if (!InitVideo()) return;
#ifdef __EMSCRIPTEN__
  web::Mark("video-made");
#else
  // The first screen's pictures decode once the window is up: decoding
  // alongside made the display's start take twice as long (on two cores
  // three times), and the child sees the window that much sooner.
  readFirstScreen();
#endif
  renderer_ = std::make_unique<Renderer>(sdlRenderer_);
  if (target_) renderer_->SetSoftwareTarget(target_);
  if (softwareWindow_) renderer_->SetSoftwareWindow(window_);
  textures_->SetRenderer(*renderer_);
  input_ = std::make_unique<Input>(*engine_);
  areas_ = std::make_unique<Areas>(*engine_, *input_);
  layoutCamera_ = std::make_unique<LayoutCamera>(*engine_);
  if (window_) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdlRenderer_, &dw, &dh);
    if (ww > 0 && wh > 0) {
      input_->SetWindowScale(
          {static_cast<float>(dw) / static_cast<float>(ww), static_cast<float>(dh) / static_cast<float>(wh)});
    }
  }
  engine_->SetRenderer(renderer_.get());
  engine_->SetInput(input_.get());
  World& world = engine_->world();
  // Input first, then the areas that read it, then pictures arriving.
  world.AddSystem(input_.get());
  world.AddSystem(areas_.get());
  world.AddSystem(textures_.get());
  world.AddSystem(layoutCamera_.get());
  RegisterEngineComponents(world.registry());
  if (options_.registerComponents) options_.registerComponents(world.registry());
  if (!options_.systemLocales) engine_->platform().SetPreferredLocales({});
  if (!engine_->languages().Choose(options_.language)) {
    std::string known;
    for (const auto& l : engine_->languages().All()) known += (known.empty() ? "" : ", ") + l.code;
    Fail("bimsy-toddlers: --lang " + options_.language + ": not a shipped language (" + known + ")", 2);
    return;
  }
  ok_ = true;
}

bool App::InitVideo() {
  if (options_.width <= 0 || options_.height <= 0) {
    Fail("bimsy-toddlers: the size must be positive", 2);
    return false;
  }
  const bool fullscreen = Fullscreen();  // remembered by headless runs too
  if (options_.headless) {
    // The software renderer straight into an offscreen surface: no window,
    // no OpenGL. It reports a maximum texture size of 0, meaning no limit.
    // Our own pixels, so the target can change size under the same renderer
    // (a new renderer would lose every texture).
    targetPixels_.assign(static_cast<size_t>(options_.width) * static_cast<size_t>(options_.height), 0u);
    target_ = SDL_CreateRGBSurfaceWithFormatFrom(targetPixels_.data(), options_.width, options_.height, 32,
                                                 options_.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (target_) sdlRenderer_ = SDL_CreateSoftwareRenderer(target_);
    if (!sdlRenderer_) {
      Fail(std::string("bimsy-toddlers: cannot make the offscreen target: ") + SDL_GetError(), 1);
      return false;
    }
    rendererKind_ = "software";
    return true;
  }
  return MakeWindowRenderer(fullscreen);
}

namespace {
#ifndef __EMSCRIPTEN__  // a browser always draws with WebGL
bool HasRenderNode() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}
#endif

// The GL implementation behind the renderer, when it is GL ("" otherwise).
std::string GlRendererName(SDL_Renderer* r) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get ? get(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

bool IsSoftwareGl(const std::string& name) {
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (name.find(soft) != std::string::npos) return true;
  }
  return false;
}
}  // namespace

bool App::MakeWindowRenderer(bool fullscreen) {
  std::string choice = options_.renderer;
  if (choice.empty()) choice = engine_->familySettings().GetString(kRendererKey, "auto");
  if (choice != "gl" && choice != "software") {
    if (choice != "auto") engine_->log().Warning("video: unknown renderer setting \"" + choice + "\", choosing itself");
#ifdef __EMSCRIPTEN__
    choice = "gl";
#else
    // GL drawn by the processor costs far more memory and start-up than our own software drawing.
    choice = HasRenderNode() ? "auto" : "software";
#endif
  }
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (fullscreen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u);
  auto makeWindow = [&]() {
    window_ = SDL_CreateWindow("Bimsy Toddlers", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                               options_.height, flags);
    if (!window_) {
      Fail(std::string("bimsy-toddlers: no display available (") + SDL_GetError() +
               "); run with --headless to draw offscreen",
           2);
      return false;
    }
    SetWindowIcon();
    if (options_.hideCursor) SDL_ShowCursor(SDL_DISABLE);
    return true;
  };
  if (choice != "software") {
    if (!makeWindow()) return false;
    const Uint32 rflags = SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, rflags);
    if (!sdlRenderer_) {
      engine_->log().Warning(std::string("video: no accelerated renderer (") + SDL_GetError() +
                             "), drawing in software");
    } else if (const std::string gl = GlRendererName(sdlRenderer_); choice == "auto" && IsSoftwareGl(gl)) {
      engine_->log().Info("video: GL is drawn in software (" + gl + "); drawing in software ourselves");
      SDL_DestroyRenderer(sdlRenderer_);
      sdlRenderer_ = nullptr;
    }
    if (!sdlRenderer_) {
      // A window that had GL is made anew for the software renderer.
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
  }
  if (!sdlRenderer_) {
    // Without this SDL still presents the software renderer's picture through GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!window_ && !makeWindow()) return false;
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (sdlRenderer_) softwareWindow_ = true;
  }
  if (!sdlRenderer_) {
    Fail(std::string("bimsy-toddlers: cannot draw: ") + SDL_GetError(), 1);
    return false;
  }
  rendererKind_ = softwareWindow_ ? "software" : "gl";
  return true;
}

int App::WatchEvents(void* app, SDL_Event* e) {
  if (e->type != SDL_WINDOWEVENT) return 0;
  switch (e->window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      static_cast<App*>(app)->engine_->log().Info("video: the window is now " + std::to_string(e->window.data1) + "x" +
                                                  std::to_string(e->window.data2));
      static_cast<App*>(app)->redraw_ = true;
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      static_cast<App*>(app)->redraw_ = true;
      break;
    default:
      break;
  }
  return 0;
}

bool App::Fullscreen() {
  SettingsStore& settings = engine_->familySettings();
  if (options_.windowMode != WindowMode::Remembered) {
    settings.SetInt(kFullscreenKey, options_.windowMode == WindowMode::Fullscreen ? 1 : 0);
    settings.SaveIfDirty();
  }
  return settings.GetInt(kFullscreenKey, 0) != 0;
}

void App::SetWindowIcon() {
  // The same drawing as the desktop icons; a content pack without it keeps SDL's default.
  auto file = engine_->resources().Locate(kWindowIcon);
  SDL_Surface* icon = file ? IMG_Load(file->string().c_str()) : nullptr;
  if (!icon) {
    engine_->log().Info(std::string("video: no window icon \"") + kWindowIcon + "\"");
    return;
  }
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

bool App::ResizeOutput(int width, int height) {
  if (!ok_ || width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  if (window_) {
    SDL_SetWindowSize(window_, width, height);
    return true;
  }
  if (!target_ || !sdlRenderer_) return false;
  // The software renderer reads the surface's fields at every draw; it keeps
  // its own viewport, which is set again to the whole new target.
  targetPixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
  target_->pixels = targetPixels_.data();
  target_->w = width;
  target_->h = height;
  target_->pitch = width * 4;
  SDL_SetClipRect(target_, nullptr);
  SDL_RenderSetViewport(sdlRenderer_, nullptr);
  redraw_ = true;
  engine_->log().Info("video: the output is now " + std::to_string(width) + "x" + std::to_string(height));
  return true;
}

void App::Fail(const std::string& message, int code) {
  error_ = message;
  exitCode_ = code;
  ok_ = false;
}

App::~App() {
  if (engine_) {
    engine_->RunShutdownHooks();
    World& world = engine_->world();
    for (System* s : std::initializer_list<System*>{input_.get(), areas_.get(), textures_.get(), layoutCamera_.get()}) {
      if (s) world.RemoveSystem(s);
    }
  }
  // Objects (and the textures they hold) go while the renderer still stands.
  engine_.reset();
  layoutCamera_.reset();
  areas_.reset();
  input_.reset();
  textures_.reset();
  renderer_.reset();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (target_) SDL_FreeSurface(target_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlUp_) {
    SDL_DelEventWatch(&App::WatchEvents, this);
    IMG_Quit();
    SDL_Quit();
  }
  lock_.reset();  // last: the stores are written by now
}

std::string App::FirstScreen() {
  const World& world = engine_->world();
  std::string screen = options_.screen;
  if (screen.empty() && !world.BuildOrder().empty()) {
    screen = world.BuildOrder().front();
    if (options_.startScreen) screen = options_.startScreen(*engine_, screen);
  }
  return screen;
}

bool App::Start() {
  if (!ok_) return false;
  World& world = engine_->world();
  const std::string screen = FirstScreen();
  if (screen.empty() || !world.HasScreen(screen)) {
    Fail("bimsy-toddlers: no screen \"" + screen + "\"", 2);
    return false;
  }
  const bool loaded = world.LoadScreenNow(screen);
  return !EndedByInstallFault() && loaded;
}

bool App::EndedByInstallFault() {
  const std::string& fault = engine_->world().InstallFault();
  if (fault.empty()) return false;
  // One line, as for a missing data folder: a reinstall mends it, waiting does not.
  if (error_.empty()) {
    error_ = "bimsy-toddlers: the installed data is damaged: " + fault + "; reinstall the app";
    exitCode_ = 2;
    status_ = 2;
  }
  ended_ = true;
  return true;
}

void App::Frame(float delta) {
  engine_->world().Step(delta);
  Draw(true);
}

void App::Draw(bool present) {
  renderer_->Render(engine_->world());
  if (present) renderer_->Present();
}

double App::Now() const {
  if (options_.simulatedClock) return simulatedNow_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool App::BeginLoop() {
  if (!ok_) return false;
  // Opening the sound device (its server connection; in the browser its
  // audio context, which nothing plays before the first touch anyway) waits
  // until the first frame is shown; the screen's music starts then.
  Audio& audio = engine_->audio();
  audioHeld_ = window_ && audio.DeviceWanted() && !audio.DeviceTried();
  if (audioHeld_) audio.SetDeviceWanted(false);
  if (!Start()) return false;
  if (!options_.script.empty()) {
    script_ = std::make_unique<ScriptRunner>(*this);
    if (!script_->LoadFile(options_.script)) {
      Fail(script_->Error(), 2);
      return false;
    }
  }
  double interval = 1.0 / 60.0;
  if (window_) {
    // Never faster than the display; without vsync at most 60 a second.
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
      interval = 1.0 / mode.refresh_rate;
    }
    SDL_RendererInfo info;
    // SDL's software renderer reports vsync, but its presents never wait for the display.
    const bool vsync =
        !softwareWindow_ && SDL_GetRendererInfo(sdlRenderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    if (!vsync) interval = std::max(interval, 1.0 / 60.0);
#ifndef __EMSCRIPTEN__  // the browser shows what is drawn at its own display frame
    pacePresents_ = !vsync && options_.fixedDt <= 0.0f;
#endif
#ifdef __linux__
    if (pacePresents_) {
      // Linux lets a sleep end up to 50 us late by default, more than the pacing can spare.
      prctl(PR_SET_TIMERSLACK, 1UL);
      RaiseFramePriority();
    }
#endif
  }
  pacer_.SetInterval(options_.fixedDt > 0.0f ? 0.0 : interval);
  loopStart_ = Now();
  pacer_.Reset(loopStart_);
  stats_ = {};
  ended_ = false;
  status_ = 0;
  return true;
}

namespace {
bool InputWaiting() {
  SDL_PumpEvents();
  return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}
}  // namespace

bool App::LoopStep() {
  if (ended_) return false;
  // The step after the first frame: a browser shows a frame only once the
  // step that drew it has returned.
  if (audioHeld_ && stats_.drawn > 0) {
    audioHeld_ = false;
    engine_->audio().SetDeviceWanted(true);
  }
  Platform& platform = engine_->platform();
  if (const int signal = EndSignal(); signal != 0 && !ended_) {
    engine_->log().Info("app: signal " + std::to_string(signal) + ", saving and quitting");
    platform.Quit();
  }
  if (platform.QuitRequested()) {
    ended_ = true;
    return false;
  }
  const bool fixed = options_.fixedDt > 0.0f;
  const double now = Now();
  const bool input = InputWaiting();
  if (input) lastInput_ = now;
  if (!fixed && !pacer_.Due(now, input)) return true;
  if (script_ && !script_->BeforeFrame()) {
    error_ = script_->Error();
    status_ = 2;
    ended_ = true;
    return false;
  }
  if (platform.QuitRequested()) {
    ended_ = true;
    return false;
  }
  const float dt = fixed ? options_.fixedDt : pacer_.BeginStep(now, Clock::kMaxRealDelta);
  World& world = engine_->world();
  world.Step(dt);
  ++stats_.steps;
  if (EndedByInstallFault()) return false;
  // Scripts and fixed steps see every frame drawn; a frame limit counts every frame.
  const bool scripted = script_ && !script_->Finished();
  const bool everyFrame = fixed || scripted;
  const double idle = scripted || options_.frames >= 0 ? 0.0 : world.IdleFor();
  const bool changed = renderer_->Gather(world);
  if (everyFrame || changed || redraw_) {
    redraw_ = false;
    renderer_->DrawGathered();
    if (script_) script_->AfterDraw();
    if (pacePresents_) {
      pacer_.RecordDrawn(Now());
      // Frames that follow each other (this one and the last, or this one and
      // the next) have a rhythm to keep; a lone frame is shown at once.
      if (lastNeededNext_ || idle <= 0.0) SleepUntil(pacer_.ShowAt());
    }
    // Frames are timed as they are handed to the display, as frame-time
    // tools count them; the wait for the display to take it is timed apart.
    const double shown = Now();
    renderer_->Present();
    if (++stats_.drawn == 1) engine_->log().Info("app: first frame drawn");
    const double taken = Now();
    // Frames drawn at the slow pace on purpose are not late ones.
    const bool slowed = pacer_.Pace() > pacer_.Interval();
    if (lastNeededNext_ && !slowed && !lastSlowed_) {
      stats_.intervals.Add(shown - lastDrawn_);
      stats_.takenIntervals.Add(taken - lastTaken_);
    }
    // A freeze is one at any pace.
    if (lastNeededNext_) NoteInterval(shown - lastDrawn_);
    if (slowed) ++stats_.slowed;
    stats_.pixels = renderer_->PixelsDrawn();
    lastDrawn_ = shown;
    lastTaken_ = taken;
    lastNeededNext_ = idle <= 0.0;
    lastSlowed_ = slowed;
    // The next frames' pace: what moved in this one, how fast on screen.
    const double speed = dt > 0.0f ? renderer_->LastShift() / dt : 0.0;
    const bool slow = !everyFrame && now - lastInput_ >= kLivelyAfterInput &&
                      speed <= kSlowSpeed * static_cast<double>(renderer_->Height());
    pacer_.SetPace(slow ? kSlowInterval : 0.0);
  } else {
    renderer_->DropGathered();
    lastNeededNext_ = false;
  }
  if (stats_.drawn > 0 && !textures_->Refitting() && textures_->Pending() == 0 && textures_->Coming() == 0 &&
      (!trimmed_ || textures_->Refitted() + textures_->Released() != trimmedRefits_)) {
    // The first screen's pictures are in, or pictures were decoded again at
    // their drawn size: the decoders' freed buffers go back to the system.
    trimmed_ = true;
    trimmedRefits_ = textures_->Refitted() + textures_->Released();
    platform.CollectGarbage();
  }
  if (options_.simulatedClock) simulatedNow_ += kSimulatedStep;
  if (options_.frames >= 0 && stats_.steps >= options_.frames) ended_ = true;
  if (options_.seconds >= 0.0 && engine_->clock().TimeExact() >= options_.seconds - 1e-9) ended_ = true;
  if (!fixed) {
    pacer_.EndStep(idle);
    // Idle steps move the game clock with real time, so the time limit is that far off.
    if (options_.seconds >= 0.0) pacer_.DueBy(now + std::max(0.0, options_.seconds - engine_->clock().TimeExact()));
  }
  stats_.elapsed = Now() - loopStart_;
  return !ended_;
}

double App::LoopWait() const {
  // A quit asked for during the last step ends the loop now, not at the next event.
  if (ended_ || options_.fixedDt > 0.0f || engine_->platform().QuitRequested() || EndSignal()) return 0.0;
  const double now = Now();
  if (InputWaiting()) return std::max(0.0, std::min(pacer_.NextStep(), pacer_.EarliestStep()) - now);
  return std::max(0.0, pacer_.NextStep() - now);
}

void App::SleepUntil(double at) {
  // Sleeps overshoot by about 0.1 ms, now and then by 1 ms; the last moment
  // is waited out awake. The sleep ends at a moment, not after a length, so
  // being put off on the way to it costs nothing.
  constexpr double kAwake = 0.0006;
  const double wake = at - kAwake;
#ifdef __linux__
  // steady_clock is CLOCK_MONOTONIC here.
  if (wake > Now()) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(wake);
    ts.tv_nsec = static_cast<long>((wake - static_cast<double>(ts.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }
#else
  if (const double left = wake - Now(); left > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
#endif
  while (Now() < at) std::this_thread::yield();
}

#ifdef __linux__
void App::RaiseFramePriority() {
  // On a busy machine a frame's wake-up waits for a processor (1 to 6 ms at
  // 4K with other work about): a higher priority for this thread alone
  // where the system grants one (CAP_SYS_NICE, or RLIMIT_NICE as set for a
  // desktop's users). Never a real-time class: a long frame there would
  // starve the rest of the system. Threads started later (the sound's, the
  // writer's) inherit it; the decoders, started before, do not.
  constexpr int kFrameNice = -10;
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, tid);
  if (errno != 0) return;
  int floor = current;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    floor = std::min(current, 20 - static_cast<int>(limit.rlim_cur));
  }
  for (const int nice : {kFrameNice, std::max(kFrameNice, floor)}) {
    if (nice < current && ::setpriority(PRIO_PROCESS, tid, nice) == 0) {
      engine_->log().Info("app: frame thread at nice " + std::to_string(nice));
      return;
    }
  }
}
#endif

void App::Wait(double seconds) {
  if (!(seconds > 0.0)) return;
  if (options_.simulatedClock) {
    ++stats_.waits;
    if (!std::isfinite(seconds)) {
      ended_ = true;  // no input comes headless: nothing would ever change
      return;
    }
    simulatedNow_ += seconds;
    stats_.waited += seconds;
    return;
  }
  const double start = Now();
  const double until = start + seconds;
  ++stats_.waits;
  for (;;) {
    const double left = until - Now();
    if (left <= 0.0 || EndSignal()) break;
    if (InputWaiting()) {
      // Input is in: the step comes once the frame interval has passed.
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, pacer_.Interval())));
      break;
    }
    if (left <= 0.002) {
      std::this_thread::sleep_for(std::chrono::duration<double>(left));
      break;
    }
    // Whole milliseconds, ending a little early; the rest is slept precisely.
    const double chunk = std::min(left - 0.001, 0.5);
    if (window_) {
      if (SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(chunk * 1000.0))) == 1) continue;
    } else {
      // No window to wake on: short sleeps, checking for a quit (a signal) in between.
      std::this_thread::sleep_for(std::chrono::duration<double>(chunk));
    }
  }
  stats_.waited += Now() - start;
}

void App::NoteInterval(double seconds) {
  longestSinceTaken_ = std::max(longestSinceTaken_, seconds);
  stats_.longest = std::max(stats_.longest, seconds);
  if (seconds <= kLongInterval) return;
  constexpr long long kLogged = 50;
  if (++stats_.longOnes > kLogged) return;
  char line[200];
  std::snprintf(line, sizeof line, "app: frame interval %.1f ms on %s%s", seconds * 1000.0,
                engine_->world().CurrentScreen().c_str(), stats_.longOnes == kLogged ? " (later ones not logged)" : "");
  engine_->log().Info(line);
}

void App::IntervalRecord::Add(double seconds) {
  if (kept_.size() < kKept) {
    kept_.push_back(seconds);
  } else {
    kept_[static_cast<size_t>(count_ % static_cast<long long>(kKept))] = seconds;
  }
  ++count_;
}

double App::IntervalRecord::Percentile(double p) const {
  if (kept_.empty()) return 0.0;
  std::vector<double> sorted = kept_;
  const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())));
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at), sorted.end());
  return sorted[at];
}

int App::EndLoop() {
  stats_.elapsed = Now() - loopStart_;
  // A name being typed when the app ends is kept, as if Return had been pressed.
  if (UiInputField* field = engine_->ui().Focused()) field->EndEdit();
  char line[400];
  std::snprintf(line, sizeof line,
                "loop: %lld steps, %lld frames drawn, %lld waits (%.2f s of %.2f s), frame interval p50 %.2f ms "
                "p99 %.2f ms over %lld, max %.2f ms, %lld over %.0f ms, renderer %s, presents returned p99 %.2f ms "
                "apart, %.1f Mpx drawn, %lld frames at the slow pace",
                stats_.steps, stats_.drawn, stats_.waits, stats_.waited, stats_.elapsed,
                stats_.intervals.Percentile(0.5) * 1000.0, stats_.intervals.Percentile(0.99) * 1000.0,
                stats_.intervals.Count(), stats_.longest * 1000.0, stats_.longOnes, kLongInterval * 1000.0,
                rendererKind_.c_str(), stats_.takenIntervals.Percentile(0.99) * 1000.0,
                static_cast<double>(stats_.pixels) / 1e6, stats_.slowed);
  engine_->log().Info(line);
  int status = status_;
  if (!options_.screenshot.empty()) {
    // Drawn again: after presenting, a window's back buffer is undefined.
    Draw(false);
    if (!renderer_->SaveScreenshot(options_.screenshot) && status == 0) status = 1;
  }
  if (!options_.soundLog.empty() && !WriteSoundLog(options_.soundLog) && status == 0) status = 1;
  script_.reset();
  return status;
}

int App::Run() {
#ifdef __EMSCRIPTEN__
  // The browser calls each frame; this never returns.
  web::RunLoop(*this);
  return 0;
#endif
  if (!BeginLoop()) return exitCode_ ? exitCode_ : 1;
  while (LoopStep()) Wait(LoopWait());
  return EndLoop();
}

bool App::WriteSoundLog(const std::filesystem::path& file) {
  std::string text;
  if (const long long dropped = engine_->audio().PlayedDropped(); dropped > 0) {
    text += "# " + std::to_string(dropped) + " earlier sounds not kept\n";
  }
  for (const auto& p : engine_->audio().Played()) {
    const char* kind = p.kind == PlayedSound::Kind::Music    ? "music"
                       : p.kind == PlayedSound::Kind::Source ? "source"
                                                             : "oneshot";
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", p.time);
    text += std::string(time) + " " + kind + " " + p.clip + "\n";
  }
  if (!WriteFileAtomically(file, text)) {
    engine_->log().Error("cannot write the sound log " + file.string());
    return false;
  }
  return true;
}

}  // namespace engine
