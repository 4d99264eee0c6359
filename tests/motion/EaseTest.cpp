// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "motion/Ease.h"

namespace {

// Checks the easing curves as plain functions from progress to eased value, with no engine
// involved. A table pairs each curve's name with its address; the endpoint test walks all of it,
// and the FromType test indexes it by enum value, so a row out of place breaks that test.
// Addresses are kept instead of copies because FromType has to return the very object, not merely
// an equal curve.
struct Entry {
  const char* name;
  const Easer* ease;
};

// Table order is also EaseType order (0..18), Custom last.
const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = {
      {"Linear", &Ease::Linear},
      {"QuadIn", &Ease::QuadIn},
      {"QuadOut", &Ease::QuadOut},
      {"QuadInOut", &Ease::QuadInOut},
      {"CubeIn", &Ease::CubeIn},
      {"CubeOut", &Ease::CubeOut},
      {"CubeInOut", &Ease::CubeInOut},
      {"BackIn", &Ease::BackIn},
      {"BackOut", &Ease::BackOut},
      {"BackInOut", &Ease::BackInOut},
      {"ExpoIn", &Ease::ExpoIn},
      {"ExpoOut", &Ease::ExpoOut},
      {"ExpoInOut", &Ease::ExpoInOut},
      {"SineIn", &Ease::SineIn},
      {"SineOut", &Ease::SineOut},
      {"SineInOut", &Ease::SineInOut},
      {"ElasticIn", &Ease::ElasticIn},
      {"ElasticOut", &Ease::ElasticOut},
      {"ElasticInOut", &Ease::ElasticInOut},
      {"Custom", &Ease::Custom},
  };
  return table;
}

// One expected sample of a curve. The name is carried along because a pointer says nothing in a
// failure message.
struct Point {
  const Easer* ease;
  const char* name;
  float t;
  float expected;
};

TEST(Ease, EndpointsAreZeroAndOneExceptTheDocumentedOnes) {
  // The exponential curves miss their ends by powers of two: ExpoIn(0) is 2^-10 and ExpoOut(1) is
  // 1 - 2^-10. The InOut forms squeeze a curve into half the range, which halves the miss to
  // 2^-11. ElasticInOut likewise has half the miss of ElasticOut, 2^-12 against 2^-11.
  const std::vector<Point> exceptions = {
      {&Ease::ExpoIn, "ExpoIn", 0.0f, 0.0009765625f},
      {&Ease::ExpoOut, "ExpoOut", 1.0f, 0.9990234375f},
      {&Ease::ExpoInOut, "ExpoInOut", 0.0f, 0.00048828125f},
      {&Ease::ExpoInOut, "ExpoInOut", 1.0f, 0.99951171875f},
      {&Ease::ElasticOut, "ElasticOut", 1.0f, 1.00048828125f},
      {&Ease::ElasticIn, "ElasticIn", 0.0f, -0.00048828125f},
      {&Ease::ElasticInOut, "ElasticInOut", 0.0f, -0.000244140625f},
      {&Ease::ElasticInOut, "ElasticInOut", 1.0f, 1.000244140625f},
  };
  for (const auto& e : Table()) {
    for (float t : {0.0f, 1.0f}) {
      // An end maps to itself unless a row above names this curve and this end.
      float expected = t;
      for (const auto& x : exceptions) {
        if (x.ease == e.ease && x.t == t) expected = x.expected;
      }
      EXPECT_NEAR((*e.ease)(t), expected, 1e-6) << e.name << "(" << t << ")";
    }
  }
}

TEST(Ease, InteriorValues) {
  // In and Out forms mirror each other, In(t) = 1 - Out(1 - t), which ties rows together:
  // BackIn(0.42) and BackOut(0.58) add up to 1, as do ElasticIn(0.7) and ElasticOut(0.3).
  const std::vector<Point> points = {
      {&Ease::QuadInOut, "QuadInOut", 0.5f, 0.5f},  // the first branch at 0.5
      {&Ease::QuadInOut, "QuadInOut", 0.25f, 0.125f},
      {&Ease::QuadInOut, "QuadInOut", 0.75f, 0.875f},
      {&Ease::CubeInOut, "CubeInOut", 0.25f, 0.0625f},
      {&Ease::CubeOut, "CubeOut", 0.5f, 0.875f},
      {&Ease::BackIn, "BackIn", 0.42f, -0.10000405f},
      {&Ease::BackOut, "BackOut", 0.58f, 1.10000405f},
      {&Ease::BackInOut, "BackInOut", 0.25f, -0.04384875f},
      {&Ease::BackInOut, "BackInOut", 0.75f, 1.04384875f},
      {&Ease::ExpoIn, "ExpoIn", 0.3f, 0.0078125f},
      {&Ease::SineIn, "SineIn", 0.3f, 0.10899348f},
      {&Ease::SineOut, "SineOut", 0.3f, 0.45399050f},
      {&Ease::SineInOut, "SineInOut", 0.3f, 0.20610737f},
      {&Ease::ElasticOut, "ElasticOut", 0.3f, 0.875f},
      {&Ease::ElasticOut, "ElasticOut", 0.135f, 1.37309191f},
      {&Ease::ElasticIn, "ElasticIn", 0.7f, 0.125f},
      {&Ease::Custom, "Custom", 0.5f, 0.25f},
      // No clamping outside [0, 1].
      {&Ease::Linear, "Linear", 1.5f, 1.5f},
      {&Ease::QuadIn, "QuadIn", -2.0f, 4.0f},
  };
  for (const auto& p : points) {
    EXPECT_NEAR((*p.ease)(p.t), p.expected, 1e-6) << p.name << "(" << p.t << ")";
  }
}

TEST(Ease, ElasticOutPeaksNearOnePointThreeSeven) {
  float peak = 0.0f, at = 0.0f;
  for (int i = 0; i <= 1000; ++i) {
    const float t = static_cast<float>(i) / 1000.0f;
    // The comma keeps both assignments under the if, so the position always belongs to the stored
    // peak.
    if (Ease::ElasticOut(t) > peak) peak = Ease::ElasticOut(t), at = t;
  }
  EXPECT_NEAR(peak, 1.373f, 1e-3);
  EXPECT_NEAR(at, 0.135f, 0.005f);
}

TEST(Ease, FromTypeGivesTheEntryOfTheSameName) {
  for (int i = 0; i <= 18; ++i) {
    EXPECT_EQ(&Ease::FromType(static_cast<EaseType>(i)), Table()[static_cast<size_t>(i)].ease)
        << Table()[static_cast<size_t>(i)].name;
  }
  EXPECT_EQ(&Ease::FromType(EaseType::ExpoInOut), &Ease::ExpoInOut);
  // Custom is row 19 of the table, yet 19 gives Linear: no enum value leads to Custom.
  for (int outside : {19, -1, 1000}) {
    EXPECT_EQ(&Ease::FromType(static_cast<EaseType>(outside)), &Ease::Linear) << outside;
  }
}

}  // namespace
