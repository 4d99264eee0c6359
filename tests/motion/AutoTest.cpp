// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/Clock.h"
#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "motion/Auto.h"
#include "support/Expect.h"
#include "support/TestEngine.h"

namespace {

// Steps a world by hand and compares Auto's tween routines and clock-driven values with numbers
// worked out beforehand. A component hosts the routines: StartRoutine runs one up to its first
// suspension, so the first eased frame shows before any Step, and each Step adds one advance. A
// one-second tween at this delta thus shows four eased frames and ends on the fifth advance. Loop
// and Wave need no host, being computed from the game time, which their tests only move forward.
// The delta is exact in binary, so sums of it carry no rounding error.
constexpr float kDelta = 0.25f;

using testutil::ExpectNear;

// glm::angle gives an unsigned angle, so the sign is taken from the axis: a turn of -45 degrees
// about Z has a negative q.z and comes out as -45. Meaningful only for rotations about Z.
float AngleAboutZ(const glm::quat& q) { return glm::degrees(glm::angle(q)) * (q.z < 0 ? -1.0f : 1.0f); }

class AutoTest : public testutil::EngineTest {
 protected:
  // The host is a plain component whose only job is to run routines. Both pointers belong to the
  // world, so the tests never delete them.
  void SetUp() override {
    EngineTest::SetUp();
    obj = world().CreateObject("Piece");
    host = obj->AddComponent<engine::Component>();
    Step(kDelta);  // the clock now reports the frame delta a running app has
  }
  engine::Object* obj = nullptr;
  engine::Component* host = nullptr;
};

TEST_F(AutoTest, MoveToWritesEasedFramesThenTheExactTarget) {
  const glm::vec3 start(1.0f, 2.0f, 0.0f), target(5.0f, -2.0f, 3.0f);
  struct Case {
    const char* name;
    Easer ease;
    std::vector<float> progress;  // for the four eased frames
  };
  // Progress is the easer's value at t = 0.25, 0.5, 0.75 and 1. Custom squares t, so 0.75 gives
  // 0.5625; ExpoOut is 1 - 2^(-10t), so 0.25 gives 1 - 0.1768 = 0.8232.
  const std::vector<Case> cases = {
      {"Linear", Ease::Linear, {0.25f, 0.5f, 0.75f, 1.0f}},
      {"Custom", Ease::Custom, {0.0625f, 0.25f, 0.5625f, 1.0f}},
      {"ExpoOut", Ease::ExpoOut, {0.82322335f, 0.96875f, 0.99447573f, 0.99902344f}},
  };
  for (const auto& c : cases) {
    // The case before left the object on the target, from where a move would show nothing.
    obj->SetLocalPosition(start);
    host->StartRoutine(Auto::MoveTo(obj, target, 1.0f, c.ease));
    for (size_t frame = 0; frame < 4; ++frame) {
      // Frame 0 was already written by StartRoutine, so stepping here would skip it.
      if (frame > 0) Step(kDelta);
      ExpectNear(obj->LocalPosition(), start + (target - start) * c.progress[frame], 1e-5f,
                 std::string(c.name) + " frame " + std::to_string(frame + 1));
      // Still one routine on the fourth frame, although progress has reached 1: the exact landing
      // takes an advance of its own.
      EXPECT_EQ(host->RoutineCount(), 1u) << c.name;
    }
    // ExpoOut ends at 1 - 1/1024, which leaves x about 0.004 away from 5. Only the closing write
    // of the target removes that gap.
    if (std::string(c.name) == "ExpoOut") {
      EXPECT_NE(obj->LocalPosition(), target);
    }
    Step(kDelta);  // fifth advance
    EXPECT_EQ(obj->LocalPosition(), target) << c.name;
    EXPECT_EQ(host->RoutineCount(), 0u) << c.name;
  }
}

// A routine started from Start() gets its first advance in that same frame.
struct Glider : engine::Component {
  void Start() override { StartRoutine(Auto::MoveTo(&object(), {4.0f, 0.0f, 0.0f}, 1.0f)); }
};

// Adding the component must not move anything, since Start has not run yet. The single Step then
// runs Start and the first advance together: a quarter of 4 units is 1.
TEST_F(AutoTest, FirstAdvanceHappensAtTheStart) {
  auto* o = world().CreateObject("Glider");
  o->AddComponent<Glider>();
  EXPECT_EQ(o->LocalPosition(), glm::vec3(0.0f));
  Step(kDelta);
  ExpectNear(o->LocalPosition(), {1.0f, 0.0f, 0.0f}, 1e-6f);
}

// The log is checked as well, because the positions alone would not show an exception reported
// along the way.
TEST_F(AutoTest, AnEmptyEaserMovesLinearly) {
  obj->SetLocalPosition(glm::vec3(0.0f));
  host->StartRoutine(Auto::MoveTo(obj, {4.0f, 0.0f, 0.0f}, 1.0f, Easer{}));
  ExpectNear(obj->LocalPosition(), {1.0f, 0.0f, 0.0f}, 1e-6f);
  Step(kDelta, 4);
  EXPECT_EQ(obj->LocalPosition(), glm::vec3(4.0f, 0.0f, 0.0f));
  EXPECT_FALSE(engine().log().Contains("exception"));
}

// No Step follows the calls, so the first advance has to write the target and finish. BackOut
// overshoots when sampled, so exact equality also shows that the easer has no say here.
TEST_F(AutoTest, ZeroOrNegativeDurationLandsAtOnce) {
  for (float duration : {0.0f, -1.0f}) {
    // Put back for the second duration, which would otherwise start on its target and pass without
    // doing anything.
    obj->SetLocalPosition({0.0f, 0.0f, 0.0f});
    obj->SetLocalScale({1.0f, 1.0f, 1.0f});
    host->StartRoutine(Auto::MoveTo(obj, {3.0f, 4.0f, 5.0f}, duration, EaseType::BackOut));
    host->StartRoutine(Auto::ScaleTo(obj, {2.0f, 2.0f, 2.0f}, duration));
    EXPECT_EQ(obj->LocalPosition(), glm::vec3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(obj->LocalScale(), glm::vec3(2.0f));
    EXPECT_EQ(host->RoutineCount(), 0u);
  }
}

TEST_F(AutoTest, FromFormsChangeTheObjectAtTheCall) {
  const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  struct Case {
    const char* name;
    std::function<engine::Routine()> make;
    std::function<bool()> atFrom;   // true right after the call
    std::function<bool()> atStart;  // true when back where it was
  };
  const glm::vec3 B(1.0f, 1.0f, 0.0f), A(-3.0f, 2.0f, 1.0f);
  // The lambdas capture by reference, so obj, A, B and quarter must stay alive for as long as the
  // table is used.
  const std::vector<Case> cases = {
      {"MoveFrom", [&] { return Auto::MoveFrom(obj, A, 1.0f); }, [&] { return obj->LocalPosition() == A; },
       [&] { return obj->LocalPosition() == B; }},
      {"ScaleFrom", [&] { return Auto::ScaleFrom(obj, glm::vec3(0.0f), 1.0f, EaseType::BackOut); },
       [&] { return obj->LocalScale() == glm::vec3(0.0f); }, [&] { return obj->LocalScale() == glm::vec3(1.0f); }},
      {"RotateFrom", [&] { return Auto::RotateFrom(obj, quarter, 1.0f, Ease::SineOut); },
       [&] { return obj->LocalRotation() == quarter; }, [&] { return obj->LocalRotation() == glm::quat(1, 0, 0, 0); }},
      {"CurveFrom", [&] { return Auto::CurveFrom(obj, glm::vec3(0.0f, 5.0f, 0.0f), A, 1.0f); },
       [&] { return obj->LocalPosition() == A; }, [&] { return obj->LocalPosition() == B; }},
  };
  for (const auto& c : cases) {
    obj->SetLocalPosition(B);
    obj->SetLocalScale(glm::vec3(1.0f));
    obj->SetLocalRotation(glm::quat(1, 0, 0, 0));
    // Only creates the routine. The object must already be at the "from" value although nothing
    // has been started, so that it is never drawn at its old place first.
    engine::Routine r = c.make();
    EXPECT_TRUE(c.atFrom()) << c.name << " before its first advance";
    host->StartRoutine(std::move(r));
    EXPECT_FALSE(c.atStart()) << c.name;
    // With the advance made by StartRoutine these are five, enough to reach the exact landing that
    // the == checks require.
    Step(kDelta, 4);
    EXPECT_TRUE(c.atStart()) << c.name << " after the last advance";
    EXPECT_EQ(host->RoutineCount(), 0u) << c.name;
  }
}

TEST_F(AutoTest, CurvePassesTheControlPointPull) {
  obj->SetLocalPosition({0.0f, 0.0f, 0.0f});
  host->StartRoutine(Auto::CurveTo(obj, {2.0f, 4.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, 1.0f));
  Step(kDelta);  // p = 0.5: start/4 + control/2 + target/4
  ExpectNear(obj->LocalPosition(), {2.0f, 2.0f, 0.0f}, 1e-6f);
  // Progress goes to 0.75 and then 1, where the weights of start and control point are zero, so
  // the curve is on the target in its last eased frame.
  Step(kDelta, 2);
  EXPECT_EQ(obj->LocalPosition(), glm::vec3(4.0f, 0.0f, 0.0f));
}

// Both tweens share the easer and the host, so the only difference is how a value above 1 is used:
// the position follows it past the target, the rotation stops at 90 degrees.
TEST_F(AutoTest, RotationsAreClampedWhilePositionsOvershoot) {
  const glm::quat target = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  auto* mover = world().CreateObject("Mover");
  host->StartRoutine(Auto::RotateTo(obj, target, 1.0f, Ease::BackOut));
  host->StartRoutine(Auto::MoveTo(mover, {10.0f, 0.0f, 0.0f}, 1.0f, Ease::BackOut));
  float maxAngle = 0.0f, maxX = 0.0f;
  // The limit of 30 makes a routine that never ends fail the count below instead of hanging the
  // test.
  for (int i = 0; i < 30 && host->RoutineCount() > 0; ++i) {
    maxAngle = std::max(maxAngle, AngleAboutZ(obj->LocalRotation()));
    maxX = std::max(maxX, mover->LocalPosition().x);
    // The first advance used the 0.25 from SetUp; these finer ones go 0.30, 0.35 and on through
    // 0.60, close to BackOut's peak of about 1.1 near 0.58. Quarter-second frames would miss the
    // 10.9 bound.
    world().Step(0.05f);
  }
  EXPECT_EQ(host->RoutineCount(), 0u);
  EXPECT_LE(maxAngle, 90.0f + 1e-3f);
  EXPECT_NEAR(maxAngle, 90.0f, 1e-3f);  // it does reach the target, clamped
  EXPECT_GT(maxX, 10.9f);               // about 10% of the range past the target
  EXPECT_LT(maxX, 11.01f);
  EXPECT_NEAR(AngleAboutZ(obj->LocalRotation()), 90.0f, 1e-4f);
}

TEST_F(AutoTest, ShakeJittersWithinTheAmountAndReturnsExactly) {
  const glm::vec3 start(3.0f, -1.0f, 2.0f), amount(1.0f, 2.0f, 0.0f);
  obj->SetLocalPosition(start);
  engine::Random predicted = engine().random();  // same state: same draws, x then y then z
  host->StartRoutine(Auto::Shake(obj, amount, 1.0f));
  for (int frame = 1; frame <= 4; ++frame) {
    glm::vec3 offset;
    offset.x = predicted.Range(-amount.x, amount.x);
    offset.y = predicted.Range(-amount.y, amount.y);
    // The zero amount still goes through Range, so whatever that call takes from the generator is
    // taken here too and the next frame's x stays in line.
    offset.z = predicted.Range(-amount.z, amount.z);
    // Each offset is added to the start, not to the previous frame's position, so the jitter
    // cannot drift.
    EXPECT_EQ(obj->LocalPosition(), start + offset) << "frame " << frame;
    EXPECT_EQ(host->RoutineCount(), 1u);
    Step(kDelta);
  }
  EXPECT_EQ(obj->LocalPosition(), start);
  EXPECT_EQ(host->RoutineCount(), 0u);
}

TEST_F(AutoTest, ShakeWithNoAmountNeverMoves) {
  const glm::vec3 start(0.5f, 0.25f, -1.0f);
  obj->SetLocalPosition(start);
  host->StartRoutine(Auto::Shake(obj, 0.0f, 0.6f));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(obj->LocalPosition(), start);
    Step(kDelta);
  }
  EXPECT_EQ(obj->LocalPosition(), start);
  EXPECT_EQ(host->RoutineCount(), 0u);
}

TEST_F(AutoTest, WaitAndWaitUntilTestBeforeTheySuspend) {
  host->StartRoutine(Auto::Wait(0.0f));
  EXPECT_EQ(host->RoutineCount(), 0u);
  host->StartRoutine(Auto::WaitUntil([] { return true; }));
  EXPECT_EQ(host->RoutineCount(), 0u);

  // Advances: 1 -> 0.75, 0.5, 0.25, 0, then done on the fifth.
  host->StartRoutine(Auto::Wait(1.0f));
  Step(kDelta, 3);
  EXPECT_EQ(host->RoutineCount(), 1u);
  Step(kDelta);
  EXPECT_EQ(host->RoutineCount(), 0u);

  bool ready = false;
  int calls = 0;
  // The predicate refers to locals, which have to outlive the routine.
  host->StartRoutine(Auto::WaitUntil([&] {
    ++calls;
    return ready;
  }));
  // One call came from StartRoutine itself and two from these steps.
  Step(kDelta, 2);
  EXPECT_EQ(calls, 3);  // once per advance
  ready = true;
  Step(kDelta);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(host->RoutineCount(), 0u);
}

TEST_F(AutoTest, TweensChainInsideARoutine) {
  std::vector<glm::vec3> seen;
  // Takes its data as parameters, which are copied into the coroutine frame. Captures would stay
  // in the lambda object and dangle if the routine outlived it.
  auto path = [](engine::Object* o, std::vector<glm::vec3>* log) -> engine::Routine {
    co_await Auto::MoveTo(o, {1.0f, 0.0f, 0.0f}, 0.5f);
    log->push_back(o->LocalPosition());
    // Begins in the same advance in which the move landed and uses up its 0.25 there, so it ends
    // on the very next one.
    co_await Auto::Wait(0.25f);
    co_await Auto::MoveTo(o, {1.0f, 1.0f, 0.0f}, 0.0f);
    log->push_back(o->LocalPosition());
  };
  obj->SetLocalPosition(glm::vec3(0.0f));
  host->StartRoutine(path(obj, &seen));
  Step(kDelta, 2);  // the move lands on its third advance
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], glm::vec3(1.0f, 0.0f, 0.0f));
  Step(kDelta);  // the wait ends, the zero-length move lands at once
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], glm::vec3(1.0f, 1.0f, 0.0f));
}

// The routines run on host, which outlives the destroyed object, so nothing stops them from
// outside: they have to notice the loss themselves.
TEST_F(AutoTest, ATweenEndsQuietlyWhenItsObjectIsDestroyed) {
  auto* other = world().CreateObject("Other");
  host->StartRoutine(Auto::MoveTo(other, {5.0f, 0.0f, 0.0f}, 1.0f));
  host->StartRoutine(Auto::Shake(other, 1.0f, 1.0f));
  other->Destroy();
  Step(kDelta);
  Step(kDelta);
  EXPECT_EQ(host->RoutineCount(), 0u);
}

// Loop and Wave read the game time; these tests step the clock to T.
class ValueTest : public testutil::EngineTest {
 protected:
  // Can only go forward, so callers list their times in ascending order, and in multiples of 0.25
  // to be hit exactly. For T = 0 it takes no step.
  void StepTo(float t) {
    while (engine().clock().Time() + 1e-6f < t) Step(kDelta);
  }
};

TEST_F(ValueTest, LoopRunsFromTheStartAndJumpsBack) {
  struct Row {
    float T, d, from, to, offset, expected;
  };
  // The offset is a fraction of the period, not seconds. Last row: 2.5 / 2 + 0.25 = 1.5, whose
  // fractional part 0.5 gives 5 between 0 and 10. At T = 2 the fraction is back to 0, so the value
  // is "from", not "to".
  const std::vector<Row> rows = {
      {0, 2, 0, 10, 0, 0},  {0, 2, 10, 0, 0, 10},       {0, 2, 0, 10, 0.25f, 2.5f}, {0, 2, 3, 3, 0, 3},
      {1, 2, 0, 10, 0, 5},  {1, 2, 10, 0, 0, 5},        {1, 2, 3, 3, 0.7f, 3},      {2, 2, 0, 10, 0, 0},
      {2, 2, 10, 0, 0, 10}, {2.5f, 2, 0, 10, 0.25f, 5},
  };
  for (const auto& r : rows) {
    StepTo(r.T);
    EXPECT_NEAR(Auto::Loop(r.d, r.from, r.to, r.offset), r.expected, 1e-5)
        << "Loop(" << r.d << ", " << r.from << ", " << r.to << ", " << r.offset << ") at " << r.T;
  }
}

TEST_F(ValueTest, WaveSwingsFromTheMidpointRising) {
  const std::vector<std::pair<float, float>> rows = {{0, 5}, {1, 10}, {2, 5}, {3, 0}, {4, 5}};
  for (auto [T, expected] : rows) {
    StepTo(T);
    EXPECT_NEAR(Auto::Wave(4, 0, 10), expected, 1e-5) << "at " << T;
  }
  EXPECT_NEAR(Auto::Wave(4, 0, 10, 0.25f), 10.0f, 1e-5);  // a quarter period ahead: the top
}

// At 1 s Loop is halfway through its period of 2, while Wave is a quarter through its period of 4
// and at the top; at 3 s Wave is at the bottom, which is "from".
TEST_F(ValueTest, VectorAndRotationForms) {
  const glm::quat from(1, 0, 0, 0);
  const glm::quat to = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  StepTo(1.0f);
  ExpectNear(Auto::Loop(2, glm::vec3(0.0f), glm::vec3(10, 20, 30)), {5, 10, 15}, 1e-5f);
  EXPECT_NEAR(AngleAboutZ(Auto::Loop(2, from, to)), 45.0f, 1e-3f);
  ExpectNear(Auto::Wave(4, glm::vec3(0.0f), glm::vec3(10, 20, 30)), {10, 20, 30}, 1e-5f);
  EXPECT_NEAR(AngleAboutZ(Auto::Wave(4, from, to)), 90.0f, 1e-3f);
  StepTo(3.0f);
  ExpectNear(Auto::Wave(4, glm::vec3(2.0f), glm::vec3(10, 20, 30)), glm::vec3(2.0f), 1e-5f);
  EXPECT_NEAR(AngleAboutZ(Auto::Wave(4, from, to)), 0.0f, 1e-2f);
}

}  // namespace
