// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Routine.h"
#include "motion/Ease.h"

namespace engine {
class Object;
}

// A condition without argument.
using Predicate = std::function<bool()>;

// Small motion operations. The tweens are routines for a component's scheduler
// (Component::StartRoutine); they work on the object's local transform, write
// one eased value per frame and land on the exact target one frame after the
// last eased value. A routine whose object is destroyed ends quietly.
struct Auto {
  static engine::Routine MoveTo(engine::Object* t, glm::vec3 target, float duration, Easer ease);
  static engine::Routine MoveTo(engine::Object* t, glm::vec3 target, float duration);
  static engine::Routine MoveTo(engine::Object* t, glm::vec3 target, float duration, EaseType ease);

  // The From forms change the object at the call and tween back to where it was.
  static engine::Routine MoveFrom(engine::Object* t, glm::vec3 target, float duration, Easer ease);
  static engine::Routine MoveFrom(engine::Object* t, glm::vec3 target, float duration);
  static engine::Routine MoveFrom(engine::Object* t, glm::vec3 target, float duration, EaseType ease);

  static engine::Routine ScaleTo(engine::Object* t, glm::vec3 target, float duration, Easer ease);
  static engine::Routine ScaleTo(engine::Object* t, glm::vec3 target, float duration);
  static engine::Routine ScaleTo(engine::Object* t, glm::vec3 target, float duration, EaseType ease);

  static engine::Routine ScaleFrom(engine::Object* t, glm::vec3 target, float duration, Easer ease);
  static engine::Routine ScaleFrom(engine::Object* t, glm::vec3 target, float duration);
  static engine::Routine ScaleFrom(engine::Object* t, glm::vec3 target, float duration, EaseType ease);

  // Rotations never overshoot: the eased progress is clamped to [0, 1].
  static engine::Routine RotateTo(engine::Object* t, glm::quat target, float duration, Easer ease);
  static engine::Routine RotateTo(engine::Object* t, glm::quat target, float duration);
  static engine::Routine RotateTo(engine::Object* t, glm::quat target, float duration, EaseType ease);

  static engine::Routine RotateFrom(engine::Object* t, glm::quat target, float duration, Easer ease);
  static engine::Routine RotateFrom(engine::Object* t, glm::quat target, float duration);
  static engine::Routine RotateFrom(engine::Object* t, glm::quat target, float duration, EaseType ease);

  // A quadratic Bezier from where the object is, past `control`, to `target`.
  static engine::Routine CurveTo(engine::Object* t, glm::vec3 control, glm::vec3 target, float duration, Easer ease);
  static engine::Routine CurveTo(engine::Object* t, glm::vec3 control, glm::vec3 target, float duration);
  static engine::Routine CurveTo(engine::Object* t, glm::vec3 control, glm::vec3 target, float duration, EaseType ease);

  static engine::Routine CurveFrom(engine::Object* t, glm::vec3 control, glm::vec3 start, float duration, Easer ease);
  static engine::Routine CurveFrom(engine::Object* t, glm::vec3 control, glm::vec3 start, float duration);
  static engine::Routine CurveFrom(engine::Object* t, glm::vec3 control, glm::vec3 start, float duration,
                                   EaseType ease);

  // Jitters the local position around where it was, then puts it back exactly.
  static engine::Routine Shake(engine::Object* t, glm::vec3 amount, float duration);
  static engine::Routine Shake(engine::Object* t, float amount, float duration);

  static engine::Routine Wait(float duration);
  static engine::Routine WaitUntil(Predicate predicate);

  // Values for the current game time that run from `from` to `to` once per
  // `duration` and jump back. `offsetPercent` is a fraction of one period.
  static float Loop(float duration, float from, float to, float offsetPercent = 0.0f);
  static glm::vec3 Loop(float duration, glm::vec3 from, glm::vec3 to, float offsetPercent = 0.0f);
  static glm::quat Loop(float duration, glm::quat from, glm::quat to, float offsetPercent = 0.0f);

  // Values that swing smoothly between `from` and `to` once per `duration`,
  // starting at the midpoint, rising.
  static float Wave(float duration, float from, float to, float offsetPercent = 0.0f);
  static glm::vec3 Wave(float duration, glm::vec3 from, glm::vec3 to, float offsetPercent = 0.0f);
  static glm::quat Wave(float duration, glm::quat from, glm::quat to, float offsetPercent = 0.0f);
};
