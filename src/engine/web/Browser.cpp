// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/web/Browser.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Engine.h"
#include "engine/Languages.h"
#include "engine/Log.h"
#include "engine/TextLayout.h"
#include "engine/TextureLoader.h"
#include "engine/UiSystem.h"
#include "engine/World.h"

// The page's script (pre.js) provides Module.bimsy.
EM_JS(void, bimsy_web_sync, (), { Module.bimsy.sync(); });
EM_JS(void, bimsy_web_request, (const char* path), { Module.bimsy.request(UTF8ToString(path)); });
EM_JS(int, bimsy_web_file_state, (const char* path), { return Module.bimsy.fileState(UTF8ToString(path)); });
EM_JS(int, bimsy_web_known, (const char* path), { return Module.bimsy.known(UTF8ToString(path)); });
EM_JS(void, bimsy_web_voice, (const char* code), { Module.bimsy.voice(UTF8ToString(code)); });
EM_JS(void, bimsy_web_screen, (const char* name), { Module.bimsy.screen(UTF8ToString(name)); });
EM_JS(void, bimsy_web_start_decode, (const char* path), { Module.bimsy.startDecode(UTF8ToString(path)); });
EM_JS(int, bimsy_web_decode_state, (const char* path), { return Module.bimsy.decodeState(UTF8ToString(path)); });
EM_JS(int, bimsy_web_decoded_width, (const char* path), { return Module.bimsy.decodedSize(UTF8ToString(path), 'w'); });
EM_JS(int, bimsy_web_decoded_height, (const char* path), { return Module.bimsy.decodedSize(UTF8ToString(path), 'h'); });
EM_JS(void, bimsy_web_take_decoded, (const char* path, void* pixels),
      { Module.bimsy.takeDecoded(UTF8ToString(path), pixels); });
EM_JS(int, bimsy_web_language_ready, (), { return Module.bimsy.languageReady(); });
EM_JS(void, bimsy_web_face_for, (int c, char* path, int size), { stringToUTF8(Module.bimsy.faceFor(c), path, size); });
EM_JS(double, bimsy_web_since_navigation, (), { return performance.now(); });
EM_JS(void, bimsy_web_spoken, (const char* code), { Module.bimsyTab.spoken(UTF8ToString(code)); });
EM_JS(double, bimsy_web_safe_inset, (int side), { return Module.bimsy.safeInset(side); });
EM_JS(void, bimsy_web_mark, (const char* name), { Module.bimsy.mark(UTF8ToString(name)); });
EM_JS(void, bimsy_web_drawn, (), { Module.bimsy.drawn(); });

namespace engine::web {

namespace {
struct LoopState {
  App* app = nullptr;
  bool drawn = false;
  double lastStart = 0.0;             // ms since navigation
  std::vector<float> work, interval;  // ms a frame
  std::string screen;                 // the last one told to the page
  bool languageReady = false;         // the chosen language's bundle was in at the last frame
  std::string spoken;                 // the language last told to the page
  bool begun = false;                 // the first screen is built
  double beginBy = 0.0;               // ms since navigation: built then even if pictures are still decoding
};
// The first screen waits this long at most for the browser to decode its pictures.
constexpr double kFirstScreenWaitMs = 1500.0;
LoopState g_loop;

// Sorts its own copy and picks the nearest rank: of 5 values, p 0.5 gives index 2 (2.5 cut down)
// and p 0.99 gives index 4 (4.46 cut down).
float Percentile(std::vector<float> v, double p) {
  if (v.empty()) return 0.0f;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

void Report(Log& log) {
  if (g_loop.work.empty()) return;
  char line[200];
  std::snprintf(line, sizeof line,
                "web: %zu steps; work p50 %.2f ms, p99 %.2f ms; interval between steps p50 %.2f ms, p99 %.2f ms",
                g_loop.work.size(), Percentile(g_loop.work, 0.5), Percentile(g_loop.work, 0.99),
                Percentile(g_loop.interval, 0.5), Percentile(g_loop.interval, 0.99));
  log.Info(line);
}

void End(App& app, int status) {
  emscripten_cancel_main_loop();
  if (!app.Error().empty() && status != 0) app.engine().log().Error(app.Error());
  Report(app.engine().log());
  app.engine().RunShutdownHooks();
  // Module.onExit syncs the data folder and prints the status.
  emscripten_force_exit(status);
}

void Frame(void*) {
  App& app = *g_loop.app;
  // The first screen is built here rather than in main: until main returns
  // the page cannot take in the pictures the browser has decoded for it.
  if (!g_loop.begun) {
    if (app.textures().BrowserDecoding() && bimsy_web_since_navigation() < g_loop.beginBy) return;
    g_loop.begun = true;
    if (!app.BeginLoop()) {
      End(app, app.ExitCode() ? app.ExitCode() : 1);
      return;
    }
    Mark("screen-loaded");
  }
  // A fixed-step run waits for its pictures, as the desktop loop does, without blocking the page.
  if (app.textures().Stalled()) return;
  // The chosen language's texts and faces come in its own bundle: the first
  // frame waits for it, and once it is in the language is set again, so its
  // catalogue is read (at start-up, or after a switch in the parents' corner).
  const bool ready = bimsy_web_language_ready() != 0;
  if (ready && !g_loop.languageReady) {
    Languages& languages = app.engine().languages();
    languages.Set(languages.Current().code);
  }
  g_loop.languageReady = ready;
  // A second tab's "already open" cover speaks it too.
  if (const std::string& code = app.engine().languages().Current().code; code != g_loop.spoken) {
    g_loop.spoken = code;
    bimsy_web_spoken(code.c_str());
  }
  if (!g_loop.drawn && !ready) return;
  // Notches, rounded corners and the system's bars, as the page last read them.
  const UiSystem::SafeArea insets{
      static_cast<float>(bimsy_web_safe_inset(0)), static_cast<float>(bimsy_web_safe_inset(1)),
      static_cast<float>(bimsy_web_safe_inset(2)), static_cast<float>(bimsy_web_safe_inset(3))};
  if (!(insets == app.engine().ui().GetSafeArea())) {
    char line[120];
    std::snprintf(line, sizeof line, "web: safe area insets %.0f %.0f %.0f %.0f px (top, right, bottom, left)",
                  insets.top, insets.right, insets.bottom, insets.left);
    app.engine().log().Info(line);
    app.engine().ui().SetSafeArea(insets);
  }
  const long long steps = app.Stats().steps;
  const double start = bimsy_web_since_navigation();
  const bool more = app.LoopStep();
  const double end = bimsy_web_since_navigation();
  if (app.Stats().steps > steps) {
    if (!g_loop.drawn && app.Stats().drawn > 0) {
      g_loop.drawn = true;
      Mark("first-frame");
      char line[96];
      std::snprintf(line, sizeof line, "web: first frame drawn %.0f ms after navigation", end);
      app.engine().log().Info(line);
      bimsy_web_drawn();
    }
    if (!g_loop.work.empty()) g_loop.interval.push_back(static_cast<float>(start - g_loop.lastStart));
    g_loop.work.push_back(static_cast<float>(end - start));
    g_loop.lastStart = start;
  }
  // The page fetches the rest of the site once the first puzzle is under way.
  if (const std::string& now = app.engine().world().CurrentScreen(); now != g_loop.screen) {
    g_loop.screen = now;
    bimsy_web_screen(now.c_str());
  }
  if (!more) End(app, app.EndLoop());
}
}  // namespace

void RunLoop(App& app) {
  g_loop.app = &app;
  // Only the language's faces come with it: a text in another script (a
  // child's name) has the page fetch the face it needs.
  app.engine().ui().fonts().SetFaceFetcher(
      [](char32_t c) {
        char path[512] = "";
        bimsy_web_face_for(static_cast<int>(c), path, sizeof path);
        return std::filesystem::path(path);
      },
      [](const std::filesystem::path& path) { return FileState(path.string()) == -1; });
  Mark("app-made");
  g_loop.beginBy = bimsy_web_since_navigation() + kFirstScreenWaitMs;
  emscripten_set_main_loop_arg(&Frame, nullptr, 0, 1);
}

void SyncData() { bimsy_web_sync(); }

void Mark(const char* name) { bimsy_web_mark(name); }

void RequestFile(const std::string& path) { bimsy_web_request(path.c_str()); }

int FileState(const std::string& path) { return bimsy_web_file_state(path.c_str()); }

bool Known(const std::string& path) { return bimsy_web_known(path.c_str()) != 0; }

void UseVoice(const std::string& code) { bimsy_web_voice(code.c_str()); }

void StartDecode(const std::string& path) { bimsy_web_start_decode(path.c_str()); }

int DecodeState(const std::string& path) { return bimsy_web_decode_state(path.c_str()); }

SDL_Surface* TakeDecoded(const std::string& path) {
  const int w = bimsy_web_decoded_width(path.c_str());
  const int h = bimsy_web_decoded_height(path.c_str());
  SDL_Surface* s = w > 0 && h > 0 ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
  // Rows of 32-bit pixels are never padded, so the page's copy is the surface's layout.
  bimsy_web_take_decoded(path.c_str(), s && s->pitch == w * 4 ? s->pixels : nullptr);
  if (s && s->pitch != w * 4) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

void DropDecoded(const std::string& path) { bimsy_web_take_decoded(path.c_str(), nullptr); }

}  // namespace engine::web
