#include "screens/UiSwitch.h"

#include "engine/Object.h"
#include "engine/UiElements.h"
#include "engine/World.h"

namespace ui_switch {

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
    if (child->Name() == s) return EnableOwnImage(child.get(), b);
  }
  return false;
}

bool EnableImageOf(engine::World& world, const std::string& s, bool b) {
  return EnableOwnImage(world.Find(s), b);
}

bool SetText(engine::Object* o, const std::string& text) {
  if (!o) return false;
  auto* t = o->GetComponent<engine::UiText>();
  if (!t) return false;
  t->SetText(text);
  return true;
}

std::string GetText(const engine::Object* o) {
  if (!o) return {};
  auto* t = o->GetComponent<engine::UiText>();
  return t ? t->GetText() : std::string();
}

bool CanvasEnabled(const engine::World& world, const std::string& s) {
  engine::Object* o = world.Find(s);
  auto* canvas = o ? o->GetComponent<engine::UiCanvas>() : nullptr;
  return canvas && canvas->Drawn();
}

bool ImageEnabled(const engine::Object* o) {
  auto* image = o ? o->GetComponent<engine::UiImage>() : nullptr;
  return image && image->Shown();
}

}  // namespace ui_switch
