// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Component.h"

// What happens when a burstable object bursts: it goes, and an effect and a
// sound appear where it was.
class CSBurst : public engine::Component {
 public:
  static constexpr float kBurstEffectLife = 55.0f;

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  virtual void BurstMe();

  std::string burstPrefab;
  std::vector<engine::AudioClipPtr> burstSound;
  std::string specialEffectPrefab;
  float specialEffectSpan = 5.0f;
  std::vector<engine::AudioClipPtr> specialEffectSound;

 private:
  void MakeEffect(const std::string& prefab, float life);
  void PlayOneOf(const std::vector<engine::AudioClipPtr>& clips);
  std::vector<std::string> burstSoundPaths_;
  std::vector<std::string> specialSoundPaths_;
};

// A burst that also blows every other burstable object away from itself.
class CSBlows : public CSBurst {
 public:
  static constexpr float kBlowStep = 1.0f / 60.0f;
  void Configure(const nlohmann::json& settings) override;
  void BurstMe() override;
  void DoBlow();

  float burstForce = 150.0f;
};

// Removes its object once its time is up: burst effects, and bubbles nobody
// bursts, so a child who stops tapping still gets back to the puzzles. The
// time may vary by up to `spread` seconds; over the last `shrinkTime` seconds
// the object shrinks away instead of vanishing at once.
class PlaytimeTimedDestroy : public engine::Component {
 public:
  explicit PlaytimeTimedDestroy(float seconds = 0.0f) : seconds_(seconds) {}
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Update() override;
  double IdleFor() const override;
  double Due() const { return due_; }

 private:
  float seconds_;
  float spread_ = 0.0f;
  float shrinkTime_ = 0.0f;
  double due_ = 0.0;
  bool shrinking_ = false;
  glm::vec3 fullScale_{1.0f};
};
