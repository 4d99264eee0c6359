// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/PuzzleMenu.h"

#include <variant>

#include "content/Global.h"
#include "content/ScreenNames.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "play/PuzzleUi.h"

// Binds the names that buttons, the slider and timers call to this component's methods, which
// switch canvases and images by object name. The home button swaps itself for the menu panel and
// starts a timer; the timer's method swaps them back and tells the onShown listener. Because
// Invoke finds its method by name, the strings given to it must match those registered here.
void PuzzleMenu::Awake() {
  Register("HideCanvasMenuPanel", [this] { HideCanvasMenuPanel(); });
  Register("OnButtonHomeInvisible", [this] { OnButtonHomeInvisible(); });
  RegisterHandler("OnSliderOpenMenuPanel", [this](const engine::HandlerArg& arg) {
    // The event may carry the value itself; if not, it is read from the slider object. With
    // neither, nothing happens.
    if (const float* v = std::get_if<float>(&arg)) {
      OnSliderOpenMenuPanel(*v);
    } else if (auto v2 = puzzleui::SliderValue(world().FindAny("Slider"))) {
      OnSliderOpenMenuPanel(*v2);
    }
  });
  Register("OnButtonMenuPanel_Back", [this] { OnButtonMenuPanel_Back(); });
  Register("OnButtonMenuPanel_Home", [this] { OnButtonMenuPanel_Home(); });
  Register("OnButtonSoundOff", [this] { OnButtonSoundOff(); });
  Register("OnButtonSoundOn", [this] { OnButtonSoundOn(); });
}

void PuzzleMenu::Shown(bool shown) {
  if (onShown) onShown(shown);
}

void PuzzleMenu::OnButtonHomeInvisible() {
  EnableCanvas("CanvasMenuPanel", true);
  Shown(true);
  Invoke("HideCanvasMenuPanel", 3.0f);
  EnableCanvas("CanvasHomeButtonInvisible", false);
}

void PuzzleMenu::HideCanvasMenuPanel() {
  EnableCanvas("CanvasHomeButtonInvisible", true);
  EnableCanvas("CanvasMenuPanel", false);
  Shown(false);
}

void PuzzleMenu::OnSliderOpenMenuPanel(float value) {
  // Only the low end of the slider opens the menu: 0.05 does, 0.5 is ignored.
  if (value <= 0.1f) {
    EnableCanvas("CanvasSliderPanel", false);
    EnableCanvas("CanvasMenuPanel", true);
    Invoke("HideCanvasMenuPanel", 3.0f);
  }
}

void PuzzleMenu::OnButtonMenuPanel_Back() { world().LoadScreen(screen_names::kGallery); }

void PuzzleMenu::OnButtonMenuPanel_Home() { world().LoadScreen(screen_names::kHome); }

// The button named "Off" is the one shown while sound is off, so pressing it turns sound on and
// swaps the two images.
void PuzzleMenu::OnButtonSoundOff() {
  engine::Object* panel = world().FindAny("PanelMenu");
  EnableImage(panel, "ButtonSoundOff", false);
  EnableImage(panel, "ButtonSoundOn", true);
  Global::SetSoundOn(true);
}

void PuzzleMenu::OnButtonSoundOn() {
  engine::Object* panel = world().FindAny("PanelMenu");
  EnableImage(panel, "ButtonSoundOff", true);
  EnableImage(panel, "ButtonSoundOn", false);
  Global::SetSoundOn(false);
}

void PuzzleMenu::ShowSoundChoice() {
  if (Global::bSoundOn) {
    // Calls the press handler that ends in the current state: with sound on, the "Off" press shows
    // the "On" image and stores true again.
    OnButtonSoundOff();
  } else {
    OnButtonSoundOn();
  }
}

void PuzzleMenu::EnableCanvas(const std::string& s, bool b) {
  engine::Object* o = world().FindAny(s);
  if (!o) {
    engine().log().Warning("EnableCanvas: no object \"" + s + "\"");
    return;
  }
  // An object without a canvas is switched as a whole instead.
  if (!puzzleui::SetCanvasEnabled(o, b)) o->SetActive(b);
}

void PuzzleMenu::EnableImage(engine::Object* o, const std::string& s, bool b) {
  // A null parent ends in the same warning as a missing child, so callers may pass a failed lookup
  // straight in.
  engine::Object* child = o ? o->FindDescendant(s) : nullptr;
  if (!child) {
    engine().log().Warning("EnableImage: no object \"" + s + "\"");
    return;
  }
  puzzleui::SetImageEnabled(child, b);
}
