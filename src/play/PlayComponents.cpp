// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/PlayComponents.h"

#include "engine/World.h"
#include "play/DynamicImageBehaviour.h"
#include "play/Main.h"
#include "play/PuzzleMenu.h"
#include "play/PuzzleVeil.h"
#include "play/ScreenVeil.h"
#include "play/StarBar.h"
#include "play/StuckHelp.h"
#include "play/TargetBehaviour.h"

// Fills the given registry with eight component types, each under a string literal that equals its
// class name, plus one template key; because the names are literals, renaming a class leaves the
// name that layouts ask for as it was.
void RegisterPlayComponents(engine::ComponentRegistry& registry) {
  registry.Register<Main>("Main");
  // The mascot Main makes: its pictures decode with the screen's.
  registry.AddTemplateKey("mascot");
  registry.Register<DynamicImageBehaviour>("DynamicImageBehaviour");
  registry.Register<TargetBehaviour>("TargetBehaviour");
  registry.Register<ScreenVeil>("ScreenVeil");
  registry.Register<StuckHelpCue>("StuckHelpCue");
  registry.Register<StarBar>("StarBar");
  registry.Register<PuzzleVeil>("PuzzleVeil");
  registry.Register<PuzzleMenu>("PuzzleMenu");
}
