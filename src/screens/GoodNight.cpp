// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/GoodNight.h"

#include <nlohmann/json.hpp>

#include "content/Global.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "screens/Calculator.h"
#include "screens/CloseGuard.h"
#include "screens/UiSwitch.h"
#include "store/Family.h"

// Runs the screen shown when the day's play time is used up. Awake loads the clip, so Configure
// has to come first for a configured path to count; Start plays the yawn and schedules the spoken
// line, and Update polls for play being allowed again. The grown-up's way leads from the gate
// through ShowGrownUpChoice to handlers that change Family and load the home screen, which then
// decides what to show.
void GoodNight::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  // Without this setting the path from the header stays in force.
  clipPath_ = settings.value("audioClipSeeYouTomorrow", clipPath_);
}

void GoodNight::Awake() {
  Register("OnButtonGrownUps", [this] { OnButtonGrownUps(); });
  Register("OnButtonTenMoreMinutes", [this] { OnButtonTenMoreMinutes(); });
  Register("OnButtonTurnOffForToday", [this] { OnButtonTurnOffForToday(); });
  Register("OnButtonOtherChild", [this] { OnButtonOtherChild(); });
  Register("OnButtonCloseChoice", [this] { OnButtonCloseChoice(); });
  Register("SaySeeYouTomorrow", [this] { SaySeeYouTomorrow(); });
  if (!clipPath_.empty()) audioClipSeeYouTomorrow = engine().audio().Load(clipPath_);
}

void GoodNight::Start() {
  engine().log().Info("GoodNight: the day's play is used up (" +
                      std::to_string(static_cast<int>(Family::PlayedToday())) + " s)");
  if (engine::Object* smilik = world().Find("Smilik")) {
    if (auto* animator = smilik->GetComponent<engine::Animator>()) animator->Play(kYawn);
  }
  Invoke("SaySeeYouTomorrow", kSayAfter);
  // "Another child" only where there is one.
  if (engine::Object* other = world().FindAny("ButtonOtherChild")) other->SetActive(Family::ChildCount() >= 2);
  // A close asked for on a screen without a gate, just as the day ended, is answered here.
  if (CloseGuard::TakePendingGate()) Calculator::Open(world(), Calculator::kActionQuit);
}

void GoodNight::SaySeeYouTomorrow() {
  // The sound switch is read when the delayed call fires, not when Start schedules it, so a change
  // in between counts.
  if (!Global::bSoundOn || !audioClipSeeYouTomorrow) return;
  const engine::Camera* cam = engine::Camera::Main();
  engine().audio().PlayClipAtPoint(audioClipSeeYouTomorrow, cam ? cam->object().Position() : glm::vec3(0.0f));
}

void GoodNight::Update() {
  // A new day (or a limit switched off elsewhere) wakes the app up.
  sinceCheck_ += engine().clock().Delta();
  // Frame times add up to at least a second between checks: 0.98 + 0.05 gives 1.03, which checks
  // and restarts from zero.
  if (sinceCheck_ < 1.0f) return;
  sinceCheck_ = 0.0f;
  if (!Family::LimitReached()) {
    engine().log().Info("GoodNight: play is allowed again");
    world().LoadScreen("KIPO_Home");
  }
}

void GoodNight::OnButtonGrownUps() { Calculator::Open(world(), Calculator::kActionGoodNight); }

void GoodNight::ShowGrownUpChoice() {
  // Being static, this has no component to ask for its world and goes through the engine.
  auto& world = engine::Engine::Get().world();
  ui_switch::EnableImageOf(world, "PanelTransparentCover", true);
  ui_switch::EnableCanvas(world, "CanvasGrownUpChoice", true);
}

void GoodNight::OnButtonCloseChoice() {
  ui_switch::EnableCanvas(world(), "CanvasGrownUpChoice", false);
  ui_switch::EnableImageOf(world(), "PanelTransparentCover", false);
}

void GoodNight::OnButtonTenMoreMinutes() {
  // Family changes before the load, because the home screen asks LimitReached when it starts and
  // would come straight back here.
  Family::ExtendToday();
  world().LoadScreen("KIPO_Home");
}

void GoodNight::OnButtonTurnOffForToday() {
  Family::TurnOffForToday();
  world().LoadScreen("KIPO_Home");
}

void GoodNight::OnButtonOtherChild() {
  Family::AskWhoPlays();
  world().LoadScreen("KIPO_Home");
}
