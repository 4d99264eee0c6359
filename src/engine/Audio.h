// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <deque>
#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/World.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class Log;
class Clock;

// A sound (WAV or OGG) by its resource path ("sounds/NAME"), decoded the
// first time it is played or its length is asked for, so a screen that names
// many sounds starts without decoding them all. Without a file (no mixer) it
// stays silent.
class AudioClip {
 public:
  AudioClip(std::string name, std::filesystem::path file, Log* log);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;
  const std::string& Name() const { return name_; }
  float Length() const;  // seconds
  // The decoded sound; null without a mixer or when the file cannot be read (logged once).
  Mix_Chunk* Chunk() const;
  bool Decoded() const { return tried_; }

 private:
  std::string name_;
  std::filesystem::path file_;
  Log* log_ = nullptr;
  mutable Mix_Chunk* chunk_ = nullptr;
  mutable bool tried_ = false;
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

// One sound that was started, as tests read it back.
struct PlayedSound {
  enum class Kind { OneShot, Source, Music };
  std::string clip;
  Kind kind = Kind::OneShot;
  float volume = 1.0f;
  float pan = 0.0f;  // -1 left … 1 right
  float pitch = 1.0f;
  bool loop = false;
  double time = 0.0;  // game time it started
};

// Sound through SDL2_mixer. The device opens on first use; without one (or
// with SDL's dummy driver) everything runs silent after a single warning, and
// clips still load and report their length so timings do not change.
class Audio : public System {
 public:
  static constexpr int kChannels = 32;

  Audio(Log& log, Clock& clock, World& world);
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Opens the device if that has not been tried yet; false when no mixer at all.
  bool Open();
  bool Silent() const { return silent_; }

  // Clips by resource path; a missing or unreadable one logs once and is null.
  // With a voice language set, "sounds/NAME" is first looked for as
  // "sounds/LANG/NAME" (the spoken clips of that language); the clip is named by
  // the file it came from.
  AudioClipPtr Load(const std::string& path);
  void SetVoiceLanguage(const std::string& code);
  const std::string& VoiceLanguage() const { return voice_; }

  // Plays once on a free channel, overlapping whatever plays; the channel or -1.
  int PlayOneShot(const AudioClipPtr& clip, float volume = 1.0f, float pan = 0.0f, float pitch = 1.0f);
  // Plays once at a world point, panned left or right by where it falls on screen.
  int PlayClipAtPoint(const AudioClipPtr& clip, const glm::vec3& worldPoint, float volume = 1.0f);
  // A source's own channel (loops when asked); the channel or -1.
  int PlayOnChannel(const AudioClipPtr& clip, float volume, bool loop, float pitch = 1.0f);
  void StopChannel(int channel);
  void SetChannelVolume(int channel, float volume);
  // Whether the channel still plays `clip` (started by this service).
  bool ChannelPlaying(int channel, const AudioClip* clip) const;

  // Music, looped. Playing the piece already playing changes nothing.
  void PlayMusic(const std::string& path, float volume = 1.0f);
  void StopMusic();
  const std::string& CurrentMusic() const { return musicPath_; }

  // Without it (sound off from the start) the device stays closed, its thread
  // asleep; wanting it again opens it and starts the screen's music.
  void SetDeviceWanted(bool wanted);
  bool DeviceWanted() const { return wanted_; }
  bool DeviceTried() const { return tried_; }

  // Multiplies every volume (0 silences everything).
  void SetMasterVolume(float v);
  float MasterVolume() const { return master_; }

  // The last kPlayedKept sounds started; older ones are only counted, so a
  // long session's memory stays flat.
  static constexpr size_t kPlayedKept = 4096;
  const std::deque<PlayedSound>& Played() const { return played_; }
  long long PlayedDropped() const { return playedDropped_; }
  void ClearPlayed() {
    played_.clear();
    playedDropped_ = 0;
  }

  // The screen's "music" key starts its music; a screen without one stops it.
  void OnScreenLoaded(const std::string& screen) override;
  // Starts music whose file was still on its way (the browser) once it is there.
  void PreUpdate() override;
  double IdleFor() const override { return comingMusic_.empty() ? kIdleForever : 0.0; }

 private:
  struct ChannelState {
    const AudioClip* clip = nullptr;
    AudioClipPtr hold;  // keeps the chunk alive while it plays
    double ends = 0.0;  // game time it ends; < 0 while looping
  };
  int Start(const AudioClipPtr& clip, float volume, float pan, bool loop, int channel);
  std::optional<std::filesystem::path> Find(const std::string& path, std::string& name) const;
  void StartMusic(const std::filesystem::path& file, float volume);
  void Record(const AudioClipPtr& clip, PlayedSound::Kind kind, float volume, float pan, float pitch, bool loop);
  void Record(PlayedSound sound);
  float ScreenPan(const glm::vec3& worldPoint) const;

  Log& log_;
  Clock& clock_;
  World& world_;
  bool tried_ = false;
  bool open_ = false;
  bool wanted_ = true;
  bool silent_ = false;
  bool ownsSubsystem_ = false;
  float master_ = 1.0f;
  std::map<std::string, std::weak_ptr<AudioClip>> cache_;
  std::map<std::string, bool> missing_;
  std::vector<ChannelState> channels_;
  std::deque<PlayedSound> played_;
  long long playedDropped_ = 0;
  Mix_Music* music_ = nullptr;
  std::string musicPath_;
  std::filesystem::path comingMusic_;  // its file, while it is on its way
  float comingVolume_ = 1.0f;
  float musicVolume_ = 1.0f;
  std::string voice_;
};

}  // namespace engine
