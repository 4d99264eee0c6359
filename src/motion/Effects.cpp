// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Effects.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace {
// Four small components that act on their own object or on a label. PrismEffect follows the enable
// cycle: it notes the material's value, overwrites it each update and writes it back on disable.
// ToggledObject and AppendCharacter instead register named handlers in Awake and check the type of
// the argument before using it. IgnoreRaycast just answers no to every hit test.
constexpr const char* kFocus = "_Focus";
}

// ---- PrismEffect ----

void PrismEffect::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  rate = std::clamp(s.value("rate", rate), -10.0f, 10.0f);
}

// Without an image or material, mDefault keeps its earlier value. The value read here is the
// resting one, because OnDisable has already undone the swing of the previous run.
void PrismEffect::Find() {
  mWidget = object().GetComponent<engine::UiImage>();
  if (mWidget && mWidget->material) mDefault = mWidget->material->GetFloat(kFocus);
}

// Looked up afresh at each switch-on: the element may have changed meanwhile.
void PrismEffect::OnEnable() { Find(); }

void PrismEffect::Update() {
  if (!mWidget || !mWidget->material) return;
  const float t = engine().clock().Time();
  // Swings between -100 and 100; at rate 1 a full cycle takes 2 pi, about 6.28 seconds, and a
  // negative rate reverses the phase.
  mWidget->material->SetFloat(kFocus, std::sin(t * rate) * 100.0f);
}

void PrismEffect::OnDisable() {
  if (mWidget && mWidget->material) mWidget->material->SetFloat(kFocus, mDefault);
}

// ---- ToggledObject ----

void ToggledObject::Awake() {
  RegisterHandler("OnToggle", [this](const engine::HandlerArg& arg) {
    if (auto* on = std::get_if<bool>(&arg))
      OnToggle(*on);
    else
      engine().log().Warning("ToggledObject on " + object().Name() + ": OnToggle wants a toggle's state");
  });
}

void ToggledObject::OnToggle(bool on) { object().SetActive(on); }

// ---- IgnoreRaycast ----

bool IgnoreRaycast::IsRaycastLocationValid(glm::vec2, const engine::Camera*) { return false; }

// ---- AppendCharacter ----

void AppendCharacter::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  textName_ = s.value("text", textName_);
}

// The label is looked up once, here, so Configure must have set the name before. An empty name
// leaves text null without a warning, and AppendText then does nothing.
void AppendCharacter::Awake() {
  if (!textName_.empty()) {
    if (engine::Object* o = world().FindAny(textName_)) text = o->GetComponent<engine::UiText>();
    if (!text)
      engine().log().Warning("AppendCharacter on " + object().Name() + ": no text label \"" + textName_ + "\"");
  }
  RegisterHandler("AppendText", [this](const engine::HandlerArg& arg) {
    if (auto* s = std::get_if<std::string>(&arg)) AppendText(*s);
  });
}

void AppendCharacter::AppendText(const std::string& textToAppend) {
  if (!text) return;
  text->SetText(text->GetText() + textToAppend);
}
