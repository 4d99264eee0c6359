// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/LoadNextLevel.h"

#include <nlohmann/json.hpp>

#include "engine/Object.h"
#include "engine/World.h"

void LoadNextLevel::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  levelToLoad = settings.value("levelToLoad", levelToLoad);
  incrementOnClick = settings.value("incrementOnClick", incrementOnClick);
}

void LoadNextLevel::Awake() {
  Register("OnClickEvent", [this] { OnClickEvent(); });
}

void LoadNextLevel::Start() {
  if (levelToLoad > 0 && world().BuildOrder().size() >= 2) world().LoadScreen(levelToLoad);
}

int LoadNextLevel::ClickTarget(int current, int count, int increment) {
  const int t = current + increment;
  if (t < 1) return count - 1;
  if (t < count) return t;
  return 1;
}

void LoadNextLevel::OnClickEvent() {
  const int n = static_cast<int>(world().BuildOrder().size());
  if (n == 0) return;
  world().LoadScreen(ClickTarget(world().CurrentScreenIndex(), n, incrementOnClick));
}

void MakePersistent::Start() {
  // Only a root object survives a screen load.
  if (object().Parent()) object().SetParent(nullptr, true);
  object().SetPersistent(true);
}
