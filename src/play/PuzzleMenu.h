// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>

#include "engine/Component.h"

namespace engine {
class Object;
}

// The puzzle screen's small menu: the invisible home button or the slider
// opens it (back to the gallery, home, sound), and it closes by itself
// three seconds later.
class PuzzleMenu : public engine::Component {
 public:
  void Awake() override;

  void OnButtonHomeInvisible();
  void HideCanvasMenuPanel();
  void OnSliderOpenMenuPanel(float value);
  void OnButtonMenuPanel_Back();
  void OnButtonMenuPanel_Home();
  void OnButtonSoundOff();
  void OnButtonSoundOn();
  // The menu's sound buttons as the remembered choice has them.
  void ShowSoundChoice();
  void EnableCanvas(const std::string& s, bool b);
  void EnableImage(engine::Object* o, const std::string& s, bool b);

  // Called with true when the menu opens, false when it closes (the mascot
  // does not answer taps under it).
  std::function<void(bool)> onShown;

 private:
  void Shown(bool shown);
};
