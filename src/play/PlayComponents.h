// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace engine {
class ComponentRegistry;
}

// The puzzle screen's component types, by the names layouts and templates use.
void RegisterPlayComponents(engine::ComponentRegistry& registry);
