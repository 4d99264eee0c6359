// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"

// One wave of burstable objects: waits, makes `maxSpawn` copies of a template
// at random places one every `intervals` seconds, then wakes the spawners
// that follow it.
class VSpawner : public engine::Component {
 public:
  static constexpr int kSpawnMin = -20;
  static constexpr int kSpawnMaxExclusive = 20;
  static constexpr float kWakeUpCheck = 2.0f;

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;

  engine::Routine BlockWait();
  engine::Routine WaitForWakeUp();
  engine::Routine Spawn();

  // Followers by object name; resolved when they are woken.
  std::vector<std::string> nextSpawner;
  std::string BurstableObjects;  // template name
  float intervals = 2.0f;
  int maxSpawn = 10;
  int currSpawn = 0;
  float WaitTime = 10.0f;
  bool waitForWakeUp = false;
  bool WakeUp = false;

  bool HasStartedSpawning() const { return spawning_; }
  bool Finished() const { return finished_; }
  // Every copy of the wave is out (the spawner may still wait before waking followers).
  bool AllMade() const { return finished_ || (spawning_ && currSpawn >= maxSpawn); }

 private:
  void WakeFollowers();
  bool spawning_ = false;
  bool finished_ = false;
};
