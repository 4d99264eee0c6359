// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/PlaySoundOnClick.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/SettingsStore.h"
#include "engine/UiElements.h"
#include "engine/World.h"

namespace {

// The listener pointer outlives its screen; only trust it while it is still a live component
// (ClickListenerWatch below clears it when the listener's object goes).
bool ListenerAlive(engine::World& world, engine::AudioListener* l) {
  if (!l) return false;
  const auto live = world.FindComponents<engine::AudioListener>(true);
  return std::find(live.begin(), live.end(), l) != live.end();
}

// Rides on the click listener's object and forgets the listener when it goes,
// so a later listener at the same address is never taken for the old one.
class ClickListenerWatch : public engine::Component {
 public:
  explicit ClickListenerWatch(engine::AudioListener* l) : watched_(l) {}
  void OnDestroy() override {
    if (PlaySoundOnClick::mListener == watched_) PlaySoundOnClick::mListener = nullptr;
  }

 private:
  engine::AudioListener* watched_;
};

// The first T on an object active in the screen, switched on or not: a
// listener or camera on a hidden object would keep every click silent.
template <class T>
T* FindOnActiveObject(engine::World& world) {
  for (T* c : world.FindComponents<T>(true)) {
    if (c->object().ActiveInHierarchy()) return c;
  }
  return nullptr;
}

}  // namespace

void PlaySoundOnClick::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  if (auto it = settings.find("audioClip"); it != settings.end() && it->is_string()) {
    audioClip = engine::Engine::Get().audio().Load(it->get<std::string>());
  }
  volume = settings.value("volume", volume);
  pitch = settings.value("pitch", pitch);
}

void PlaySoundOnClick::Awake() {
  Register("OnClickEvent", [this] { OnClickEvent(); });
  if (auto* button = object().GetComponent<engine::UiButton>()) seenClicks_ = button->clicks;
}

void PlaySoundOnClick::Update() {
  auto* button = object().GetComponent<engine::UiButton>();
  if (!button || button->clicks == seenClicks_) return;
  seenClicks_ = button->clicks;
  OnClickEvent();
}

void PlaySoundOnClick::OnEnable() {
  if (auto* button = object().GetComponent<engine::UiButton>()) seenClicks_ = button->clicks;
}

void PlaySoundOnClick::OnDisable() {
  // Our own Enabled() is already false when this component itself is switched off.
  Update();
}

void PlaySoundOnClick::OnClickEvent() {
  if (!Enabled()) return;
  PlaySound(audioClip, volume, pitch);
}

float PlaySoundOnClick::soundVolume() {
  if (!mLoaded) {
    auto& eng = engine::Engine::Get();
    eng.AddFamilyKeys({kVolumeKey});
    mGlobalVolume = eng.familySettings().GetFloat(kVolumeKey, 1.0f);
    mLoaded = true;
  }
  return mGlobalVolume;
}

void PlaySoundOnClick::soundVolume(float value) {
  if (value == mGlobalVolume) return;
  mLoaded = true;
  mGlobalVolume = value;
  auto& eng = engine::Engine::Get();
  eng.AddFamilyKeys({kVolumeKey});
  eng.familySettings().SetFloat(kVolumeKey, value);
}

engine::AudioSource* PlaySoundOnClick::PlaySound(const engine::AudioClipPtr& clip) {
  return PlaySound(clip, 1.0f, 1.0f);
}

engine::AudioSource* PlaySoundOnClick::PlaySound(const engine::AudioClipPtr& clip, float volume) {
  return PlaySound(clip, volume, 1.0f);
}

engine::AudioSource* PlaySoundOnClick::PlaySound(const engine::AudioClipPtr& clip, float volume, float pitch) {
  const float v = soundVolume() * volume;
  if (v <= 0.01f || !clip) return nullptr;

  auto& world = engine::Engine::Get().world();
  if (!ListenerAlive(world, mListener)) {
    mListener = FindOnActiveObject<engine::AudioListener>(world);
    if (!mListener) {
      engine::Camera* cam = engine::Camera::Main(world);
      if (!cam) cam = FindOnActiveObject<engine::Camera>(world);
      if (cam) mListener = cam->object().AddComponent<engine::AudioListener>();
    }
    if (mListener) mListener->object().AddComponent<ClickListenerWatch>(mListener);
  }
  if (!mListener || !mListener->Enabled() || !mListener->object().ActiveInHierarchy()) {
    return nullptr;
  }
  engine::Object& o = mListener->object();
  auto* source = o.GetComponent<engine::AudioSource>();
  if (!source) source = o.AddComponent<engine::AudioSource>();
  source->SetPitch(pitch);
  source->PlayOneShot(clip, v);
  return source;
}

void PlaySoundOnClick::ResetClassState() {
  mListener = nullptr;
  mLoaded = false;
  mGlobalVolume = 1.0f;
}
