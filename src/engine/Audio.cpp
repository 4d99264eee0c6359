// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/JsonRead.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/Browser.h"
#endif

namespace engine {

namespace {
// The mixer's functions. Outside the browser SDL_mixer (and the decoders and
// synthesiser it links) is loaded when the sound device first opens, not at
// every start; a start with the sound off never loads it.
struct MixApi {
  int (*OpenAudio)(int, Uint16, int, int);
  void (*CloseAudio)();
  int (*QuerySpec)(int*, Uint16*, int*);
  int (*Init)(int);
  int (*AllocateChannels)(int);
  Mix_Chunk* (*LoadWAV_RW)(SDL_RWops*, int);
  void (*FreeChunk)(Mix_Chunk*);
  Mix_Music* (*LoadMUS)(const char*);
  void (*FreeMusic)(Mix_Music*);
  int (*PlayChannelTimed)(int, Mix_Chunk*, int, int);
  int (*PlayMusic)(Mix_Music*, int);
  int (*HaltChannel)(int);
  int (*HaltMusic)();
  int (*Volume)(int, int);
  int (*VolumeMusic)(int);
  int (*SetPanning)(int, Uint8, Uint8);
};

// Set once the mixer is loaded; every call below an open device goes through it.
const MixApi* g_mix = nullptr;

// The mixer, loaded on the first call; nullptr (and the reason) when it cannot be.
const MixApi* LoadMixer(std::string* why) {
  static MixApi api{};
  static std::string error;
  static bool tried = false;
  if (!tried) {
    tried = true;
#ifdef __EMSCRIPTEN__
    api = {&Mix_OpenAudio,        &Mix_CloseAudio,       &Mix_QuerySpec,   &Mix_Init,
           &Mix_AllocateChannels, &Mix_LoadWAV_RW,       &Mix_FreeChunk,   &Mix_LoadMUS,
           &Mix_FreeMusic,        &Mix_PlayChannelTimed, &Mix_PlayMusic,   &Mix_HaltChannel,
           &Mix_HaltMusic,        &Mix_Volume,           &Mix_VolumeMusic, &Mix_SetPanning};
#else
    void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* e = dlerror();
      error = std::string("cannot load SDL_mixer: ") + (e ? e : "?");
    } else {
      std::string missing;
      auto bind = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)> >(dlsym(lib, name));
        if (!fn) missing += std::string(missing.empty() ? "" : ", ") + name;
      };
      bind(api.OpenAudio, "Mix_OpenAudio");
      bind(api.CloseAudio, "Mix_CloseAudio");
      bind(api.QuerySpec, "Mix_QuerySpec");
      bind(api.Init, "Mix_Init");
      bind(api.AllocateChannels, "Mix_AllocateChannels");
      bind(api.LoadWAV_RW, "Mix_LoadWAV_RW");
      bind(api.FreeChunk, "Mix_FreeChunk");
      bind(api.LoadMUS, "Mix_LoadMUS");
      bind(api.FreeMusic, "Mix_FreeMusic");
      bind(api.PlayChannelTimed, "Mix_PlayChannelTimed");
      bind(api.PlayMusic, "Mix_PlayMusic");
      bind(api.HaltChannel, "Mix_HaltChannel");
      bind(api.HaltMusic, "Mix_HaltMusic");
      bind(api.Volume, "Mix_Volume");
      bind(api.VolumeMusic, "Mix_VolumeMusic");
      bind(api.SetPanning, "Mix_SetPanning");
      if (!missing.empty()) error = "SDL_mixer lacks " + missing;
    }
#endif
    if (error.empty()) g_mix = &api;
  }
  if (!g_mix && why) *why = error;
  return g_mix;
}
}  // namespace

namespace {
// The rate the content's clips are made at (tools/contentgen/Sounds.cpp):
// loading one then needs no resampling, which at twice the rate took 56 ms
// for the home screen's music, in its first frame.
constexpr int kFrequency = 22050;
// About 23 ms of sound per mix, so a tap is heard as soon as at 44.1 kHz.
constexpr int kChunkSamples = 512;

// Adding 0.5 rounds to the nearest step of the mixer's 0 to 128: 0.7 becomes 89.6 and then 90.
Uint8 ToMixVolume(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }
}  // namespace

AudioClip::AudioClip(std::string name, std::filesystem::path file, Log* log)
    : name_(std::move(name)), file_(std::move(file)), log_(log) {}

Mix_Chunk* AudioClip::Chunk() const {
  if (tried_) return chunk_;
  if (file_.empty()) {
    tried_ = true;
    return nullptr;
  }
  // Still on its way (the browser): silent this time, played once it is there.
  if (Resources::Arrival(file_) == 0) return nullptr;
  // No mixer yet (the sound is off): decoded once it opens.
  if (!g_mix || !g_mix->QuerySpec(nullptr, nullptr, nullptr)) return nullptr;
  tried_ = true;
  // The mixer thread is held off while a clip loads: loads racing it failed now and then.
  SDL_LockAudio();
  chunk_ = g_mix->LoadWAV_RW(SDL_RWFromFile(file_.string().c_str(), "rb"), 1);
  SDL_UnlockAudio();
  if (!chunk_ && log_) log_->Warning("sound: cannot read " + file_.string() + ": " + Mix_GetError());
  return chunk_;
}

AudioClip::~AudioClip() {
  if (chunk_) g_mix->FreeChunk(chunk_);
}

float AudioClip::Length() const {
  if (!Chunk()) return 0.0f;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!g_mix || !g_mix->QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return 0.0f;
  const int bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
  return static_cast<float>(chunk_->alen) / static_cast<float>(freq * channels * bytesPerSample);
}

Audio::Audio(Log& log, Clock& clock, World& world) : log_(log), clock_(clock), world_(world) { world_.AddSystem(this); }

Audio::~Audio() {
  if (open_) {
    g_mix->HaltChannel(-1);
    g_mix->HaltMusic();
  }
  channels_.clear();
  if (music_) g_mix->FreeMusic(music_);
  music_ = nullptr;
  // Chunks still held elsewhere must not outlive the mixer.
  for (auto& [name, weak] : cache_) {
    if (auto clip = weak.lock()) log_.Warning("sound: clip " + name + " outlives the mixer");
  }
  if (open_) g_mix->CloseAudio();
  if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {
// SDL picks its sample converters on the first conversion it builds, without a
// lock; the device thread and a load can race there and a clip then fails to
// load now and then. Build one conversion here, before any device exists.
void ChooseConvertersNow() {
  SDL_AudioCVT cvt;
  SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 2, kFrequency, AUDIO_F32SYS, 2, kFrequency);
}
}  // namespace

void Audio::SetDeviceWanted(bool wanted) {
  wanted_ = wanted;
  if (!wanted || tried_) return;
  Open();
  // The music the screen asked for while the device was closed.
  if (!musicPath_.empty() && !music_ && comingMusic_.empty() && open_) {
    std::string name;
    if (auto file = Find(musicPath_, name)) {
      comingMusic_ = *file;
      comingVolume_ = musicVolume_;
    }
  }
}

bool Audio::Open() {
  if (tried_) return open_;
  if (!wanted_) return false;
  tried_ = true;
  std::string noMixer;
  if (!LoadMixer(&noMixer)) {
    silent_ = true;
    channels_.assign(kChannels, {});
    log_.Warning("sound: " + noMixer + "; running silent");
    return false;
  }
  ChooseConvertersNow();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) ownsSubsystem_ = true;
  std::string why;
  if (ownsSubsystem_ && g_mix->OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkSamples) == 0) {
    open_ = true;
  } else {
    why = SDL_GetError();
    // No device: mix into the dummy driver so clips still load and time the same.
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      ownsSubsystem_ = true;
      if (g_mix->OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkSamples) == 0) open_ = true;
    }
  }
  const char* driver = open_ ? SDL_GetCurrentAudioDriver() : nullptr;
  if (!open_) {
    silent_ = true;
    log_.Warning("sound: no audio device (" + why + "); running silent");
  } else if (!why.empty() || (driver && (std::string(driver) == "dummy" || std::string(driver) == "disk"))) {
    silent_ = true;
    log_.Warning(std::string("sound: no audio device") + (why.empty() ? "" : " (" + why + ")") + "; running silent");
  }
  if (open_) {
    g_mix->Init(MIX_INIT_OGG);
    g_mix->AllocateChannels(kChannels);
  }
  channels_.assign(kChannels, {});
  return open_;
}

AudioClipPtr Audio::Load(const std::string& path) {
  if (path.empty()) return nullptr;
  if (auto it = cache_.find(path); it != cache_.end()) {
    if (auto clip = it->second.lock()) return clip;
  }
  if (missing_.count(path)) return nullptr;
  Open();
  std::string name;
  auto file = Find(path, name);
  if (!file) {
    missing_[path] = true;
    log_.Warning("sound: no clip \"" + path + "\"");
    return nullptr;
  }
  // A clip loaded while the device waits to be wanted decodes once it opens.
  auto clip = std::make_shared<AudioClip>(name, open_ || !tried_ ? *file : std::filesystem::path(), &log_);
  cache_[path] = clip;
  return clip;
}

void Audio::SetVoiceLanguage(const std::string& code) {
  if (code == voice_) return;
  voice_ = code;
#ifdef __EMSCRIPTEN__
  web::UseVoice(code);
#endif
  // Clips already handed out play on; the next load finds the new voice.
  cache_.clear();
  missing_.clear();
}

void Audio::Record(const AudioClipPtr& clip, PlayedSound::Kind kind, float volume, float pan, float pitch, bool loop) {
  Record({clip->Name(), kind, volume, pan, pitch, loop, clock_.TimeExact()});
}

void Audio::Record(PlayedSound sound) {
  if (played_.size() >= kPlayedKept) {
    played_.pop_front();
    ++playedDropped_;
  }
  played_.push_back(std::move(sound));
}

int Audio::Start(const AudioClipPtr& clip, float volume, float pan, bool loop, int channel) {
  if (!Open() && channels_.empty()) channels_.assign(kChannels, {});
  if (channel < 0) {
    // A free channel by game time; the oldest one-shot gives way when all are busy.
    const double now = clock_.TimeExact();
    int oldest = -1;
    double oldestEnd = 1e300;
    for (int i = 0; i < static_cast<int>(channels_.size()); ++i) {
      const auto& c = channels_[static_cast<size_t>(i)];
      if (!c.clip || (c.ends >= 0.0 && c.ends <= now)) {
        channel = i;
        break;
      }
      if (c.ends >= 0.0 && c.ends < oldestEnd) {
        oldestEnd = c.ends;
        oldest = i;
      }
    }
    if (channel < 0) channel = oldest;
    if (channel < 0) {
      log_.Warning("sound: every channel is busy; " + clip->Name() + " not played");
      return -1;
    }
  }
  auto& state = channels_[static_cast<size_t>(channel)];
  state.clip = clip.get();
  state.hold = clip;
  state.ends = loop ? -1.0 : clock_.TimeExact() + clip->Length();
  if (open_ && clip->Chunk()) {
    g_mix->Volume(channel, ToMixVolume(volume * master_));
    const float p = std::clamp(pan, -1.0f, 1.0f);
    g_mix->SetPanning(channel, static_cast<Uint8>(255.0f * std::min(1.0f, 1.0f - p)),
                      static_cast<Uint8>(255.0f * std::min(1.0f, 1.0f + p)));
    if (g_mix->PlayChannelTimed(channel, clip->Chunk(), loop ? -1 : 0, -1) < 0) {
      log_.Warning("sound: cannot play " + clip->Name() + ": " + Mix_GetError());
    }
  }
  return channel;
}

int Audio::PlayOneShot(const AudioClipPtr& clip, float volume, float pan, float pitch) {
  if (!clip || (open_ && !clip->Chunk())) return -1;  // an unreadable file plays nothing
  // Recorded only after the check above, so an unreadable clip leaves no entry. Pitch goes into
  // the record but not to Start.
  Record(clip, PlayedSound::Kind::OneShot, volume, pan, pitch, false);
  return Start(clip, volume, pan, false, -1);
}

int Audio::PlayClipAtPoint(const AudioClipPtr& clip, const glm::vec3& worldPoint, float volume) {
  // The pan is worked out once, at the start; later movement of the point or camera does not
  // change it.
  return PlayOneShot(clip, volume, ScreenPan(worldPoint));
}

int Audio::PlayOnChannel(const AudioClipPtr& clip, float volume, bool loop, float pitch) {
  if (!clip || (open_ && !clip->Chunk())) return -1;
  Record(clip, PlayedSound::Kind::Source, volume, 0.0f, pitch, loop);
  return Start(clip, volume, 0.0f, loop, -1);
}

void Audio::StopChannel(int channel) {
  if (channel < 0 || channel >= static_cast<int>(channels_.size())) return;
  if (open_) g_mix->HaltChannel(channel);
  channels_[static_cast<size_t>(channel)] = {};
}

void Audio::SetChannelVolume(int channel, float volume) {
  if (open_ && channel >= 0 && channel < static_cast<int>(channels_.size())) {
    g_mix->Volume(channel, ToMixVolume(volume * master_));
  }
}

bool Audio::ChannelPlaying(int channel, const AudioClip* clip) const {
  if (channel < 0 || channel >= static_cast<int>(channels_.size()) || !clip) return false;
  const auto& c = channels_[static_cast<size_t>(channel)];
  // The clip is compared because the channel may since have gone to another sound.
  return c.clip == clip && (c.ends < 0.0 || c.ends > clock_.TimeExact());
}

void Audio::PlayMusic(const std::string& path, float volume) {
  if (path == musicPath_) return;
  StopMusic();
  Open();
  std::string name;
  auto file = Find(path, name);
  if (!file) {
    log_.Warning("sound: no music \"" + path + "\"");
    return;
  }
  musicPath_ = path;
  musicVolume_ = volume;
  Record({path, PlayedSound::Kind::Music, volume, 0.0f, 1.0f, true, clock_.TimeExact()});
  if (!open_) return;
  if (Resources::Arrival(*file) == 0) {
    comingMusic_ = *file;
    comingVolume_ = volume;
    return;
  }
  StartMusic(*file, volume);
}

std::optional<std::filesystem::path> Audio::Find(const std::string& path, std::string& name) const {
  // The chosen language's spoken clip, else the clip itself; in the browser
  // one that is still on its way counts (it plays once it is there).
  const Resources& res = world_.engine().resources();
  if (!voice_.empty() && path.rfind("sounds/", 0) == 0) {
    const std::string spoken = "sounds/" + voice_ + "/" + path.substr(7);
    auto file = res.Locate(spoken);
    if (!file) file = res.Coming(spoken);
    if (file) {
      name = spoken;
      return file;
    }
  }
  name = path;
  auto file = res.Locate(path);
  return file ? file : res.Coming(path);
}

void Audio::StartMusic(const std::filesystem::path& file, float volume) {
  SDL_LockAudio();
  music_ = g_mix->LoadMUS(file.string().c_str());
  SDL_UnlockAudio();
  if (!music_) {
    log_.Warning("sound: cannot read " + file.string() + ": " + Mix_GetError());
    return;
  }
  g_mix->VolumeMusic(ToMixVolume(volume * master_));
  if (g_mix->PlayMusic(music_, -1) < 0) log_.Warning(std::string("sound: music: ") + Mix_GetError());
}

void Audio::PreUpdate() {
  if (comingMusic_.empty() || Resources::Arrival(comingMusic_) == 0) return;
  const auto file = std::exchange(comingMusic_, {});
  if (Resources::Arrival(file) > 0) {
    StartMusic(file, comingVolume_);
  } else {
    log_.Warning("sound: music " + file.string() + " did not arrive");
  }
}

void Audio::StopMusic() {
  comingMusic_.clear();
  if (open_) g_mix->HaltMusic();
  if (music_) g_mix->FreeMusic(music_);
  music_ = nullptr;
  musicPath_.clear();
}

void Audio::SetMasterVolume(float v) {
  master_ = std::clamp(v, 0.0f, 1.0f);
  if (!open_) return;
  g_mix->Volume(-1, ToMixVolume(master_));
  g_mix->VolumeMusic(ToMixVolume(master_));
}

void Audio::OnScreenLoaded(const std::string& screen) {
  std::string music;
  if (auto text = world_.engine().resources().ReadText("screens/" + screen)) {
    auto doc = engine::ParseJsonOrDiscarded(*text);
    if (doc.is_object() && doc.contains("music") && doc["music"].is_string()) {
      music = doc["music"].get<std::string>();
    }
  }
  if (music.empty()) {
    StopMusic();
  } else {
    PlayMusic(music);
  }
}

float Audio::ScreenPan(const glm::vec3& worldPoint) const {
  const Camera* camera = Camera::Main(world_);
  if (!camera) return 0.0f;
  const float width = camera->ScreenSize().x;
  if (width <= 0.0f) return 0.0f;
  const glm::vec3 screen = camera->WorldToScreenPoint(worldPoint);
  // Maps 0..width to -1..1: x 768 on a width of 1024 gives 0.5. Points off the screen are held at
  // full left or right.
  return std::clamp(screen.x / width * 2.0f - 1.0f, -1.0f, 1.0f);
}

}  // namespace engine
