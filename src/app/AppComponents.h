// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace app {

// Every component type of the app's layers, by the names layouts use (the
// engine's own are registered by the engine).
void RegisterAppComponents(engine::ComponentRegistry& registry);

}  // namespace app
