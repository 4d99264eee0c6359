// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "engine/Audio.h"
#include "engine/Component.h"

// The calm night screen once the day's play is used up: Smilik yawns, says
// "See you tomorrow!" and sleeps. It stays until the next day, or until a
// grown-up passes the gate and gives ten more minutes or turns the limit off
// for today (or lets another child play).
class GoodNight : public engine::Component {
 public:
  static constexpr const char* kYawn = "Smiley_Yawn";
  static constexpr const char* kAsleep = "Smiley_Asleep";
  static constexpr float kSayAfter = 1.0f;

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Start() override;
  void Update() override;

  void OnButtonGrownUps();
  // After a right answer at the gate.
  static void ShowGrownUpChoice();
  void OnButtonTenMoreMinutes();
  void OnButtonTurnOffForToday();
  void OnButtonOtherChild();
  void OnButtonCloseChoice();
  void SaySeeYouTomorrow();

  engine::AudioClipPtr audioClipSeeYouTomorrow;

 private:
  std::string clipPath_ = "sounds/smilik_seeyoutomorrow";
  float sinceCheck_ = 0.0f;
};
