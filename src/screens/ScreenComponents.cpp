// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/ScreenComponents.h"

#include "engine/World.h"
#include "screens/Calculator.h"
#include "screens/CoverCameraView.h"
#include "screens/FamilyCorner.h"
#include "screens/GoodNight.h"
#include "screens/InfoModalWindow.h"
#include "screens/KIPO_HomeScreen.h"
#include "screens/LanguageChoice.h"
#include "screens/LoadNextLevel.h"
#include "screens/PlaySoundOnClick.h"

// Ties each component class to the text name by which layouts ask for it. The strings are a
// contract with the layout data: a class may be renamed freely in code, but changing its string
// here breaks each layout that still uses the old one. A new component for layouts needs its
// header and a line here.
void RegisterScreenComponents(engine::ComponentRegistry& registry) {
  registry.Register<KIPO_HomeScreen>("KIPO_HomeScreen");
  registry.Register<Calculator>("Calculator");
  registry.Register<InfoModalWindow>("InfoModalWindow");
  registry.Register<PlaySoundOnClick>("PlaySoundOnClick");
  registry.Register<LoadNextLevel>("LoadNextLevel");
  registry.Register<MakePersistent>("MakePersistent");
  registry.Register<CoverCameraView>("CoverCameraView");
  registry.Register<AnchorToCameraView>("AnchorToCameraView");
  registry.Register<GoodNight>("GoodNight");
  registry.Register<FamilyCorner>("FamilyCorner");
  registry.Register<LanguageChoice>("LanguageChoice");
}
