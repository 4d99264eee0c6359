// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace engine {
class ComponentRegistry;
}

// The Playtime screens' component types (and the physics ones they use), by
// the names layouts and templates use.
void RegisterPlaytimeComponents(engine::ComponentRegistry& registry);
