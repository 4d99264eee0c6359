// SPDX-License-Identifier: GPL-3.0-or-later
#include "playtime/CSBurst.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "content/Global.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/World.h"

namespace {
// Carries out a burst and the timed removal of what it leaves behind. Configure stores prefab
// names and sound paths, Awake turns the paths into clips, and BurstMe destroys the object while
// spawning effects and playing sounds at that moment. CSBlows adds a push on the objects tagged
// "Burstable". Each effect gets a PlaytimeTimedDestroy, which sleeps until its shrinking or its
// end is due.
std::vector<std::string> ReadPaths(const nlohmann::json& s, const char* key) {
  std::vector<std::string> out;
  auto it = s.find(key);
  if (it == s.end()) return out;
  if (it->is_string()) out.push_back(it->get<std::string>());
  if (it->is_array()) {
    for (const auto& p : *it) {
      if (p.is_string()) out.push_back(p.get<std::string>());
    }
  }
  return out;
}

std::vector<engine::AudioClipPtr> LoadClips(engine::Engine& e, const std::vector<std::string>& paths) {
  std::vector<engine::AudioClipPtr> clips;
  for (const auto& p : paths) {
    // Clips that fail to load are left out, so PlayOneOf can pick any entry without a null check.
    if (auto clip = e.audio().Load(p)) clips.push_back(std::move(clip));
  }
  return clips;
}
}  // namespace

void CSBurst::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  burstPrefab = s.value("burstPrefab", burstPrefab);
  specialEffectPrefab = s.value("specialEffectPrefab", specialEffectPrefab);
  specialEffectSpan = s.value("specialEffectSpan", specialEffectSpan);
  // Without the key the paths already set stay; ReadPaths alone would return an empty list and
  // wipe them.
  if (s.contains("burstSound")) burstSoundPaths_ = ReadPaths(s, "burstSound");
  if (s.contains("specialEffectSound")) specialSoundPaths_ = ReadPaths(s, "specialEffectSound");
}

void CSBurst::Awake() {
  // Clips assigned before Awake take precedence over the configured paths.
  if (burstSound.empty()) burstSound = LoadClips(engine(), burstSoundPaths_);
  if (specialEffectSound.empty()) specialEffectSound = LoadClips(engine(), specialSoundPaths_);
}

void CSBurst::BurstMe() {
  object().Destroy();  // at the end of the frame; the object is still here below
  if (!burstPrefab.empty()) MakeEffect(burstPrefab, kBurstEffectLife);
  if (Global::bSoundOn) PlayOneOf(burstSound);
  if (!specialEffectPrefab.empty()) MakeEffect(specialEffectPrefab, specialEffectSpan);
  if (Global::bSoundOn) PlayOneOf(specialEffectSound);
}

// The effect is a separate object with its own lifetime, so it outlasts the burst object. It takes
// over the position but not the rotation, which is set to identity.
void CSBurst::MakeEffect(const std::string& prefab, float life) {
  engine::Object* fx = world().Instantiate(prefab);
  if (!fx) return;
  fx->SetPosition(object().Position());
  fx->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  fx->AddComponent<PlaytimeTimedDestroy>(life);
}

void CSBurst::PlayOneOf(const std::vector<engine::AudioClipPtr>& clips) {
  if (clips.empty()) return;
  // The index relies on Range leaving out its upper bound: three clips give 0, 1 or 2.
  const auto& clip = clips[static_cast<size_t>(engine().random().Range(0, static_cast<int>(clips.size())))];
  engine::Camera* cam = engine::Camera::Main(world());
  engine::AudioSource* source = cam ? cam->object().GetComponent<engine::AudioSource>() : nullptr;
  // Sound goes through the main camera's source when there is one, so it does not depend on the
  // object being destroyed.
  if (source) {
    source->PlayOneShot(clip);
  } else {
    engine().audio().PlayOneShot(clip);
  }
}

void CSBlows::Configure(const nlohmann::json& s) {
  CSBurst::Configure(s);
  burstForce = s.value("burstForce", burstForce);
}

void CSBlows::BurstMe() {
  CSBurst::BurstMe();
  DoBlow();
}

void CSBlows::DoBlow() {
  const glm::vec3 from = object().Position();
  for (engine::Object* o : world().FindAllWithTag("Burstable")) {
    // The push is one step's worth of the force at 60 steps a second, given at
    // once: a continuous force for one step would push harder the longer the frame.
    if (auto* body = o->GetComponent<engine::Rigidbody>()) {
      // The push grows with the offset: 2 units away at force 150 gives 2 * 150 / 60 = 5. The
      // bursting object itself has offset 0 and gets none.
      body->AddImpulse((o->Position() - from) * burstForce * kBlowStep);
    }
  }
  engine().log().Info("DoBlow()");
}

void PlaytimeTimedDestroy::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  seconds_ = s.value("seconds", seconds_);
  spread_ = std::max(0.0f, s.value("spread", spread_));
  shrinkTime_ = std::max(0.0f, s.value("shrinkTime", shrinkTime_));
}

void PlaytimeTimedDestroy::Awake() {
  // With seconds 10 and spread 4 the end falls between 10 and 14 s from now.
  const float extra = spread_ > 0.0f ? engine().random().Range(0.0f, spread_) : 0.0f;
  due_ = engine().clock().TimeExact() + seconds_ + extra;
}

// Time until Update has work: 10 s left with a shrinkTime of 2 allows 8 s of rest. Once shrinking,
// it returns 0 because the scale changes every frame.
double PlaytimeTimedDestroy::IdleFor() const {
  if (shrinking_) return 0.0;
  const double left = due_ - engine().clock().TimeExact();
  return std::max(0.0, shrinkTime_ > 0.0f ? left - shrinkTime_ : left);
}

void PlaytimeTimedDestroy::Update() {
  const double now = engine().clock().TimeExact();
  // The small tolerance lets a wake-up that lands a hair early still count as due.
  if (now + 1e-6 >= due_) {
    object().Destroy();
    return;
  }
  const double left = due_ - now;
  if (shrinkTime_ <= 0.0f || left > shrinkTime_) return;
  if (!shrinking_) {
    shrinking_ = true;
    // Stored once when shrinking begins. Each frame scales from this value, not from the already
    // reduced one, so 0.5 s left of 2 s gives a quarter of the size.
    fullScale_ = object().LocalScale();
  }
  object().SetLocalScale(fullScale_ * static_cast<float>(left / shrinkTime_));
}
