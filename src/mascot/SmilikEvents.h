// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "mascot/Smilik.h"

class Smilik;
namespace engine {
class Animator;
class Object;
}  // namespace engine

// Sits on the "SmileyPrefab" character: makes it touchable, drives the idle
// timer, forwards taps, and offers the sound operations that the character's
// animation events call.
class SmilikEvents : public engine::Component {
 public:
  static constexpr const char* kCounterKey = "smilikSoundTypeCounter";

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  double IdleFor() const override;
  void OnDestroy() override;
  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnPointerDrag(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e) override;

  void PlaySound_Correct();
  void PlaySound_Incorrect();
  void PlaySound_OnTap();
  void PlaySound_FinishedPuzzle();
  void PlaySound_FinishedPuzzle_DancingHands();
  void PlaySound_FinishedPuzzle_Clapping();
  void PlaySound_Amazing();
  void PlaySound_Fabulous();
  void PlaySound_Fantastic();
  void PlaySound_FinishedPuzzle_GoodJob();

  // The next praise of the ten-phrase rotation; advances and saves the counter.
  engine::AudioClipPtr GetAudioClip();

  Smilik* m_smilik = nullptr;

  engine::AudioClipPtr audioClipsmilikCorrectAnswer;
  engine::AudioClipPtr audioClipsmilikWrongAnswer;
  engine::AudioClipPtr audioClipsmilik_OnTap;
  engine::AudioClipPtr audioClipsmilik_uhaa;
  engine::AudioClipPtr audioClipsmilik_DancingHands;
  engine::AudioClipPtr audioClipsmilik_Clapping;
  engine::AudioClipPtr audioClipsmilik_Amazing;
  engine::AudioClipPtr audioClipsmilik_Fabulous;
  engine::AudioClipPtr audioClipsmilik_Fantastic;
  engine::AudioClipPtr audioClipsmilik_GoodWork;
  engine::AudioClipPtr audioClipsmilik_GreatJob;
  engine::AudioClipPtr audioClipsmilik_IamProudOfYou;
  engine::AudioClipPtr audioClipsmilik_Impressive;
  engine::AudioClipPtr audioClipsmilik_NiceWork;
  engine::AudioClipPtr audioClipsmilik_outstanding;
  engine::AudioClipPtr audioClipsmilik_ThatWasFun;

 private:
  void PlayClip(const engine::AudioClipPtr& clip);
  void PlayPraise();
  void AddTouchOutline();
};

// Puts a still copy of the character on a screen, with no behaviour.
class SmilikScript : public engine::Component {
 public:
  static constexpr float kOffsetX = 7.0f;
  static constexpr float kOffsetY = -4.0f;
  static constexpr float SMILIK_LAYERZ = -7.5f;

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  // Places the character again whenever the screen changes size.
  void LateUpdate() override;
  // The size changes only with a window event, which brings a frame of its own.
  double IdleFor() const override { return engine::kIdleForever; }
  // Puts the character at its spot, or, where a control of the screen would
  // cover it there (a narrow or turned screen), at the first free spot along
  // the bottom or the sides of the view.
  void Place();

  engine::Object* copy = nullptr;
  engine::Animator* animator = nullptr;

 private:
  // The character's template; named in the layout so that reading the layout
  // ahead (the first screen) finds its pictures too.
  std::string template_ = "SmileyPrefab";
  std::unique_ptr<Smilik> mascot_;
  glm::vec3 spot_{0.0f};
  glm::vec2 placedFor_{0.0f};
};
