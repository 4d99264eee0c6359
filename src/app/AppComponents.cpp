// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppComponents.h"

#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/World.h"
#include "mascot/MascotComponents.h"
#include "motion/MotionComponents.h"
#include "play/PlayComponents.h"
#include "playtime/PlaytimeComponents.h"
#include "screens/CloseGuard.h"
#include "screens/FirstRunComponents.h"
#include "screens/Gallery.h"
#include "screens/ParentCorner.h"
#include "screens/PlaySoundOnClick.h"
#include "screens/ScreenComponents.h"
#include "store/Family.h"

namespace app {

// Gives the registry the app's component types, so that layouts can create them by name. The close
// guard and the choice of preference files come first, then each layer adds its own types through
// its own function, and Gallery and ParentCorner are added here directly.
void RegisterAppComponents(engine::ComponentRegistry& registry) {
  CloseGuard::Install();
  // The registry can also be filled without an engine; the key and file setup is then skipped,
  // because it goes through Engine::Get().
  if (engine::Engine::Exists()) {
    // The family's choices leave the first player's file before any child's files are chosen.
    engine::Engine::Get().AddFamilyKeys({Global::SOUND_ON_KEY, PlaySoundOnClick::kVolumeKey});
    Family::UseFirstChildsFiles();
  }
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
