// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace engine {
class ComponentRegistry;
}

// "SmilikEvents" and "SmilikScript", by the names templates and layouts use.
void RegisterMascotComponents(engine::ComponentRegistry& registry);
