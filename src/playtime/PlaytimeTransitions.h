// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "engine/Audio.h"
#include "engine/Component.h"

// The start transition: shows the swipe hint, then loads the next themed
// Playtime screen in rotation.
class MaskingTransition : public engine::Component {
 public:
  static constexpr float kSwipeMessageDelay = 8.5f;
  static constexpr float kLoadDelay = 12.5f;

  void Awake() override;
  void ShowSwipeMessage();
  void LoadPlayTime();

  // The Playtime screen for a rotation counter value: theme k of the table
  // for 1 … N, the first theme for anything else.
  static std::string PlayTimeScreenFor(int counter);

  // Shows or hides the screen's "CanvasSwipeTip"; where the child points with
  // the mouse rather than a finger its picture shows the swipe made with a mouse.
  static bool ShowSwipeTip(engine::World& world, bool on);
  static constexpr const char* kMouseSwipeTip = "ui/swipe_tip_mouse.png";
  // True once, when the Playtime screen now starting follows this transition
  // (whose hint the child has just seen).
  static bool TakeHintShown();
  static void ResetClassState() { s_hintShown = false; }

 private:
  static inline bool s_hintShown = false;
};

// The end transition: back to the puzzles after a short farewell.
class EndPlaytime : public engine::Component {
 public:
  static constexpr float kLoadDelay = 7.0f;

  void Awake() override;
  void LoadPuzzles();
};

// The voice and music cues the transitions' animations call.
class StartEndPlaytime_Events : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;

  void Lets_Play() { PlayCue(LetsPlay); }
  void kids_Giggling() { PlayCue(giggling); }
  void seeYou() { PlayCue(seeYouSoon); }
  void EndPlaytimeMusic() { PlayCue(EndPlaytime_Music); }

  engine::AudioClipPtr EndPlaytime_Music;
  engine::AudioClipPtr LetsPlay;
  engine::AudioClipPtr giggling;
  engine::AudioClipPtr seeYouSoon;
  engine::AudioClipPtr audioEmpty;

 private:
  void PlayCue(const engine::AudioClipPtr& clip);
  std::string paths_[5];
};
