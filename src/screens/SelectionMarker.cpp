// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/SelectionMarker.h"

#include "engine/Object.h"
#include "engine/UiElements.h"
#include "engine/World.h"
#include "screens/UiSwitch.h"

namespace selection_marker {

// Everything is copied afresh from the control, so repeated calls do not add up the growth. A
// marker without a text child still counts as placed.
bool PlaceOver(engine::World& world, const std::string& marker, const std::string& control, const std::string& label,
               float grow) {
  engine::Object* m = world.Find(marker);
  engine::Object* c = world.Find(control);
  // Anchors and offsets are relative to the parent, so copied values only land on the same spot
  // under the same parent.
  if (!m || !c || m->Parent() != c->Parent()) return false;
  auto* from = c->GetComponent<engine::UiRect>();
  auto* to = m->GetComponent<engine::UiRect>();
  if (!from || !to) return false;
  to->anchorMin = from->anchorMin;
  to->anchorMax = from->anchorMax;
  // With grow 4, offsets (10, 10) and (50, 30) become (6, 6) and (54, 34).
  to->offsetMin = from->offsetMin - glm::vec2(grow);
  to->offsetMax = from->offsetMax + glm::vec2(grow);
  to->portrait = from->portrait;
  if (to->portrait) {
    to->portrait->offsetMin -= glm::vec2(grow);
    to->portrait->offsetMax += glm::vec2(grow);
  }
  to->shortPlace = from->shortPlace;
  if (to->shortPlace) {
    to->shortPlace->offsetMin -= glm::vec2(grow);
    to->shortPlace->offsetMax += glm::vec2(grow);
  }
  to->pivot = from->pivot;
  to->raycast = false;
  // Only the first child that has a text control gets the label.
  for (const auto& child : m->Children()) {
    if (ui_switch::SetText(child.get(), label)) break;
  }
  return true;
}

}  // namespace selection_marker
