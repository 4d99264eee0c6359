// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/AudioSource.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"

namespace engine {

// Plays an object's clip through the shared Audio service, remembering only the channel number it
// got and asking Audio whether that channel still carries the clip.
void AudioSource::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  clipPath_ = s.value("clip", clipPath_);
  loop_ = s.value("loop", loop_);
  volume_ = s.value("volume", volume_);
  pitch_ = s.value("pitch", pitch_);
  playOnAwake_ = s.value("playOnAwake", playOnAwake_);
}

void AudioSource::Awake() {
  // A clip set before this runs wins over the configured path.
  if (!clip_ && !clipPath_.empty()) clip_ = engine().audio().Load(clipPath_);
  if (playOnAwake_ && Enabled() && object().ActiveInHierarchy()) Play();
}

void AudioSource::SetClip(const std::string& path) {
  clipPath_ = path;
  clip_ = engine().audio().Load(path);
}

void AudioSource::Play() {
  if (!clip_) return;
  // Play takes a new channel, so a looping earlier run would otherwise continue with its number
  // lost.
  Stop();
  channel_ = engine().audio().PlayOnChannel(clip_, volume_, loop_, pitch_);
}

void AudioSource::Stop() {
  // Once our clip ends, Audio may give the channel to another sound, which must not be cut off.
  if (channel_ >= 0 && clip_ && engine().audio().ChannelPlaying(channel_, clip_.get())) {
    engine().audio().StopChannel(channel_);
  }
  channel_ = -1;
}

bool AudioSource::IsPlaying() const {
  return channel_ >= 0 && clip_ && engine().audio().ChannelPlaying(channel_, clip_.get());
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
  // The channel is not kept, so Stop leaves one-shots playing; volume 0.5 with scale 0.5 gives
  // 0.25.
  engine().audio().PlayOneShot(clip, volume_ * volumeScale, 0.0f, pitch_);
}

void AudioSource::SetVolume(float v) {
  volume_ = v;
  if (IsPlaying()) engine().audio().SetChannelVolume(channel_, v);
}

}  // namespace engine
