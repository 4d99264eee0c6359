// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace engine {
class ComponentRegistry;
}

// The registration and storage-permission screens' component types.
void RegisterFirstRunComponents(engine::ComponentRegistry& registry);
