// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/FirstRunComponents.h"

#include "engine/World.h"
#include "screens/PermissionScreens.h"
#include "screens/RegistrationScene.h"

// Registers four component types with the given registry, each under a text key spelled exactly
// like its class, so layouts and code share one name.
void RegisterFirstRunComponents(engine::ComponentRegistry& registry) {
  registry.Register<TipForParents>("TipForParents");
  registry.Register<Permissions>("Permissions");
  registry.Register<RegistrationScene>("RegistrationScene");
  registry.Register<ChoiceButton>("ChoiceButton");
}
