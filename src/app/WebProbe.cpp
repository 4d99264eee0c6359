// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WebProbe.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/TextLayout.h"
#include "engine/UiElements.h"
#include "engine/UiSystem.h"
#include "engine/World.h"
#include "play/DynamicImageBehaviour.h"
#include "play/IRVDynamic.h"
#include "play/IRVScene.h"
#include "play/Main.h"

namespace {
// In the browser build, answers the page with a JSON snapshot of the screen; elsewhere
// InstallWebProbe does nothing. InstallWebProbe has to run first: it stores the engine's address,
// which bimsy_probe reads on each call, and until then the answer is "null". The engine is not
// owned here, so it must outlive the calls.
engine::Engine* g_engine = nullptr;
// Holds the last answer, because the page gets a bare pointer into it. The next call overwrites
// it, so the text must be copied before asking again.
std::string g_answer;

nlohmann::json Probe(engine::Engine& eng) {
  engine::UiSystem& ui = eng.ui();
  engine::Fonts& fonts = ui.fonts();
  // Heights are flipped against out.y: with an output 768 high, a point at y 700 is reported as
  // 68.
  const glm::vec2 out = ui.ScreenSize();
  // Output pixels from the top-left, as the page's canvas counts them.
  auto down = [&](glm::vec2 p) { return nlohmann::json::array({p.x, out.y - p.y}); };
  nlohmann::json controls = nlohmann::json::object(), texts = nlohmann::json::array();
  for (const engine::UiCanvas* canvas : ui.Canvases()) {
    if (!canvas->Drawn() || !canvas->object().ActiveInHierarchy()) continue;
    for (const engine::UiLaidOut& at : ui.Layout(*canvas)) {
      const std::string& name = at.object->Name();
      // Keyed by name, so of several controls with one name the last laid out remains.
      if (!name.empty()) controls[name] = down(at.Center());
      const auto* text = at.object->GetComponent<engine::UiText>();
      const auto* field = at.object->GetComponent<engine::UiInputField>();
      // An enabled text comes before an input field; a disabled one lets the field's content
      // through.
      const std::string shown = text && text->Enabled() ? text->ShownText() : field ? field->GetText() : "";
      if (shown.empty()) continue;
      nlohmann::json undrawn = nlohmann::json::array();
      for (char32_t c : fonts.Undrawn(shown)) undrawn.push_back(static_cast<unsigned>(c));
      texts.push_back({{"name", name}, {"text", shown}, {"undrawn", undrawn}});
    }
  }
  nlohmann::json pieces = nlohmann::json::array();
  const Main* main = eng.world().FindComponent<Main>();
  const engine::Camera* cam = engine::Camera::Main(eng.world());
  // Without a puzzle scene or a camera the list of pieces is simply empty.
  if (main && main->m_irvsceneCurrent && cam) {
    for (const auto& s : main->m_irvsceneCurrent->lsIrvsprites) {
      const auto* d = dynamic_cast<const IRVDynamic*>(s.get());
      if (!d || !d->m_bLoaded || d->m_bInplace || d->m_bNInplaceIsnotPossible || !d->m_targetObject) continue;
      // From the middle of the picture to its place, as a finger would drag it.
      const glm::vec2 size = d->PictureBehaviour()->m_v2DesiredSizeInWorld;
      // Position() is the picture's corner, so half the size is added: a 2 by 1 picture at (3, 4)
      // is taken from (4, 4.5).
      const glm::vec3 corner = d->m_pictureObject->Position();
      pieces.push_back({down(glm::vec2(cam->WorldToScreenPoint(corner + glm::vec3(size * 0.5f, 0.0f)))),
                        down(glm::vec2(cam->WorldToScreenPoint(d->m_targetObject->Position())))});
    }
  }
  nlohmann::json missing = nlohmann::json::array();
  for (char32_t c : fonts.MissingGlyphs()) missing.push_back(static_cast<unsigned>(c));
  return {{"screen", eng.world().CurrentScreen()},
          {"size", {out.x, out.y}},
          {"controls", controls},
          {"texts", texts},
          {"pieces", pieces},
          {"missing", missing},
          {"facesOnTheirWay", fonts.FacesOnTheirWay()}};
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* bimsy_probe() {
  // With the replace handler, invalid UTF-8 in a text becomes a replacement character; the default
  // handler would throw.
  g_answer = g_engine ? Probe(*g_engine).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "null";
  return g_answer.c_str();
}

namespace app {
void InstallWebProbe(engine::Engine& engine) { g_engine = &engine; }
}  // namespace app

#else

namespace app {
// Lets callers install the probe on other platforms without a condition of their own.
void InstallWebProbe(engine::Engine&) {}
}  // namespace app

#endif
