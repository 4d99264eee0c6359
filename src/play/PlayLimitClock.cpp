// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/PlayLimitClock.h"

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "store/Family.h"

// Adds each frame's time to the family's play-time count once four checks pass in turn: not
// paused, in front, a counted screen, a child picked. Ensure looks for an existing clock before it
// makes one, so calling it again adds no second counter.
void PlayLimitClock::Ensure(engine::World& world) {
  if (world.FindComponent<PlayLimitClock>(true)) return;
  engine::Object* o = world.CreateObject(kObjectName);
  o->SetPersistent(true);
  o->AddComponent<PlayLimitClock>();
}

bool PlayLimitClock::CountsOn(const std::string& screen) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // "PlayTime_A" counts, "A_PlayTime_" does not.
  return screen == "KIPO_Home" || screen == "Puzzles" || screen == "Gallery" || screen.rfind("PlayTime_", 0) == 0 ||
         screen == "Transition_Start-Playtime" || screen == "Transition_End-Playtime";
}

double PlayLimitClock::IdleFor() const { return Family::DailyLimitMinutes() > 0 ? 1.0 : engine::kIdleForever; }

void PlayLimitClock::Update() {
  if (paused_) return;
  if (engine::Input* input = engine().input(); input && !input->InFront()) return;
  if (!CountsOn(world().CurrentScreen())) return;
  // Nobody plays until a child is picked: the time is nobody's.
  if (Family::NeedsPick()) return;
  Family::AddPlayTime(engine().clock().Delta());
}
