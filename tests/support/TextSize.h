// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UiElements.h"
#include "engine/UiSystem.h"

namespace testutil {

// Calls `visit` for every text of the root canvases, shown or hidden in a
// panel, with what it shows in its box (after the shrinking a text does to
// fit); an empty text only with `empty`, for a test that fills it.
inline void ForEachText(
    engine::Engine& eng,
    const std::function<void(const engine::UiLaidOut&, engine::UiText&, const engine::UiText::Fit&)>& visit,
    bool empty = false) {
  auto& ui = eng.ui();
  for (engine::UiCanvas* canvas : ui.Canvases()) {
    if (!canvas->IsRoot()) continue;
    for (const auto& at : ui.Layout(*canvas, true)) {
      auto* text = at.object->GetComponent<engine::UiText>();
      if (!text || (text->GetText().empty() && !empty)) continue;
      visit(at, *text, text->Measure(at));
    }
  }
}

// A text of a screen set smaller than a reader should have to read.
struct SmallText {
  std::string object, text;
  int pixels = 0;
};

// Every text whose letters come out under `minPixels` at the current output size.
inline std::vector<SmallText> TextsUnder(engine::Engine& eng, int minPixels) {
  std::vector<SmallText> out;
  ForEachText(eng, [&](const engine::UiLaidOut& at, engine::UiText&, const engine::UiText::Fit& fit) {
    if (fit.pixelSize < minPixels) out.push_back({at.object->Name(), fit.shown.substr(0, 40), fit.pixelSize});
  });
  return out;
}

// Every text that does not fit its box, as a line to report.
inline std::vector<std::string> TextsOverflowing(engine::Engine& eng) {
  std::vector<std::string> out;
  ForEachText(eng, [&](const engine::UiLaidOut& at, engine::UiText&, const engine::UiText::Fit& fit) {
    if (!fit.fits)
      out.push_back(at.object->Name() + ": \"" + fit.shown + "\" needs " + std::to_string(fit.need.x) + "x" +
                    std::to_string(fit.need.y) + ", its box is " + std::to_string(fit.box.x) + "x" +
                    std::to_string(fit.box.y));
  });
  return out;
}

}  // namespace testutil
