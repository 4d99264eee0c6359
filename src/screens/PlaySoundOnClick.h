// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "engine/Audio.h"
#include "engine/Component.h"

namespace engine {
class AudioListener;
class AudioSource;
}  // namespace engine

// A click sound with the app-wide click volume (setting "Sound"), which is
// independent of the app's sound switch.
class PlaySoundOnClick : public engine::Component {
 public:
  static constexpr const char* kVolumeKey = "Sound";

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  // A button on the same object plays the click with its own handler.
  void Update() override;
  // Moves only with input or with what others change.
  double IdleFor() const override { return engine::kIdleForever; }
  // A press whose handler hides this button still clicks; clicks raised while
  // this component was off are not played later.
  void OnEnable() override;
  void OnDisable() override;
  void OnClickEvent();

  // The app-wide click volume: loaded from the store on the first read of a run.
  static float soundVolume();
  // Stores a new volume; an equal value changes nothing.
  static void soundVolume(float value);

  static engine::AudioSource* PlaySound(const engine::AudioClipPtr& clip);
  static engine::AudioSource* PlaySound(const engine::AudioClipPtr& clip, float volume);
  static engine::AudioSource* PlaySound(const engine::AudioClipPtr& clip, float volume, float pitch);

  // A new engine (tests) starts from a clean slate.
  static void ResetClassState();

  engine::AudioClipPtr audioClip;
  float volume = 1.0f;
  float pitch = 1.0f;

 private:
  int seenClicks_ = 0;

 public:
  static inline engine::AudioListener* mListener = nullptr;
  static inline bool mLoaded = false;
  static inline float mGlobalVolume = 1.0f;
};
