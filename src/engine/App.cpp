#include "engine/App.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/Areas.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/InstanceLock.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/ScriptRunner.h"
#include "engine/SpriteRenderer.h"
#include "engine/TextureLoader.h"

namespace engine {

void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Register<Camera>("Camera");
  registry.Register<SpriteRenderer>("SpriteRenderer");
  registry.Register<BoxArea>("BoxArea");
  registry.Register<PolygonArea>("PolygonArea");
}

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
        auto doc = nlohmann::json::parse(*text);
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
  if (options_.headless) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }
  // The mouse makes no synthetic touches, so it never counts twice either.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Fail(std::string("bimsy-toddlers: no display available (") + SDL_GetError() +
             "); run with --headless to draw offscreen",
         2);
    return;
  }
  sdlUp_ = true;
  if (!options_.headless) {
    // SDL falls back to drivers that show nothing; a window needs a real display.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver.empty()) {
      Fail("bimsy-toddlers: no display available; run with --headless to draw offscreen", 2);
      return;
    }
  }
  // Two apps on one data folder would each overwrite the other's progress.
  if (options_.dataDir.empty()) options_.dataDir = DefaultDataDir();
  lock_ = std::make_unique<InstanceLock>(options_.dataDir);
  if (!lock_->Held()) {
    Fail("bimsy-toddlers: " + lock_->Error(), lock_->HeldElsewhere() ? 3 : 1);
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SDL_Log("no audio device: %s", SDL_GetError());
  }
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

  EngineOptions eo;
  eo.dataDir = options_.dataDir;
  eo.assetDir = options_.assetDir;
  eo.contentDir = options_.contentDir;
  eo.seed = options_.seed;
  eo.logToStderr = options_.logToStderr;
  eo.openUrls = !options_.headless;
  engine_ = std::make_unique<Engine>(eo);

  if (!InitVideo()) return;
  renderer_ = std::make_unique<Renderer>(sdlRenderer_);
  if (target_) renderer_->SetSoftwareTarget(target_);
  textures_ = std::make_unique<TextureLoader>(*renderer_, engine_->resources(), engine_->log(), engine_->clock());
  textures_->SetWaitForDecodes(options_.fixedDt > 0.0f);
  input_ = std::make_unique<Input>(*engine_);
  areas_ = std::make_unique<Areas>(*engine_, *input_);
  layoutCamera_ = std::make_unique<LayoutCamera>(*engine_);
  if (window_) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdlRenderer_, &dw, &dh);
    if (ww > 0 && wh > 0) {
      input_->SetWindowScale({static_cast<float>(dw) / static_cast<float>(ww),
                              static_cast<float>(dh) / static_cast<float>(wh)});
    }
  }
  engine_->SetRenderer(renderer_.get());
  engine_->SetInput(input_.get());
  engine_->SetTextures(textures_.get());
  World& world = engine_->world();
  // Input first, then the areas that read it, then pictures arriving.
  world.AddSystem(input_.get());
  world.AddSystem(areas_.get());
  world.AddSystem(textures_.get());
  world.AddSystem(layoutCamera_.get());
  RegisterEngineComponents(world.registry());
  if (options_.registerComponents) options_.registerComponents(world.registry());
  ok_ = true;
}

bool App::InitVideo() {
  if (options_.width <= 0 || options_.height <= 0) {
    Fail("bimsy-toddlers: the size must be positive", 2);
    return false;
  }
  if (options_.headless) {
    // The software renderer straight into an offscreen surface: no window,
    // no OpenGL. It reports a maximum texture size of 0, meaning no limit.
    target_ = SDL_CreateRGBSurfaceWithFormat(0, options_.width, options_.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (target_) sdlRenderer_ = SDL_CreateSoftwareRenderer(target_);
    if (!sdlRenderer_) {
      Fail(std::string("bimsy-toddlers: cannot make the offscreen target: ") + SDL_GetError(), 1);
      return false;
    }
    return true;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Bimsy Toddlers", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                             options_.height, flags);
  if (!window_) {
    Fail(std::string("bimsy-toddlers: no display available (") + SDL_GetError() +
             "); run with --headless to draw offscreen",
         2);
    return false;
  }
  Uint32 rflags = SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  sdlRenderer_ = SDL_CreateRenderer(window_, -1, rflags);
  if (!sdlRenderer_) {
    engine_->log().Warning(std::string("video: no accelerated renderer (") + SDL_GetError() + "), drawing in software");
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdlRenderer_) {
    Fail(std::string("bimsy-toddlers: cannot draw: ") + SDL_GetError(), 1);
    return false;
  }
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
    IMG_Quit();
    SDL_Quit();
  }
  lock_.reset();  // last: the stores are written by now
}

bool App::Start() {
  if (!ok_) return false;
  World& world = engine_->world();
  world.LoadBuildOrder();
  std::string screen = options_.screen;
  if (screen.empty() && !world.BuildOrder().empty()) screen = world.BuildOrder().front();
  if (screen.empty() || !world.HasScreen(screen)) {
    Fail("bimsy-toddlers: no screen \"" + screen + "\"", 2);
    return false;
  }
  return world.LoadScreenNow(screen);
}

void App::Frame(float delta) {
  engine_->world().Step(delta);
  Draw(true);
}

void App::Draw(bool present) {
  renderer_->Render(engine_->world());
  if (present) renderer_->Present();
}

int App::Run() {
  if (!ok_ || !Start()) return exitCode_ ? exitCode_ : 1;
  std::unique_ptr<ScriptRunner> script;
  if (!options_.script.empty()) {
    script = std::make_unique<ScriptRunner>(*this);
    if (!script->LoadFile(options_.script)) {
      Fail(script->Error(), 2);
      return 2;
    }
  }
  Clock& clock = engine_->clock();
  Platform& platform = engine_->platform();
  using SteadyClock = std::chrono::steady_clock;
  auto last = SteadyClock::now();
  long long frames = 0;
  constexpr double kHeadlessFrame = 1.0 / 60.0;
  int status = 0;
  while (!platform.QuitRequested()) {
    if (script && !script->BeforeFrame()) {
      error_ = script->Error();
      status = 2;
      break;
    }
    if (platform.QuitRequested()) break;
    float dt = options_.fixedDt;
    auto now = SteadyClock::now();
    if (dt <= 0.0f) {
      dt = std::chrono::duration<float>(now - last).count();
      if (dt > Clock::kMaxRealDelta) dt = Clock::kMaxRealDelta;
    }
    last = now;
    engine_->world().Step(dt);
    Draw(false);
    if (script) script->AfterDraw();
    renderer_->Present();
    ++frames;
    if (options_.frames >= 0 && frames >= options_.frames) break;
    if (options_.seconds >= 0.0 && clock.TimeExact() >= options_.seconds - 1e-9) break;
    if (options_.headless && options_.fixedDt <= 0.0f) {
      // Real-time headless runs keep to about 60 frames a second.
      const auto spent = std::chrono::duration<double>(SteadyClock::now() - now).count();
      if (spent < kHeadlessFrame) std::this_thread::sleep_for(std::chrono::duration<double>(kHeadlessFrame - spent));
    }
  }
  if (!options_.screenshot.empty()) {
    // Drawn again: after presenting, a window's back buffer is undefined.
    Draw(false);
    if (!renderer_->SaveScreenshot(options_.screenshot) && status == 0) status = 1;
  }
  return status;
}

}  // namespace engine
