// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace engine {
class World;
}

// A control that cannot be pressed is drawn greyed, which would make the
// current page or choice look faded. Screens that disable the current choice
// lay a marker (a sibling element that takes no presses) over it instead: the
// marker takes the control's rectangle and, when it has a text child, the label.
namespace selection_marker {

// Places the active object `marker` over the active control `control`,
// `grow` reference pixels wider on every side; false when either is missing
// or they do not share a parent.
bool PlaceOver(engine::World& world, const std::string& marker, const std::string& control, const std::string& label,
               float grow = 0.0f);

}  // namespace selection_marker
