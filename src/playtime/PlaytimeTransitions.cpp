// SPDX-License-Identifier: GPL-3.0-or-later
#include "playtime/PlaytimeTransitions.h"

#include <nlohmann/json.hpp>

#include "content/Global.h"
#include "content/ScreenNames.h"
#include "content/ThemeTable.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "engine/TextureLoader.h"
#include "engine/UiElements.h"
#include "engine/World.h"

namespace {
// Runs the timed interludes before and after Playtime, and their sound cues. MaskingTransition
// prefetches the screen chosen by a stored counter, shows the swipe tip and then loads that
// screen, moving the counter on and leaving a static flag for the next screen to take. EndPlaytime
// waits and returns to the puzzles. StartEndPlaytime_Events loads its clips in Awake and registers
// the cues by name.
const char* const kCounterKey = "playTimeTypeCounter";
}

void MaskingTransition::Awake() {
  Register("ShowSwipeMessage", [this] { ShowSwipeMessage(); });
  Register("LoadPlayTime", [this] { LoadPlayTime(); });
  Invoke("ShowSwipeMessage", kSwipeMessageDelay);
  Invoke("LoadPlayTime", kLoadDelay);
  // Playtime's pictures decode while this interlude plays, and the tip's
  // mouse picture before it shows.
  auto& settings = engine().settings();
  // The counter is read just as LoadPlayTime reads it, and only LoadPlayTime moves it on, so the
  // prefetched screen is the one loaded later.
  world().PrefetchScreen(PlayTimeScreenFor(settings.HasKey(kCounterKey) ? settings.GetInt(kCounterKey, 1) : 1));
  if (auto* pictures = engine().textures()) pictures->Prefetch(kMouseSwipeTip);
}

void MaskingTransition::ShowSwipeMessage() {
  if (!ShowSwipeTip(world(), true)) engine().log().Warning("MaskingTransition: no canvas \"CanvasSwipeTip\"");
}

bool MaskingTransition::ShowSwipeTip(engine::World& world, bool on) {
  engine::Object* tip = world.FindAny("CanvasSwipeTip");
  engine::UiCanvas* canvas = tip ? tip->GetComponent<engine::UiCanvas>() : nullptr;
  if (!canvas) return false;
  // The swipe as the child makes it: with a finger or with the mouse.
  auto& engine = engine::Engine::Get();
  // Without an input object the platform's touch screen decides instead.
  const bool byTouch = engine.input() ? engine.input()->PointsByTouch() : engine.platform().HasTouchScreen();
  if (on && !byTouch) {
    engine::Object* picture = world.FindAny("ImageSwipeTip");
    if (auto* image = picture ? picture->GetComponent<engine::UiImage>() : nullptr) image->SetPicture(kMouseSwipeTip);
  }
  tip->SetActive(on);
  canvas->SetEnabled(on);
  return true;
}

bool MaskingTransition::TakeHintShown() {
  // Reading clears the flag, so a second call gives false until LoadPlayTime runs again.
  const bool shown = s_hintShown;
  s_hintShown = false;
  return shown;
}

std::string MaskingTransition::PlayTimeScreenFor(int counter) {
  const auto themes = ThemeTable::All();
  if (themes.empty()) return {};
  // With three themes, counters 1 to 3 pick entries 0 to 2, while 0 or 4 falls back to entry 0.
  const int k = counter >= 1 && counter <= static_cast<int>(themes.size()) ? counter : 1;
  return themes[static_cast<size_t>(k - 1)].playtime;
}

void MaskingTransition::LoadPlayTime() {
  auto& settings = engine().settings();
  const int counter = settings.HasKey(kCounterKey) ? settings.GetInt(kCounterKey, 1) : 1;
  const std::string screen = PlayTimeScreenFor(counter);
  // With three themes a counter of 2 becomes 3, and 3 goes back to 1.
  settings.SetInt(kCounterKey, counter >= ThemeTable::Count() ? 1 : counter + 1);
  settings.SaveInBackground();
  // Set before the load, so the flag is already there when the new screen asks for it.
  s_hintShown = true;
  world().LoadScreen(screen);
}

void EndPlaytime::Awake() {
  Register("LoadPuzzles", [this] { LoadPuzzles(); });
  Invoke("LoadPuzzles", kLoadDelay);
  world().PrefetchScreen(screen_names::kPuzzles);
}

void EndPlaytime::LoadPuzzles() { world().LoadScreen(screen_names::kPuzzles); }

void StartEndPlaytime_Events::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  // The order must match the clips array in Awake, because paths_ joins the two by index alone.
  const char* keys[5] = {"EndPlaytime_Music", "LetsPlay", "giggling", "seeYouSoon", "audioEmpty"};
  for (int i = 0; i < 5; ++i) {
    if (auto it = s.find(keys[i]); it != s.end() && it->is_string()) paths_[i] = it->get<std::string>();
  }
}

void StartEndPlaytime_Events::Awake() {
  engine::AudioClipPtr* clips[5] = {&EndPlaytime_Music, &LetsPlay, &giggling, &seeYouSoon, &audioEmpty};
  for (int i = 0; i < 5; ++i) {
    // A clip that is already set is kept, and one without a path stays null, which PlayCue passes
    // over.
    if (!paths_[i].empty() && !*clips[i]) *clips[i] = engine().audio().Load(paths_[i]);
  }
  Register("Lets_Play", [this] { Lets_Play(); });
  Register("kids_Giggling", [this] { kids_Giggling(); });
  Register("seeYou", [this] { seeYou(); });
  Register("EndPlaytimeMusic", [this] { EndPlaytimeMusic(); });
}

void StartEndPlaytime_Events::PlayCue(const engine::AudioClipPtr& clip) {
  // With the sound off, audioEmpty is played in place of the cue.
  const engine::AudioClipPtr& play = Global::bSoundOn ? clip : audioEmpty;
  if (!play) return;
  const engine::Camera* cam = engine::Camera::Main(world());
  // The sound is placed at the main camera, or at this object when there is no camera.
  const glm::vec3 at = cam ? cam->object().Position() : object().Position();
  engine().audio().PlayClipAtPoint(play, at);
}
