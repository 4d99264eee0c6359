// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "engine/Component.h"

// Loads a screen by its position in the build order: at start (levelToLoad > 0)
// or on a click, stepping by incrementOnClick and never back to position 0.
class LoadNextLevel : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Start() override;
  void OnClickEvent();

  // The position a click goes to from `current` among `count` screens.
  static int ClickTarget(int current, int count, int increment);

  int levelToLoad = 0;
  int incrementOnClick = 1;
};

// Keeps its object alive across screen loads for the rest of the run.
class MakePersistent : public engine::Component {
 public:
  void Start() override;
};
