// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/Swipe.h"

#include <cmath>

#include "engine/Input.h"

// The distance must exceed minPixels. From start 100 with minPixels 50, 160 gives 1, 40 gives -1
// and 150 gives 0.
int SwipeTracker::Ended(float x, float minPixels) const {
  const float d = x - start_;
  return d > minPixels ? 1 : d < -minPixels ? -1 : 0;
}

int SwipeTracker::Follow(const engine::Input& input, float minPixels) {
  const auto& touches = input.Touches();
  if (!touches.empty()) {
    const engine::Touch& t = touches.front();
    // A touch drops a mouse press in progress, so that press cannot end as a swipe later.
    mouse_ = false;
    int way = 0;
    if (t.phase == engine::TouchPhase::Began) {
      finger_ = t.id;
      start_ = t.position.x;
    } else if (t.phase == engine::TouchPhase::Ended) {
      // Only the finger whose beginning set start_ can end a swipe; for another one start_ would
      // belong to a different press.
      if (finger_ == t.id) {
        way = Ended(t.position.x, minPixels);
      } else {
        start_ = t.position.x;
      }
      finger_.reset();
    } else if (t.phase == engine::TouchPhase::Canceled) {
      finger_.reset();
    }
    return way;
  }
  int way = 0;
  // Changes are taken in order, so a press and release within one frame are measured too.
  for (const engine::PointerChange& c : input.PointerChanges()) {
    if (c.action == engine::PointerAction::Down) {
      mouse_ = true;
      start_ = c.position.x;
    } else if (c.action == engine::PointerAction::Up && mouse_) {
      mouse_ = false;
      way = Ended(c.position.x, minPixels);
    }
  }
  return way;
}

// Must be asked before Follow handles the same frame, because Follow forgets the finger or mouse
// press on release. It changes no state itself.
bool SwipeTracker::ReleaseEndsASwipe(const engine::Input& input, float minPixels) const {
  const auto& touches = input.Touches();
  if (!touches.empty()) {
    const engine::Touch& t = touches.front();
    return t.phase == engine::TouchPhase::Ended && finger_ == t.id && std::abs(t.position.x - start_) > minPixels;
  }
  if (!mouse_) return false;
  for (const engine::PointerChange& c : input.PointerChanges()) {
    if (c.action == engine::PointerAction::Up && std::abs(c.position.x - start_) > minPixels) return true;
  }
  return false;
}
