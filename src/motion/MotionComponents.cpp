// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/MotionComponents.h"

#include "engine/World.h"
#include "motion/Effects.h"
#include "motion/Movers.h"

// Ties each component class to the name it is registered under. Layouts refer to these strings, so
// renaming one breaks the layouts that use it.
void RegisterMotionComponents(engine::ComponentRegistry& registry) {
  registry.Register<AutoMover>("AutoMover");
  registry.Register<PathMover>("PathMover");
  registry.Register<PrismEffect>("PrismEffect");
  registry.Register<ToggledObject>("ToggledObject");
  registry.Register<IgnoreRaycast>("IgnoreRaycast");
  registry.Register<AppendCharacter>("AppendCharacter");
}
