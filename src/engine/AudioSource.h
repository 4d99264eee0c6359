// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "engine/Audio.h"
#include "engine/Component.h"

namespace engine {

// A sound source on an object: its own clip (play, stop, loop, volume) and
// one-shots on top of whatever it plays. Stops with its object.
class AudioSource : public Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }

  void SetClip(AudioClipPtr clip) { clip_ = std::move(clip); }
  void SetClip(const std::string& path);
  const AudioClipPtr& Clip() const { return clip_; }
  void Play();
  void Stop();
  bool IsPlaying() const;
  void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);

  float Volume() const { return volume_; }
  void SetVolume(float v);
  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  // Kept and recorded; SDL2_mixer plays every clip at its own speed.
  float Pitch() const { return pitch_; }
  void SetPitch(float p) { pitch_ = p; }

 private:
  std::string clipPath_;
  AudioClipPtr clip_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  bool playOnAwake_ = false;
  int channel_ = -1;
};

// Where sound is heard from; one on the main camera's object by custom.
class AudioListener : public Component {};

}  // namespace engine
