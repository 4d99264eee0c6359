// SPDX-License-Identifier: GPL-3.0-or-later
#include "playtime/CSPlayTimeGlobals.h"

#include <string>

#include "content/Global.h"
#include "content/ScreenNames.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "playtime/PlaytimeTransitions.h"
#include "playtime/VSpawner.h"

// Decides when a playtime screen ends, using named delayed calls that Awake registers before the
// first Invoke. Three paths lead to InvokeExit: a repeating count that finds nothing new and
// nothing visible, a slower check that accepts a few leftovers, and Update noticing that every
// spawner is finished and the view is empty. The counts are shared, since FoolproofExit works on
// the numbers CountBurstableObjects stored last. All exits go through Leave, which picks the next
// screen.
void CSPlayTimeGlobals::Awake() {
  Register("InvokeCounter", [this] { InvokeCounter(); });
  Register("CountBurstableObjects", [this] { CountBurstableObjects(); });
  Register("FoolproofExit", [this] { FoolproofExit(); });
  Register("InvokeExit", [this] { InvokeExit(); });
  Register("HideSwipeTip", [this] { HideSwipeTip(); });
  StopMusicWhenSilent();
  Invoke("InvokeCounter", kFirstCountDelay);
}

void CSPlayTimeGlobals::HideSwipeTip() { MaskingTransition::ShowSwipeTip(world(), false); }

// Again here: the camera's source may have started after this one woke.
void CSPlayTimeGlobals::Start() {
  StopMusicWhenSilent();
  // The way out decodes while the child plays.
  world().PrefetchScreen(screen_names::kEndPlaytime);
  // Entered straight (a parent's preview): how to leave is shown here.
  if (!MaskingTransition::TakeHintShown() && MaskingTransition::ShowSwipeTip(world(), true)) {
    Invoke("HideSwipeTip", kSwipeTipSeconds);
  }
}

void CSPlayTimeGlobals::StopMusicWhenSilent() {
  if (Global::bSoundOn) return;
  engine::Object* cam = world().FindAny("Main Camera");
  engine::AudioSource* source = cam ? cam->GetComponent<engine::AudioSource>() : nullptr;
  if (source) {
    source->Stop();
  } else if (!warnedNoMusic_) {
    warnedNoMusic_ = true;
    engine().log().Warning("CSPlayTimeGlobals: no sound source on \"Main Camera\" to stop");
  }
}

// A child who bursts everything must not wait for the slow count on an empty screen.
void CSPlayTimeGlobals::Update() {
  // Update runs every frame; the flag makes sure the exit is scheduled from here only once.
  if (emptyExitScheduled_ || !NothingLeftToBurst()) return;
  emptyExitScheduled_ = true;
  engine().log().Info("CSPlayTimeGlobals: nothing left to burst");
  Invoke("InvokeExit", kExitWhenEmpty);
}

bool CSPlayTimeGlobals::NothingLeftToBurst() const {
  const auto spawners = world().FindComponents<VSpawner>();
  // Without spawners an empty view proves nothing, so the decision is left to the timed counts.
  if (spawners.empty()) return false;
  for (const VSpawner* s : spawners) {
    if (!s->AllMade()) return false;
  }
  for (engine::Object* o : world().FindAllWithTag("Burstable")) {
    // A burst object stays in the world until the end of the frame, so destroyed ones are passed
    // over.
    if (!o->Destroyed() && engine::Physics::IsRendererVisible(*o)) return false;
  }
  return true;
}

// One round takes 2 + 3 = 5 s, from kNextCountDelay and kCountDelay; the first count comes after
// 40 + 3 = 43 s.
void CSPlayTimeGlobals::InvokeCounter() { Invoke("CountBurstableObjects", kCountDelay); }

void CSPlayTimeGlobals::CountBurstableObjects() {
  const auto all = world().FindAllWithTag("Burstable");
  int visible = 0;
  for (engine::Object* o : all) {
    if (engine::Physics::IsRendererVisible(*o)) ++visible;
  }
  numObjectsBurstableVisible = visible;
  engine().log().Info("numObjects: All Burstable/Visible=" + std::to_string(all.size()) + " / " +
                      std::to_string(visible));

  // Shifts the previous total down before taking the new one, so the difference is what was
  // spawned between two counts.
  nBustableObjects1 = nBustableObjects2;
  nBustableObjects2 = nTotalSrawned;
  nNewOjectsInLast3Sec = nBustableObjects2 - nBustableObjects1;
  engine().log().Info("nTotalSrawned: Prev/Current=" + std::to_string(nBustableObjects1) + " / " +
                      std::to_string(nBustableObjects2));

  if (nNewOjectsInLast3Sec != 0 || numObjectsBurstableVisible != 0) {
    Invoke("InvokeCounter", kNextCountDelay);
    // Counting repeats, but the slower check reschedules itself, so it may be started only once.
    if (!bEvokedFoolproofExit) {
      bEvokedFoolproofExit = true;
      Invoke("FoolproofExit", kFoolproofDelay);
    }
  } else {
    // The counter is not scheduled again here, so this count is the last one.
    Invoke("InvokeExit", kExitAfterQuiet);
  }
}

void CSPlayTimeGlobals::FoolproofExit() {
  // The old value starts at 0, so a first check with objects in view gives a nonzero difference
  // and repeats. Leaving takes a later check with an unchanged count.
  numObjectsBurstedInLastCycle = numObjectsBurstableVisibleOLD - numObjectsBurstableVisible;
  numObjectsBurstableVisibleOLD = numObjectsBurstableVisible;
  // The guard avoids dividing by zero when nothing was spawned. With 20 spawned, 8 in view are 40
  // percent and may be left behind; 9 are 45 and keep the screen open.
  const int percent = nTotalSrawned == 0 ? 0 : numObjectsBurstableVisible * 100 / nTotalSrawned;
  engine().log().Info("numObjectsBurstedInLastCycle=" + std::to_string(numObjectsBurstedInLastCycle) +
                      "; percObjectsNotBurst=" + std::to_string(percent) + "%");
  if (nNewOjectsInLast3Sec != 0 || numObjectsBurstedInLastCycle != 0 || percent > kMaxPercentNotBurst) {
    Invoke("FoolproofExit", kFoolproofRepeat);
  } else {
    Invoke("InvokeExit", kExitAfterFoolproof);
  }
}

void CSPlayTimeGlobals::InvokeExit() { Leave(world(), screen_names::kEndPlaytime); }

void CSPlayTimeGlobals::Leave(engine::World& world, const char* next) {
  if (Global::bPlaytimePreview) {
    // Cleared before loading, so the next ordinary playtime goes on to `next` instead of the
    // parents' corner.
    Global::bPlaytimePreview = false;
    world.LoadScreen(screen_names::kParentCorner);
    return;
  }
  world.LoadScreen(next);
}
