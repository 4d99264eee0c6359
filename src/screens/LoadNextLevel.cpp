// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/LoadNextLevel.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"

// Loads screens by name and keeps objects alive across such loads. Configure takes the names from
// the settings, skipping with an error one that is not a string; Awake ties the click event to its
// handler. An empty name loads nothing: at start silently, on a click with a warning.
void LoadNextLevel::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  for (const char* key : {"levelToLoad", "loadOnClick"}) {
    auto it = settings.find(key);
    if (it == settings.end()) continue;
    if (!it->is_string()) {
      engine().log().Error(std::string("LoadNextLevel: \"") + key + "\" must name a screen, not count one");
      continue;
    }
    (std::string(key) == "levelToLoad" ? levelToLoad : loadOnClick) = it->get<std::string>();
  }
  // The old key is reported but its value is not used.
  if (settings.contains("incrementOnClick")) {
    engine().log().Error("LoadNextLevel: \"incrementOnClick\" is gone; name the screen in \"loadOnClick\"");
  }
}

void LoadNextLevel::Awake() {
  Register("OnClickEvent", [this] { OnClickEvent(); });
}

void LoadNextLevel::Start() {
  if (!levelToLoad.empty()) world().LoadScreen(levelToLoad);
}

void LoadNextLevel::OnClickEvent() {
  if (loadOnClick.empty()) {
    engine().log().Warning("LoadNextLevel: a click on " + object().Name() + " names no screen");
    return;
  }
  world().LoadScreen(loadOnClick);
}

void MakePersistent::Start() {
  // Only a root object survives a screen load.
  if (object().Parent()) object().SetParent(nullptr, true);
  // Set after the detach above, as the flag needs a root object.
  object().SetPersistent(true);
}
