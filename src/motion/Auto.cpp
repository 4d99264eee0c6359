// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Auto.h"

#include <algorithm>
#include <cmath>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/World.h"

using engine::NextFrame;
using engine::Object;
using engine::Routine;

namespace {
constexpr float kTwoPi = 6.2831855f;

float Delta() { return engine::Engine::Get().clock().Delta(); }
float GameTime() { return engine::Engine::Get().clock().Time(); }

// A tween may run on another component's scheduler than its object's own, so
// it checks that the object still stands before each write.
bool Alive(const Object* o) { return o && engine::Engine::Get().world().IsAlive(o); }

// Linear blend of the four components, normalised; the target is flipped
// when needed so the blend takes the shorter arc.
glm::quat Blend(const glm::quat& from, glm::quat to, float p) {
  // Easers may overshoot, and the clamp keeps the blend between its two ends.
  p = std::clamp(p, 0.0f, 1.0f);
  // A quaternion and its negative are the same rotation, so flipping the sign changes only the
  // path and not where it ends.
  if (glm::dot(from, to) < 0.0f) to = -to;
  const float q = 1.0f - p;
  glm::quat r(from.w * q + to.w * p, from.x * q + to.x * p, from.y * q + to.y * p, from.z * q + to.z * p);
  // A straight blend falls inside the unit sphere. Halfway between two rotations 90 degrees apart
  // its length is about 0.92, which would not be a pure rotation without this step.
  return glm::normalize(r);
}

Routine MoveRoutine(Object* t, glm::vec3 target, float duration, Easer ease) {
  // The object may already be gone when the body first runs. The From forms also pass null on
  // purpose to get a routine that ends here.
  if (!Alive(t)) co_return;
  if (!ease) ease = Ease::Linear;  // an empty easer would throw mid-move
  float elapsed = 0.0f;
  const glm::vec3 start = t->LocalPosition();
  const glm::vec3 range = target - start;
  // A duration of zero or less skips the loop, so the division below never sees it and the target
  // is written at once.
  while (elapsed < duration) {
    // The time is added before the first write, so the first step already moves the object. The
    // cap makes the last progress exactly 1: with a duration of 1 and frames of 0.4, elapsed is
    // 0.4, 0.8 and 1.
    elapsed = std::min(elapsed + Delta(), duration);
    const float p = ease(elapsed / duration);
    // Computed from the fixed start each time, so rounding does not build up. Nothing clamps p, so
    // an easer that overshoots carries the object past the target for a while.
    t->SetLocalPosition(start + range * p);
    co_await NextFrame{};
    // The object can be destroyed during the wait, so the pointer must be checked again before it
    // is used.
    if (!Alive(t)) co_return;
  }
  // Written whatever the easer returned for 1, so the move ends exactly on the target.
  t->SetLocalPosition(target);
}

Routine ScaleRoutine(Object* t, glm::vec3 target, float duration, Easer ease) {
  if (!Alive(t)) co_return;
  if (!ease) ease = Ease::Linear;  // an empty easer would throw mid-move
  float elapsed = 0.0f;
  const glm::vec3 start = t->LocalScale();
  // The range is taken per axis, so a scale that differs between axes changes each at its own rate
  // and all arrive together.
  const glm::vec3 range = target - start;
  while (elapsed < duration) {
    elapsed = std::min(elapsed + Delta(), duration);
    const float p = ease(elapsed / duration);
    t->SetLocalScale(start + range * p);
    co_await NextFrame{};
    if (!Alive(t)) co_return;
  }
  t->SetLocalScale(target);
}

Routine RotateRoutine(Object* t, float duration, glm::quat target, Easer ease) {
  if (!Alive(t)) co_return;
  if (!ease) ease = Ease::Linear;  // an empty easer would throw mid-move
  float elapsed = 0.0f;
  const glm::quat start = t->LocalRotation();
  while (elapsed < duration) {
    elapsed = std::min(elapsed + Delta(), duration);
    const float p = ease(elapsed / duration);
    // Each frame blends from the rotation at the start, not from the current one, so the easer
    // alone decides the pace.
    t->SetLocalRotation(Blend(start, target, p));
    co_await NextFrame{};
    if (!Alive(t)) co_return;
  }
  // Blend may have ended on the negated target. This write leaves the object with the quaternion
  // the caller gave.
  t->SetLocalRotation(target);
}

Routine CurveRoutine(Object* t, float duration, Easer ease, glm::vec3 control, glm::vec3 target) {
  if (!Alive(t)) co_return;
  if (!ease) ease = Ease::Linear;  // an empty easer would throw mid-move
  float elapsed = 0.0f;
  const glm::vec3 start = t->LocalPosition();
  while (elapsed < duration) {
    elapsed = std::min(elapsed + Delta(), duration);
    const float p = ease(elapsed / duration);
    const float q = 1.0f - p;
    // The three weights add up to 1. At p = 0.5 they are 0.25, 0.5 and 0.25, so a start of (0, 0),
    // a control of (2, 4) and a target of (4, 0) give (2, 2): the path bends towards the control
    // point without reaching it.
    t->SetLocalPosition(start * (q * q) + control * 2.0f * q * p + target * (p * p));
    co_await NextFrame{};
    if (!Alive(t)) co_return;
  }
  t->SetLocalPosition(target);
}

Routine ShakeRoutine(Object* t, float duration, glm::vec3 amount) {
  if (!Alive(t)) co_return;
  // The resting position is read once. Anything else that moves the object during the shake is
  // overwritten, and the end puts it back here.
  const glm::vec3 start = t->LocalPosition();
  glm::vec3 shake(0.0f);
  auto& random = engine::Engine::Get().random();
  while (duration > 0.0f) {
    duration -= Delta();
    // One draw per axis, x then y then z, so a seeded run repeats exactly.
    shake.x = random.Range(-amount.x, amount.x);
    shake.y = random.Range(-amount.y, amount.y);
    shake.z = random.Range(-amount.z, amount.z);
    // Each offset is added to the resting position and not to the last one, so the object cannot
    // drift away.
    t->SetLocalPosition(start + shake);
    co_await NextFrame{};
    if (!Alive(t)) co_return;
  }
  t->SetLocalPosition(start);
}

Routine WaitRoutine(float duration) {
  // The time is taken off before each wait. A wait of 0.5 with frames of 0.2 leaves 0.3, 0.1 and
  // -0.1, so it takes three frames. Zero or less ends without waiting.
  while (duration > 0.0f) {
    duration -= Delta();
    co_await NextFrame{};
  }
}

// The condition is tested before the first wait, so one that already holds costs no frame. After
// that it is called once per frame.
Routine WaitUntilRoutine(Predicate predicate) {
  // An empty condition can never become true; treat it as met rather than hang.
  if (!predicate) co_return;
  while (!predicate()) co_await NextFrame{};
}

// The fraction of the current period, in [0, 1).
float LoopFraction(float duration, float offsetPercent) {
  // The offset is scaled to seconds first. With a duration of 4, a time of 9 and an offset of
  // 0.25, u is 2.5 and the fraction 0.5. The division needs a positive duration, which Auto::Loop
  // checks.
  const float u = (GameTime() + duration * offsetPercent) / duration;
  // floor rounds downwards, so a negative offset wraps as well: -0.25 becomes 0.75.
  return u - std::floor(u);
}

float WaveSine(float duration, float offsetPercent) {
  // One full turn per period: zero at the start, 1 after a quarter and -1 after three quarters.
  // Callers must rule out a duration of zero.
  return std::sin(kTwoPi * (GameTime() + duration * offsetPercent) / duration);
}
}  // namespace

// Move.
Routine Auto::MoveTo(Object* t, glm::vec3 target, float duration, Easer ease) {
  return MoveRoutine(t, target, duration, std::move(ease));
}
Routine Auto::MoveTo(Object* t, glm::vec3 target, float duration) { return MoveTo(t, target, duration, Ease::Linear); }
Routine Auto::MoveTo(Object* t, glm::vec3 target, float duration, EaseType ease) {
  return MoveTo(t, target, duration, Ease::FromType(ease));
}

Routine Auto::MoveFrom(Object* t, glm::vec3 target, float duration, Easer ease) {
  // A dead object still yields a routine that can be scheduled. The null pointer makes it end at
  // its first check.
  if (!Alive(t)) return MoveTo(nullptr, target, duration, std::move(ease));
  // The current position must be read before the next line overwrites it, since it becomes the
  // target of the tween.
  const glm::vec3 back = t->LocalPosition();
  t->SetLocalPosition(target);
  return MoveTo(t, back, duration, std::move(ease));
}
Routine Auto::MoveFrom(Object* t, glm::vec3 target, float duration) {
  return MoveFrom(t, target, duration, Ease::Linear);
}
Routine Auto::MoveFrom(Object* t, glm::vec3 target, float duration, EaseType ease) {
  return MoveFrom(t, target, duration, Ease::FromType(ease));
}

// Scale.
Routine Auto::ScaleTo(Object* t, glm::vec3 target, float duration, Easer ease) {
  return ScaleRoutine(t, target, duration, std::move(ease));
}
Routine Auto::ScaleTo(Object* t, glm::vec3 target, float duration) {
  return ScaleTo(t, target, duration, Ease::Linear);
}
Routine Auto::ScaleTo(Object* t, glm::vec3 target, float duration, EaseType ease) {
  return ScaleTo(t, target, duration, Ease::FromType(ease));
}

Routine Auto::ScaleFrom(Object* t, glm::vec3 target, float duration, Easer ease) {
  if (!Alive(t)) return ScaleTo(nullptr, target, duration, std::move(ease));
  const glm::vec3 back = t->LocalScale();
  // This happens in the call itself, so the object shows the given scale even before the routine
  // is scheduled.
  t->SetLocalScale(target);
  return ScaleTo(t, back, duration, std::move(ease));
}
Routine Auto::ScaleFrom(Object* t, glm::vec3 target, float duration) {
  return ScaleFrom(t, target, duration, Ease::Linear);
}
Routine Auto::ScaleFrom(Object* t, glm::vec3 target, float duration, EaseType ease) {
  return ScaleFrom(t, target, duration, Ease::FromType(ease));
}

// Rotate.
Routine Auto::RotateTo(Object* t, glm::quat target, float duration, Easer ease) {
  return RotateRoutine(t, duration, target, std::move(ease));
}
Routine Auto::RotateTo(Object* t, glm::quat target, float duration) {
  return RotateTo(t, target, duration, Ease::Linear);
}
Routine Auto::RotateTo(Object* t, glm::quat target, float duration, EaseType ease) {
  return RotateTo(t, target, duration, Ease::FromType(ease));
}

Routine Auto::RotateFrom(Object* t, glm::quat target, float duration, Easer ease) {
  if (!Alive(t)) return RotateTo(nullptr, target, duration, std::move(ease));
  const glm::quat back = t->LocalRotation();
  t->SetLocalRotation(target);
  return RotateTo(t, back, duration, std::move(ease));
}
Routine Auto::RotateFrom(Object* t, glm::quat target, float duration) {
  return RotateFrom(t, target, duration, Ease::Linear);
}
Routine Auto::RotateFrom(Object* t, glm::quat target, float duration, EaseType ease) {
  return RotateFrom(t, target, duration, Ease::FromType(ease));
}

// Curve.
Routine Auto::CurveTo(Object* t, glm::vec3 control, glm::vec3 target, float duration, Easer ease) {
  return CurveRoutine(t, duration, std::move(ease), control, target);
}
Routine Auto::CurveTo(Object* t, glm::vec3 control, glm::vec3 target, float duration) {
  return CurveTo(t, control, target, duration, Ease::Linear);
}
Routine Auto::CurveTo(Object* t, glm::vec3 control, glm::vec3 target, float duration, EaseType ease) {
  return CurveTo(t, control, target, duration, Ease::FromType(ease));
}

Routine Auto::CurveFrom(Object* t, glm::vec3 control, glm::vec3 start, float duration, Easer ease) {
  // Here `start` only fills the target's place, because a null object is never moved.
  if (!Alive(t)) return CurveTo(nullptr, control, start, duration, std::move(ease));
  const glm::vec3 back = t->LocalPosition();
  t->SetLocalPosition(start);
  // The control point is used as given, so the path bends towards it on the way back to the old
  // position.
  return CurveTo(t, control, back, duration, std::move(ease));
}
Routine Auto::CurveFrom(Object* t, glm::vec3 control, glm::vec3 start, float duration) {
  return CurveFrom(t, control, start, duration, Ease::Linear);
}
Routine Auto::CurveFrom(Object* t, glm::vec3 control, glm::vec3 start, float duration, EaseType ease) {
  return CurveFrom(t, control, start, duration, Ease::FromType(ease));
}

// Shake and waits.
Routine Auto::Shake(Object* t, glm::vec3 amount, float duration) { return ShakeRoutine(t, duration, amount); }
// The one amount applies to all three axes, so the depth shakes too.
Routine Auto::Shake(Object* t, float amount, float duration) { return Shake(t, glm::vec3(amount), duration); }
Routine Auto::Wait(float duration) { return WaitRoutine(duration); }
Routine Auto::WaitUntil(Predicate predicate) { return WaitUntilRoutine(std::move(predicate)); }

// Loop and Wave. A period of zero or less has no phase; such a value stays at `from`.
float Auto::Loop(float duration, float from, float to, float offsetPercent) {
  // Written as a negation so that a NaN duration also returns `from`.
  if (!(duration > 0.0f)) return from;
  return from + (to - from) * LoopFraction(duration, offsetPercent);
}
glm::vec3 Auto::Loop(float duration, glm::vec3 from, glm::vec3 to, float offsetPercent) {
  // The scalar form supplies the progress and the duration check: a period of zero or less gives
  // 0, and so `from`.
  const float p = std::clamp(Loop(duration, 0.0f, 1.0f, offsetPercent), 0.0f, 1.0f);
  return from + (to - from) * p;
}
glm::quat Auto::Loop(float duration, glm::quat from, glm::quat to, float offsetPercent) {
  return Blend(from, to, Loop(duration, 0.0f, 1.0f, offsetPercent));
}

float Auto::Wave(float duration, float from, float to, float offsetPercent) {
  if (!(duration > 0.0f)) return from;
  // The swing is centred on the midpoint. From 2 to 6, half is 2, so the value is 4 at the start,
  // 6 after a quarter period and 2 after three quarters.
  const float half = (to - from) * 0.5f;
  return from + half + half * WaveSine(duration, offsetPercent);
}
glm::vec3 Auto::Wave(float duration, glm::vec3 from, glm::vec3 to, float offsetPercent) {
  if (!(duration > 0.0f)) return from;
  // The sine is moved from [-1, 1] to [0, 1], and the clamp takes off any rounding beyond the
  // ends.
  const float p = std::clamp(WaveSine(duration, offsetPercent) * 0.5f + 0.5f, 0.0f, 1.0f);
  return from + (to - from) * p;
}
glm::quat Auto::Wave(float duration, glm::quat from, glm::quat to, float offsetPercent) {
  // WaveSine divides by the duration without a check of its own, so this form must test it first.
  if (!(duration > 0.0f)) return from;
  const float p = std::clamp(WaveSine(duration, offsetPercent) * 0.5f + 0.5f, 0.0f, 1.0f);
  return Blend(from, to, p);
}
