// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace engine {
class ComponentRegistry;
}

// The movers' and small effects' component types, by the names layouts use.
void RegisterMotionComponents(engine::ComponentRegistry& registry);
