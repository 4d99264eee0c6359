// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppComponents.h"

#include "engine/World.h"
#include "mascot/MascotComponents.h"
#include "motion/MotionComponents.h"
#include "play/PlayComponents.h"
#include "playtime/PlaytimeComponents.h"
#include "screens/CloseGuard.h"
#include "screens/FirstRunComponents.h"
#include "screens/Gallery.h"
#include "screens/ParentCorner.h"
#include "screens/ScreenComponents.h"

namespace app {

void RegisterAppComponents(engine::ComponentRegistry& registry) {
  CloseGuard::Install();
  RegisterScreenComponents(registry);
  RegisterFirstRunComponents(registry);
  RegisterMotionComponents(registry);
  RegisterMascotComponents(registry);
  RegisterPlayComponents(registry);
  RegisterPlaytimeComponents(registry);
  registry.Register<Gallery>("Gallery");
  registry.Register<ParentCorner>("ParentCorner");
}

}  // namespace app
