// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>

// Maps the normalised time of a movement (0 at the start, 1 at the end) to its
// progress. Arguments and results are not clamped.
using Easer = std::function<float(float)>;

enum class EaseType : int32_t {
  Linear = 0,
  QuadIn = 1,
  QuadOut = 2,
  QuadInOut = 3,
  CubeIn = 4,
  CubeOut = 5,
  CubeInOut = 6,
  BackIn = 7,
  BackOut = 8,
  BackInOut = 9,
  ExpoIn = 10,
  ExpoOut = 11,
  ExpoInOut = 12,
  SineIn = 13,
  SineOut = 14,
  SineInOut = 15,
  ElasticIn = 16,
  ElasticOut = 17,
  ElasticInOut = 18,
};

// The shared, stateless easing table. All arithmetic is single precision.
struct Ease {
  static const Easer Linear;
  static const Easer QuadIn;
  static const Easer QuadOut;
  static const Easer QuadInOut;
  static const Easer CubeIn;
  static const Easer CubeOut;
  static const Easer CubeInOut;
  static const Easer BackIn;
  static const Easer BackOut;
  static const Easer BackInOut;
  static const Easer ExpoIn;
  static const Easer ExpoOut;
  static const Easer ExpoInOut;
  static const Easer SineIn;
  static const Easer SineOut;
  static const Easer SineInOut;
  static const Easer ElasticIn;
  static const Easer ElasticOut;
  static const Easer ElasticInOut;
  // The piece glide's curve; not reachable through FromType.
  static const Easer Custom;

  // The entry named like the member; Linear for Linear and anything outside 1..18.
  static const Easer& FromType(EaseType type);
};
