// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace engine {

// Game time and the frame delta. The app loop feeds real time (clamped, so a
// stall does not turn into one huge step); tests feed a fixed step.
class Clock {
 public:
  static constexpr float kMaxRealDelta = 0.1f;

  // Game seconds since start; the same value for the whole frame.
  float Time() const { return static_cast<float>(time_); }
  double TimeExact() const { return time_; }
  // Game seconds since the previous frame.
  float Delta() const { return delta_; }
  uint64_t Frame() const { return frame_; }

  void Advance(float delta) {
    delta_ = delta < 0.0f ? 0.0f : delta;
    time_ += delta_;
    ++frame_;
  }
  void AdvanceReal(float realDelta) { Advance(realDelta > kMaxRealDelta ? kMaxRealDelta : realDelta); }

 private:
  double time_ = 0.0;
  float delta_ = 0.0f;
  uint64_t frame_ = 0;
};

}  // namespace engine
