// SPDX-License-Identifier: GPL-3.0-or-later
#include "mascot/MascotComponents.h"

#include "engine/World.h"
#include "mascot/SmilikEvents.h"

// Ties the two type names to factories, so layouts and templates can create these components.
void RegisterMascotComponents(engine::ComponentRegistry& registry) {
  registry.Register<SmilikEvents>("SmilikEvents");
  registry.Register<SmilikScript>("SmilikScript");
}
