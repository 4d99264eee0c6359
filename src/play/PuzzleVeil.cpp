// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/PuzzleVeil.h"

#include "engine/Object.h"
#include "engine/World.h"
#include "play/PuzzleUi.h"
#include "play/ScreenVeil.h"

// Whitens the puzzle screen between puzzles by setting the ScreenVeil's alpha and tinting the home
// button along with it. Prepare has to run first, since Dim and Undim reuse the button it finds;
// SetAlpha looks its object up on each call.
void PuzzleVeil::Prepare() {
  buttonHome = world().FindAny("ButtonHomeInvisible");
  SetAlpha(0.0f);
  imageFader = world().FindAny("ImageFader");
  puzzleui::SetImageColor(imageFader, colorTransparent);
}

void PuzzleVeil::SetAlpha(float alpha) {
  engine::Object* o = world().FindAny("GOInBetweenScenes");
  auto* veil = o ? o->GetComponent<ScreenVeil>() : nullptr;
  if (!veil) return;
  veil->color = glm::vec4(1.0f, 1.0f, 1.0f, alpha);
}

void PuzzleVeil::Dim() {
  SetAlpha(0.2f);
  puzzleui::SetImageColor(buttonHome, color10PercTransparent);
}

void PuzzleVeil::Undim() {
  SetAlpha(0.0f);
  puzzleui::SetImageColor(buttonHome, colorWhite);
}
