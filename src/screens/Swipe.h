// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>

namespace engine {
class Input;
}

// A sideways swipe by the first finger down, or by the mouse on a desktop.
// Presses are handed out before a screen's update, so a control lifted on at
// the end of a swipe asks ReleaseEndsASwipe and does nothing.
class SwipeTracker {
 public:
  // Reads this frame's input: +1 for a swipe to the right that ended now,
  // -1 to the left, 0 for none.
  int Follow(const engine::Input& input, float minPixels);
  bool ReleaseEndsASwipe(const engine::Input& input, float minPixels) const;

 private:
  int Ended(float x, float minPixels) const;
  float start_ = 0.0f;
  bool mouse_ = false;
  // The finger whose beginning was seen; one that comes and goes within a
  // single frame never is, and is a tap.
  std::optional<int64_t> finger_;
};
