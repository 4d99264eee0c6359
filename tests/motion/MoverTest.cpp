// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Object.h"
#include "motion/MotionComponents.h"
#include "motion/Movers.h"
#include "support/Expect.h"
#include "support/TestEngine.h"

namespace {

// Checks the movers that shift, turn and scale an object over game time or walk it along a list of
// points. Each test describes an object as layout JSON, has the world build it, advances in fixed
// steps and compares the local transform with values worked out by hand. Component types must be
// registered before anything is built, and again after a restart. The step of a quarter second is
// exact in binary, so summed game time carries no rounding error.
constexpr float kDelta = 0.25f;

using testutil::ExpectNear;

// The fixture registers the motion components for every test, so a spec can name them by their
// "type" string.
class MoverTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterMotionComponents(world().registry());
  }
  // An object from layout data, so the settings go through the component's reading.
  engine::Object* Make(const nlohmann::json& mover, glm::vec3 position = glm::vec3(0.0f)) {
    // The name matters: the PathMover test looks for "PathMover on Mover" in the log. The explicit
    // array() keeps a single component a list, as bare braces round one json value may be read as
    // a plain copy.
    nlohmann::json spec = {{"name", "Mover"},
                           {"position", {position.x, position.y, position.z}},
                           {"components", nlohmann::json::array({mover})}};
    return world().Build(spec);
  }
};

TEST_F(MoverTest, AutoMoverWithEqualEndsLeavesTheObjectAlone) {
  // Equal ends must start no routine. The first mover names no ends at all; the second has ends a
  // millionth apart in z, so the comparison needs a tolerance. Its position 1, 2, 3 and scale 2
  // must not reach the object either.
  for (const nlohmann::json& m :
       {nlohmann::json{{"type", "AutoMover"}, {"duration", 2}}, nlohmann::json{{"type", "AutoMover"},
                                                                               {"duration", 2},
                                                                               {"fromPosition", {1, 2, 3}},
                                                                               {"toPosition", {1, 2, 3.000001}},
                                                                               {"fromScale", 2},
                                                                               {"toScale", 2},
                                                                               {"fromRotation", {0, 0, 45}},
                                                                               {"toRotation", {0, 0, 45}}}}) {
    SCOPED_TRACE(m.dump());
    engine::Object* o = Make(m, {5, 6, 0});
    auto* mover = o->GetComponent<AutoMover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->RoutineCount(), 0u);
    Step(kDelta, 5);
    ExpectNear(o->LocalPosition(), {5, 6, 0}, 0.0f);
    ExpectNear(o->LocalScale(), glm::vec3(1.0f), 0.0f);
    EXPECT_EQ(o->LocalRotation(), glm::quat(1, 0, 0, 0));
    o->Destroy();
    Step(kDelta);
  }
}

TEST_F(MoverTest, AutoMoverWavesAndLoopsWithGameTime) {
  // Times in a case must ascend, because the loop below only steps forward.
  struct Case {
    const char* name;
    nlohmann::json mover;
    glm::vec3 start;
    std::vector<std::pair<float, glm::vec3>> expect;  // game time, local position
  };
  // Positions are offsets from the start. The wave is a sine that begins halfway: over 4 s, y is 1
  // at 0 s, 2 at 1 s and 0 at 3 s. The loop is linear and wraps: with duration 2 and offset 0.25,
  // 1.75 s gives phase 1.125, hence 0.125, and x = 1 + 0.125 * 4 = 1.5.
  const std::vector<Case> cases = {
      {"wave",
       {{"type", "AutoMover"}, {"moveType", 1}, {"duration", 4}, {"toPosition", {0, 2, 0}}},
       {5, 0, 0},
       {{0.0f, {5, 1, 0}}, {1.0f, {5, 2, 0}}, {2.0f, {5, 1, 0}}, {3.0f, {5, 0, 0}}}},
      {"loop with a quarter offset",
       {{"type", "AutoMover"}, {"moveType", "Loop"}, {"duration", 2}, {"offset", 0.25}, {"toPosition", {4, 0, 0}}},
       {1, 0, 0},
       {{0.0f, {2, 0, 0}}, {0.5f, {3, 0, 0}}, {1.25f, {4.5f, 0, 0}}, {1.75f, {1.5f, 0, 0}}}},
      {"loop between two offsets",
       {{"type", "AutoMover"}, {"duration", 1}, {"fromPosition", {0, -1, 0}}, {"toPosition", {0, 1, 0}}},
       {0, 10, 0},
       {{0.0f, {0, 9, 0}}, {0.5f, {0, 10, 0}}, {0.75f, {0, 10.5f, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Game time has to begin at zero for each case, since the expected positions are tied to it.
    Restart();
    RegisterMotionComponents(world().registry());
    engine::Object* o = Make(c.mover, c.start);
    float now = 0.0f;
    for (const auto& [time, position] : c.expect) {
      // The small margin keeps a rounding difference from causing one step too many. Going from
      // 0.5 to 1.25 takes three steps.
      while (now < time - 1e-4f) {
        Step(kDelta);
        now += kDelta;
      }
      // The entry for time 0 is checked before any step, so the mover must already have placed the
      // object while it was built.
      ExpectNear(o->LocalPosition(), position, 1e-4f, "at " + std::to_string(time));
    }
  }
}

TEST_F(MoverTest, AutoMoverTurnsAfterTheStartRotationAndScalesAbsolutely) {
  nlohmann::json spec = {{"name", "Turner"},
                         {"rotation", {0, 30, 0}},
                         {"scale", 5},
                         {"components",
                          {{{"type", "AutoMover"},
                            {"moveType", "Wave"},
                            {"duration", 4},
                            {"toRotation", {90, 0, 90}},
                            {"fromScale", 1},
                            {"toScale", {3, 3, 1}}}}}};
  // A mover-less object with the same layout rotation supplies the reference, so the test need not
  // repeat the conversion from angles.
  const glm::quat start = world().Build({{"name", "Still"}, {"rotation", {0, 30, 0}}})->LocalRotation();
  engine::Object* r = world().Build(spec);
  // One routine for rotation and one for scale; position has no ends and gets none.
  ASSERT_EQ(r->GetComponent<AutoMover>()->RoutineCount(), 2u);
  Step(kDelta, 4);  // game time 1: the "to" end
  // E(90, 0, 90) turns z first, then x, so +x ends on +z; the start rotation comes on top.
  ExpectNear(r->LocalRotation() * glm::vec3(1, 0, 0), start * glm::vec3(0, 0, 1), 1e-4f, "to end");
  ExpectNear(r->LocalScale(), {3, 3, 1}, 1e-4f);
  Step(kDelta, 8);  // game time 3: the "from" end is the start rotation itself
  ExpectNear(r->LocalRotation() * glm::vec3(1, 0, 0), start * glm::vec3(1, 0, 0), 1e-4f, "from end");
  ExpectNear(r->LocalScale(), {1, 1, 1}, 1e-4f);  // absolute, not relative to the laid-out 5
}

TEST_F(MoverTest, AutoMoversWithTheSameSettingsMoveInStep) {
  const nlohmann::json m = {{"type", "AutoMover"}, {"duration", 1.5}, {"offset", 0.1}, {"toPosition", {3, 1, 0}}};
  engine::Object* first = Make(m);
  // The second mover starts 0.75 s later, half of the 1.5 s cycle. Were phase counted from
  // creation, the two would be half a path apart.
  Step(kDelta, 3);
  engine::Object* second = Make(m);
  for (int i = 0; i < 8; ++i) {
    Step(kDelta);
    ExpectNear(second->LocalPosition(), first->LocalPosition(), 1e-6f, "frame " + std::to_string(i));
  }
}

TEST_F(MoverTest, PathMoverWalksTheClosedPathFromItsStartPointFacingEachPoint) {
  const std::vector<glm::vec3> pts = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}};
  engine::Object* o = Make({{"type", "PathMover"},
                            {"points", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}},
                            {"startIndex", 1},
                            {"moveDuration", 0.5},
                            {"stopDuration", 0.25},
                            {"stopTweenDuration", 0.5},
                            {"stopScale", 2},
                            {"moveEase", "Linear"}});
  // Gives the index of the point the object stands on, or -1 while it is between points.
  auto pointAt = [&](glm::vec3 p) {
    for (size_t i = 0; i < pts.size(); ++i) {
      if (glm::length(p - pts[i]) < 1e-5f) return static_cast<int>(i);
    }
    return -1;
  };
  // Already 1 before any step: the object was laid out at the origin, which is point 0, so the
  // mover itself put it on its start point.
  std::vector<int> visits = {pointAt(o->LocalPosition())};
  std::vector<float> pops = {1.0f};  // the largest scale during each stay
  for (int frame = 0; frame < 60; ++frame) {
    Step(kDelta);
    const glm::vec3 p = o->LocalPosition();
    if (int i = pointAt(p); i >= 0) {
      // Several frames on the same point count as one visit, and both lists grow together, so
      // pops[v] belongs to visits[v].
      if (i != visits.back()) {
        visits.push_back(i);
        pops.push_back(1.0f);
      }
      pops.back() = std::max(pops.back(), o->LocalScale().x);
      continue;
    }
    // On the way: the forward axis looks at the point ahead.
    const glm::vec3 ahead = pts[(visits.back() + 1) % 3];
    const glm::vec3 forward = o->Rotation() * glm::vec3(0, 0, 1);
    EXPECT_GT(glm::dot(forward, glm::normalize(ahead - p)), 0.9999f) << "frame " << frame;
    EXPECT_FLOAT_EQ(o->LocalScale().x, 1.0f) << "the pop is over before the next leg ends";
  }
  ASSERT_GE(visits.size(), 6u);
  const std::vector<int> expected = {1, 2, 0, 1, 2, 0};
  EXPECT_EQ(std::vector<int>(visits.begin(), visits.begin() + 6), expected);
  // Each stop pops the scale towards 2 (eased back from the same frame on).
  for (size_t v = 1; v + 1 < pops.size(); ++v) EXPECT_GE(pops[v], 1.5f) << "stop " << v;
  EXPECT_FLOAT_EQ(pops[0], 1.0f);  // no pop on the start point
}

TEST_F(MoverTest, PathMoverNeedsAPointAndAStartIndexInsideTheList) {
  // No points, an index just past the end and a negative index all get the same message and start
  // no routine.
  for (const nlohmann::json& m :
       {nlohmann::json{{"type", "PathMover"}, {"moveDuration", 1}},
        nlohmann::json{{"type", "PathMover"}, {"points", {{1, 1, 0}}}, {"startIndex", 1}},
        nlohmann::json{{"type", "PathMover"}, {"points", {{1, 1, 0}, {2, 2, 0}}}, {"startIndex", -1}}}) {
    SCOPED_TRACE(m.dump());
    // Without this, the message from an earlier case would satisfy the check below.
    engine().log().Clear();
    engine::Object* o = Make(m, {7, 7, 0});
    EXPECT_EQ(o->GetComponent<PathMover>()->RoutineCount(), 0u);
    Step(kDelta, 3);
    ExpectNear(o->LocalPosition(), {7, 7, 0}, 0.0f);
    EXPECT_TRUE(engine().log().Contains("PathMover on Mover: needs at least one point"));
    o->Destroy();
    Step(kDelta);
  }
  // One point and no time to spend there: it stays put and the frame still ends.
  engine::Object* still = Make({{"type", "PathMover"}, {"points", {{3, 2, 0}}}});
  Step(kDelta, 3);
  ExpectNear(still->LocalPosition(), {3, 2, 0}, 0.0f);
}

}  // namespace
