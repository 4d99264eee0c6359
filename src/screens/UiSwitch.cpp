// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/UiSwitch.h"

#include "content/Global.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/UiElements.h"
#include "engine/World.h"

namespace {

// A hidden face must not take the press meant for the face shown over it.
void MatchFaceButtons(engine::Object* panel) {
  if (!panel) return;
  // Each face has its own button, which is enabled only while its image is shown. A face lacking
  // either the image or the button is skipped.
  for (const char* name : {"ButtonSoundOff", "ButtonSoundOn"}) {
    engine::Object* face = panel->FindChild(name);
    if (!face) continue;
    auto* image = face->GetComponent<engine::UiImage>();
    if (auto* button = face->GetComponent<engine::UiButton>(); button && image) {
      button->SetEnabled(image->Shown());
    }
  }
}

}  // namespace

namespace ui_switch {

// Only the drawing is switched and the object stays active, because world.Find would not find it
// again otherwise. False means that nothing was changed.
bool EnableCanvas(engine::World& world, const std::string& s, bool b) {
  engine::Object* o = world.Find(s);
  if (!o) return false;
  auto* canvas = o->GetComponent<engine::UiCanvas>();
  if (!canvas) return false;
  canvas->SetDrawn(b);
  return true;
}

bool EnableOwnImage(engine::Object* o, bool b) {
  if (!o) return false;
  auto* image = o->GetComponent<engine::UiImage>();
  if (!image) return false;
  image->SetShown(b);
  return true;
}

bool EnableImage(engine::Object* o, const std::string& s, bool b) {
  if (!o) return false;
  for (const auto& child : o->Children()) {
    // The first child with the name decides, even if it has no image; deeper levels are not
    // searched.
    if (child->Name() == s) return EnableOwnImage(child.get(), b);
  }
  return false;
}

// An object that is not found comes through as null, which EnableOwnImage answers with false.
bool EnableImageOf(engine::World& world, const std::string& s, bool b) { return EnableOwnImage(world.Find(s), b); }

bool SetText(engine::Object* o, const std::string& text) {
  if (!o) return false;
  auto* t = o->GetComponent<engine::UiText>();
  if (!t) return false;
  t->SetText(text);
  return true;
}

bool SetTranslatedText(engine::Object* o, const std::string& text) {
  if (!o) return false;
  auto* t = o->GetComponent<engine::UiText>();
  if (!t) return false;
  t->SetTranslatedText(text);
  return true;
}

// A missing object or text control gives the same empty result as a control with no text.
std::string GetText(const engine::Object* o) {
  if (!o) return {};
  auto* t = o->GetComponent<engine::UiText>();
  return t ? t->GetText() : std::string();
}

// A missing object or canvas counts as not drawn.
bool CanvasEnabled(const engine::World& world, const std::string& s) {
  engine::Object* o = world.Find(s);
  auto* canvas = o ? o->GetComponent<engine::UiCanvas>() : nullptr;
  return canvas && canvas->Drawn();
}

bool ImageEnabled(const engine::Object* o) {
  auto* image = o ? o->GetComponent<engine::UiImage>() : nullptr;
  return image && image->Shown();
}

// Does nothing when the object or its button is missing, so screens without that control may call
// it.
void SetPressable(engine::World& world, const std::string& name, bool on) {
  engine::Object* o = world.Find(name);
  auto* button = o ? o->GetComponent<engine::UiButton>() : nullptr;
  if (button) button->SetInteractable(on);
}

// The faces, the shared flag and the music change together here; setting the flag alone would
// leave the other two behind.
void SetSoundOn(engine::World& world, bool on) {
  engine::Object* panel = world.Find("Panel");
  EnableImage(panel, "ButtonSoundOff", !on);
  EnableImage(panel, "ButtonSoundOn", on);
  // Must follow both image switches, since it reads which face is shown.
  MatchFaceButtons(panel);
  Global::SetSoundOn(on);
  engine::Object* canvas = world.Find("Canvas");
  auto* music = canvas ? canvas->GetComponent<engine::AudioSource>() : nullptr;
  // A screen without music has still switched its faces and the flag by now.
  if (!music) return;
  if (!on) {
    music->Stop();
  } else if (!music->IsPlaying()) {
    music->Play();
  }
}

// The cover is an image switched on here and taken off through ReleaseCover.
void ShowCalculator(engine::World& world) {
  EnableImageOf(world, "PanelTransparentCover", true);
  EnableCanvas(world, "CanvasCalculator", true);
}

// The two windows are tested differently: the information window by whether its canvas is drawn,
// the rate panel by whether its object is active.
bool ModalWindowOpen(const engine::World& world) {
  if (CanvasEnabled(world, "CanvasInfoModalWindow")) return true;
  engine::Object* rate = world.Find("PanelInfoRateThisApp");
  return rate && rate->ActiveInHierarchy();
}

// Close the window first and then call this; while the window still counts as open, the cover
// stays on.
void ReleaseCover(engine::World& world) {
  if (!ModalWindowOpen(world)) EnableImageOf(world, "PanelTransparentCover", false);
}

}  // namespace ui_switch
