// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace engine {
class ComponentRegistry;
}

// The home screen's, gate's, information window's and small interface
// scripts' component types, by the names layouts use.
void RegisterScreenComponents(engine::ComponentRegistry& registry);
