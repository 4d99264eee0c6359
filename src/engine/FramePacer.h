// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstddef>
#include <limits>

namespace engine {

// When the frame loop steps the world, and how far one step may move the
// game clock. A step is due at the world's next change (World::IdleFor) or
// when input arrives, never sooner than one frame interval after the last
// step, so frames never come faster than the display shows them. Loop
// drivers (the native loop that sleeps between steps, a browser that calls
// back once a display frame) ask the same questions. Times are real seconds
// on any steady clock.
class FramePacer {
 public:
  static constexpr double kNever = std::numeric_limits<double>::infinity();

  // The shortest time between two steps (0: no limit).
  void SetInterval(double seconds) { interval_ = seconds > 0.0 ? seconds : 0.0; }
  double Interval() const { return interval_; }
  // While only slow things move, a step every `seconds` is enough (at most
  // the frame interval counts); input still steps one frame interval on.
  void SetPace(double seconds) { pace_ = seconds > 0.0 ? seconds : 0.0; }
  // The time between steps while things move.
  double Pace() const { return pace_ > interval_ ? pace_ : interval_; }

  // The first step happens at once.
  void Reset(double now);

  // Whether to step now: the next step's time is reached, or input waits and
  // a frame interval has passed since the last step.
  bool Due(double now, bool inputWaiting) const;
  // The time of the next step without input (kNever: only input brings one).
  double NextStep() const { return next_; }
  // The time of the next step should input arrive.
  double EarliestStep() const { return last_ + interval_; }

  // Records a step taken at `now`; returns the game time it may advance: the
  // real time since the last step, up to `maxRealDelta`, or further as far
  // as the world said it would stay unchanged.
  float BeginStep(double now, float maxRealDelta);
  // After the step: the world stays unchanged for `idleFor` game seconds (0:
  // it needs the next frame; infinity: until input).
  void EndStep(double idleFor);
  // A step is due by `at` at the latest (a time limit), whatever the world says.
  void DueBy(double at) {
    if (at < next_) next_ = at;
  }

  // Frames that follow each other are shown at one steady phase of the grid.
  // Shown as soon as each is drawn, a frame that took less work than the one
  // before would reach the screen sooner after it and one that took more
  // later: without vsync the intervals on screen wobble by the difference
  // (by 3 to 4 ms, at times, in a puzzle). The phase follows the longest
  // recent work: it rises only with a frame drawn later than it (that one is
  // late; the next keep the rhythm) and eases back once such frames are gone.
  //
  // Records how long after its grid time this step's frame was drawn.
  void RecordDrawn(double now);
  // When to show the frame of this step (never later than the next step).
  double ShowAt() const;

  static constexpr size_t kRecentFrames = 240;
  static constexpr double kPhaseMargin = 0.0015;  // s past the recent longest work
  static constexpr double kPhaseSpare = 0.0025;   // s left before the next step at least
  static constexpr double kPhaseEase = 0.00003;   // s sooner a frame, at most, easing back

 private:
  double interval_ = 0.0;
  double pace_ = 0.0;
  double last_ = -kNever;   // when the last step was due (a regular grid while frames follow each other)
  double lastTaken_ = 0.0;  // when it was actually taken
  double next_ = 0.0;
  double promised_ = 0.0;                           // game seconds the world said it could idle
  std::array<double, kRecentFrames> drawnAfter_{};  // seconds after the grid time, a ring
  size_t drawnCount_ = 0;
  double phase_ = 0.0;
};

}  // namespace engine
