// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Ease.h"

#include <cmath>

namespace {
// Holds the easing table as function objects and hands out an entry for an enum value. The quad,
// cube, back and expo families each define only an ease-in; Out mirrors it into the ease-out and
// InOut joins the two. Composites read their parts at call time, so the order of definitions
// within the table does not matter. For the same reason no entry may be called before this table's
// static initialisation is done.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kBackOvershoot = 1.70158f;

// The composites call their parts through the table, so every caller of an
// entry sees the same curve.
float Out(const Easer& in, float t) { return 1.0f - in(1.0f - t); }
float InOut(const Easer& in, const Easer& out, float t) {
  if (t <= 0.5f) return in(2.0f * t) * 0.5f;
  return out(2.0f * t - 1.0f) * 0.5f + 0.5f;
}
}  // namespace

const Easer Ease::Linear = [](float t) { return t; };
const Easer Ease::QuadIn = [](float t) { return t * t; };
const Easer Ease::QuadOut = [](float t) { return Out(Ease::QuadIn, t); };
const Easer Ease::QuadInOut = [](float t) { return InOut(Ease::QuadIn, Ease::QuadOut, t); };
const Easer Ease::CubeIn = [](float t) { return t * t * t; };
const Easer Ease::CubeOut = [](float t) { return Out(Ease::CubeIn, t); };
const Easer Ease::CubeInOut = [](float t) { return InOut(Ease::CubeIn, Ease::CubeOut, t); };
// 2.70158 is 1 + kBackOvershoot, which makes the curve end at 1, so the two must change together.
// Below about 0.63 the result is negative: 0.5 gives 0.25 * -0.35079, about -0.088.
const Easer Ease::BackIn = [](float t) { return t * t * (2.70158f * t - kBackOvershoot); };
const Easer Ease::BackOut = [](float t) { return Out(Ease::BackIn, t); };
const Easer Ease::BackInOut = [](float t) { return InOut(Ease::BackIn, Ease::BackOut, t); };
const Easer Ease::ExpoIn = [](float t) { return std::pow(2.0f, 10.0f * (t - 1.0f)); };
const Easer Ease::ExpoOut = [](float t) { return Out(Ease::ExpoIn, t); };
const Easer Ease::ExpoInOut = [](float t) { return InOut(Ease::ExpoIn, Ease::ExpoOut, t); };
const Easer Ease::SineIn = [](float t) { return 1.0f - std::cos(t * kHalfPi); };
const Easer Ease::SineOut = [](float t) { return std::sin(t * kHalfPi); };
const Easer Ease::SineInOut = [](float t) { return 0.5f - std::cos(t * kPi) * 0.5f; };
const Easer Ease::ElasticIn = [](float t) { return Out(Ease::ElasticOut, t); };
// At 0 the sine is -1 and cancels the added 1, so the curve starts at 0; at 1 the swing has shrunk
// to about 0.0005.
const Easer Ease::ElasticOut = [](float t) {
  // Period 0.3, a quarter period of phase shift, amplitude 1.
  return std::pow(2.0f, -10.0f * t) * std::sin(((t + -0.075f) * kTwoPi) / 0.3f) + 1.0f;
};
const Easer Ease::ElasticInOut = [](float t) { return InOut(Ease::ElasticIn, Ease::ElasticOut, t); };
const Easer Ease::Custom = [](float t) { return t * t; };

const Easer& Ease::FromType(EaseType type) {
  switch (type) {
    case EaseType::QuadIn:
      return QuadIn;
    case EaseType::QuadOut:
      return QuadOut;
    case EaseType::QuadInOut:
      return QuadInOut;
    case EaseType::CubeIn:
      return CubeIn;
    case EaseType::CubeOut:
      return CubeOut;
    case EaseType::CubeInOut:
      return CubeInOut;
    case EaseType::BackIn:
      return BackIn;
    case EaseType::BackOut:
      return BackOut;
    case EaseType::BackInOut:
      return BackInOut;
    case EaseType::ExpoIn:
      return ExpoIn;
    case EaseType::ExpoOut:
      return ExpoOut;
    case EaseType::ExpoInOut:
      return ExpoInOut;
    case EaseType::SineIn:
      return SineIn;
    case EaseType::SineOut:
      return SineOut;
    case EaseType::SineInOut:
      return SineInOut;
    case EaseType::ElasticIn:
      return ElasticIn;
    case EaseType::ElasticOut:
      return ElasticOut;
    case EaseType::ElasticInOut:
      return ElasticInOut;
    // Numbers outside the enum, which a cast from settings can produce, match no case and end at
    // Linear too.
    case EaseType::Linear:
      break;
  }
  return Linear;
}
