// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "engine/Component.h"

namespace testutil {

// The interface demo screen's controller (on its mascot): the button plays the
// mascot's laugh and a burst, the controls report to the status line, and the
// laugh's event calls Beep.
class UiDemoController : public engine::Component {
 public:
  void Awake() override;
  int beeps = 0;

 private:
  void Status(const std::string& text);
};

}  // namespace testutil
