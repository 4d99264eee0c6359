// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace engine {

void FramePacer::Reset(double now) {
  last_ = now - interval_;
  lastTaken_ = now;
  next_ = now;
  promised_ = 0.0;
}

bool FramePacer::Due(double now, bool inputWaiting) const {
  if (now >= next_) return true;
  return inputWaiting && now >= EarliestStep();
}

float FramePacer::BeginStep(double now, float maxRealDelta) {
  const double elapsed = std::max(0.0, now - lastTaken_);
  // Frames that follow each other keep to a regular grid, so one late frame
  // is made up by the next; a step after a longer pause starts the grid anew.
  const double step = Pace();
  const double onGrid = last_ + step;
  last_ = (now - onGrid < step && onGrid <= now) ? onGrid : now;
  lastTaken_ = now;
  const double allowed = std::max(static_cast<double>(maxRealDelta), promised_);
  return static_cast<float>(std::min(elapsed, allowed));
}

void FramePacer::RecordDrawn(double now) {
  const double after = std::max(0.0, now - last_);
  drawnAfter_[drawnCount_++ % kRecentFrames] = after;
  const double most = std::max(0.0, interval_ - kPhaseSpare);
  const size_t n = std::min(drawnCount_, kRecentFrames);
  const double longest = *std::max_element(drawnAfter_.begin(), drawnAfter_.begin() + static_cast<std::ptrdiff_t>(n));
  const double wanted = std::min(most, longest + kPhaseMargin);
  if (after > phase_) {
    // Late anyway; the frames after it keep to it, so only this one is late.
    phase_ = std::min(most, after);
  } else if (wanted < phase_) {
    // Eased back, a little each frame: a frame a little early is not seen.
    phase_ = std::max(wanted, phase_ - kPhaseEase);
  }
}

double FramePacer::ShowAt() const { return last_ + phase_; }

void FramePacer::EndStep(double idleFor) {
  promised_ = std::isfinite(idleFor) ? std::max(0.0, idleFor) : kNever;
  if (promised_ <= 0.0) {
    next_ = last_ + Pace();
  } else if (std::isfinite(promised_)) {
    next_ = std::max(lastTaken_ + promised_, last_ + interval_);
  } else {
    next_ = kNever;
  }
}

}  // namespace engine
