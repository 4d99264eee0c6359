// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "engine/Component.h"

// Loads a screen by its name: at start (levelToLoad) or on a click
// (loadOnClick). Screens are named, never counted: a screen added to the
// build order must not move where a button leads.
class LoadNextLevel : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Start() override;
  void OnClickEvent();

  std::string levelToLoad;
  std::string loadOnClick;
};

// Keeps its object alive across screen loads for the rest of the run.
class MakePersistent : public engine::Component {
 public:
  void Start() override;
};
