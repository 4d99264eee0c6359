// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/UiElements.h"

// Swings the "_Focus" value of its image's material with game time, and puts
// the value it found back when switched off.
class PrismEffect : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

  float rate = 1.0f;  // radians of phase per second, -10 … 10
  engine::UiImage* mWidget = nullptr;
  float mDefault = 0.0f;

 private:
  void Find();
};

// Shows its object while the toggle it is bound to is on.
class ToggledObject : public engine::Component {
 public:
  void Awake() override;
  void OnToggle(bool on);
};

// Lets presses through its element to whatever lies behind it.
class IgnoreRaycast : public engine::Component, public engine::UiRaycastFilter {
 public:
  bool IsRaycastLocationValid(glm::vec2 screen, const engine::Camera* camera) override;
};

// Adds the text a control passes to the end of a label ("text": the label's object).
class AppendCharacter : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void AppendText(const std::string& textToAppend);

  engine::UiText* text = nullptr;

 private:
  std::string textName_;
};
