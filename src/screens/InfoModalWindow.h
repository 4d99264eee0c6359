// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "engine/Component.h"

namespace engine {
class Object;
}

// The information window for parents, the canvas "CanvasInfoModalWindow" over
// the cover "PanelTransparentCover". Its mail and web buttons go through the gate.
class InfoModalWindow : public engine::Component {
 public:
  void Awake() override;

  void OnButtonClose();
  void OnButtonMail();
  void OnButtonWebsiteLink();
  void ShowCalculator();
  void EnableCanvas(const std::string& s, bool b);
  void EnableImage(engine::Object* o, const std::string& s, bool b);
};
