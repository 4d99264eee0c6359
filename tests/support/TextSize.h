// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UiSystem.h"

namespace testutil {

// A text of a screen set smaller than a reader should have to read.
struct SmallText {
  std::string object, text;
  int pixels = 0;
};

// Every text of the drawn canvases, shown or hidden in a panel, whose letters
// come out under `minPixels` at the current output size (after the shrinking
// a text does to fit its box).
inline std::vector<SmallText> TextsUnder(engine::Engine& eng, int minPixels) {
  std::vector<SmallText> out;
  auto& ui = eng.ui();
  for (engine::UiCanvas* canvas : ui.Canvases()) {
    if (!canvas->IsRoot()) continue;
    for (const auto& at : ui.Layout(*canvas, true)) {
      auto* text = at.object->GetComponent<engine::UiText>();
      if (!text || text->GetText().empty()) continue;
      const auto fit = text->Measure(at);
      if (fit.pixelSize < minPixels) out.push_back({at.object->Name(), fit.shown.substr(0, 40), fit.pixelSize});
    }
  }
  return out;
}

}  // namespace testutil
