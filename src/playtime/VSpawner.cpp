// SPDX-License-Identifier: GPL-3.0-or-later
#include "playtime/VSpawner.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "playtime/CSPlayTimeGlobals.h"

// Makes a timed wave of copies and passes the turn on to other spawners. Awake starts one of two
// waiting routines, by time or by the WakeUp flag, and either one starts Spawn. When the wave
// ends, Spawn sets WakeUp on each follower it finds, and a follower that polls this flag then
// begins its own wave.
void VSpawner::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  if (auto it = s.find("nextSpawner"); it != s.end()) {
    // A present key replaces the earlier list, even when its value is neither a string nor an
    // array and the list ends up empty.
    nextSpawner.clear();
    if (it->is_string()) {
      nextSpawner.push_back(it->get<std::string>());
    } else if (it->is_array()) {
      for (const auto& n : *it) {
        if (n.is_string()) nextSpawner.push_back(n.get<std::string>());
      }
    }
  }
  BurstableObjects = s.value("BurstableObjects", BurstableObjects);
  intervals = s.value("intervals", intervals);
  maxSpawn = s.value("maxSpawn", maxSpawn);
  WaitTime = s.value("WaitTime", WaitTime);
  waitForWakeUp = s.value("waitForWakeUp", waitForWakeUp);
  WakeUp = s.value("WakeUp", WakeUp);
}

void VSpawner::Awake() {
  engine().log().Info("VSpawner::Start()");
  StartRoutine(waitForWakeUp ? WaitForWakeUp() : BlockWait());
}

engine::Routine VSpawner::BlockWait() {
  co_await engine::Seconds{WaitTime};
  StartRoutine(Spawn());
}

// WakeUp is polled every 2 seconds, so a wave may start up to about that long after the flag is
// set; if it is already set, there is no wait.
engine::Routine VSpawner::WaitForWakeUp() {
  while (!WakeUp) co_await engine::Seconds{kWakeUpCheck};
  StartRoutine(Spawn());
}

engine::Routine VSpawner::Spawn() {
  // A spawner makes one wave in its life.
  if (spawning_) co_return;
  // Set before the first wait, so a second Spawn started meanwhile ends at once.
  spawning_ = true;
  engine().log().Info("VSpawner::Spawn()");
  if (BurstableObjects.empty() && maxSpawn > 0) {
    engine().log().Warning("VSpawner: no object template on " + object().Name());
  }
  while (currSpawn < maxSpawn && !BurstableObjects.empty()) {
    auto& random = engine().random();
    // Each coordinate is a whole number from -20 to 19.
    const int x = random.Range(kSpawnMin, kSpawnMaxExclusive);
    const int y = random.Range(kSpawnMin, kSpawnMaxExclusive);
    const int z = random.Range(kSpawnMin, kSpawnMaxExclusive);
    engine::Object* copy = world().Instantiate(BurstableObjects);
    if (!copy) break;  // an unknown template is logged by the world; nothing to repeat
    copy->SetPosition(glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
    copy->SetRotation(object().Rotation());
    ++currSpawn;
    ++CSPlayTimeGlobals::nTotalSrawned;
    // The last copy is followed by a wait too: ten copies at 2 s go out from 0 to 18 s, and the
    // followers wake at 20 s.
    co_await engine::Seconds{intervals};
  }
  // Reached also when no copy could be made, so a failed wave does not hold up its followers.
  WakeFollowers();
  finished_ = true;
}

void VSpawner::WakeFollowers() {
  for (const std::string& name : nextSpawner) {
    engine::Object* o = world().FindAny(name);
    VSpawner* next = o ? o->GetComponent<VSpawner>() : nullptr;
    if (!next) {
      engine().log().Warning("VSpawner: no spawner \"" + name + "\" to wake");
      continue;
    }
    next->WakeUp = true;
  }
}
