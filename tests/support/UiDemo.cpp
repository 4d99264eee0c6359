// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/UiDemo.h"

#include <cstdio>

#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/ParticleSystem.h"
#include "engine/UiElements.h"
#include "engine/World.h"

namespace testutil {

using namespace engine;

// Connects the demo screen's named events to what they do. Awake registers the handlers, some
// plain and some taking a HandlerArg, and all but Beep end in Status. Status looks its text object
// up afresh on each call and does nothing when the object or its UiText is absent.
void UiDemoController::Status(const std::string& text) {
  if (Object* o = world().FindAny("Status")) {
    if (auto* t = o->GetComponent<UiText>()) t->SetText(text);
  }
}

void UiDemoController::Awake() {
  Register("OnButtonPlay", [this] {
    if (auto* a = object().GetComponent<Animator>()) a->Play("Laugh");
    if (Object* s = world().FindAny("Sparkles")) {
      if (auto* ps = s->GetComponent<ParticleSystem>()) ps->Play();
    }
    Status("<b>Play</b> pressed");
  });
  Register("OnButtonLocked", [this] { Status("the locked button was pressed"); });
  RegisterHandler("OnSliderChanged", [this](const HandlerArg& v) {
    char buf[48];
    // A value that holds no float shows as 0.00, where std::get alone would throw.
    std::snprintf(buf, sizeof buf, "slider %.2f", std::holds_alternative<float>(v) ? std::get<float>(v) : 0.0f);
    Status(buf);
  });
  RegisterHandler("OnToggleChanged", [this](const HandlerArg& v) {
    Status(std::holds_alternative<bool>(v) && std::get<bool>(v) ? "sound on" : "sound off");
  });
  RegisterHandler("OnNameEntered", [this](const HandlerArg& v) {
    Status("hello " + (std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string()));
  });
  Register("Beep", [this] {
    // Counted before the sound is looked up, so the count rises even without an AudioSource.
    ++beeps;
    if (auto* src = object().GetComponent<AudioSource>()) src->Play();
  });
}

}  // namespace testutil
