// SPDX-License-Identifier: GPL-3.0-or-later
// The animation state machine: states, returns to rest, events on their frame.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <tuple>

#include "engine/Animator.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "support/TestEngine.h"

using engine::Animator;

namespace {

// Records the state and frame each operation was called on.
class Recorder : public engine::Component {
 public:
  // Filled in by Make once both components exist. The operations read it when they are called, so
  // it must be set before the first event fires.
  Animator* animator = nullptr;
  std::vector<std::tuple<std::string, std::string, int>> calls;
  void Awake() override {
    for (const char* op : {"Sound", "Other"}) {
      // Capturing `op` by value copies a pointer to a string literal, which stays valid after the
      // loop ends.
      Register(op, [this, op] { calls.emplace_back(op, animator->CurrentState(), animator->CurrentFrame()); });
    }
  }
};

class AnimatorTest : public testutil::EngineTest {
 protected:
  // The default becomes a JSON null, which adds no state. A test that needs another state passes
  // it here, and it joins the three before Configure reads them.
  void Make(const nlohmann::json& extraState = nullptr) {
    nlohmann::json spec = nlohmann::json::parse(R"({"type": "Animator", "rest": "Rest", "states": [
      {"name": "Rest", "frames": ["r0", "r1"], "fps": 4, "loop": true},
      {"name": "Wave", "frames": ["w0", "w1", "w2", "w3", "w4"], "fps": 10,
       "events": [{"frame": 3, "call": "Sound"}, {"frame": 0, "call": "Other"}]},
      {"name": "Jump", "frames": ["j0", "j1"], "fps": 10, "next": "Wave"}]})");
    if (!extraState.is_null()) spec["states"].push_back(extraState);
    auto* o = world().CreateObject("Smiley");
    rec = o->AddComponent<Recorder>();
    anim = o->AddComponent<Animator>();
    anim->Configure(spec);
    rec->animator = anim;
  }
  Animator* anim = nullptr;
  Recorder* rec = nullptr;
};

// At 4 frames a second each frame of Rest lasts 0.25 s, so the second step passes the end at 0.5 s
// and wraps to r0.
TEST_F(AnimatorTest, StartsAtRestAndLoops) {
  Make();
  Step(0.0f);
  EXPECT_EQ(anim->CurrentState(), "Rest");
  EXPECT_EQ(anim->CurrentFrameName(), "r0");
  Step(0.25f);
  EXPECT_EQ(anim->CurrentFrameName(), "r1");
  Step(0.25f);
  EXPECT_EQ(anim->CurrentFrameName(), "r0");
}

// Wave has five frames of 0.1 s, neither loops nor names a `next`, and lists its events out of
// frame order. Frame 0's event is expected from Play itself, before any step.
TEST_F(AnimatorTest, EventFiresWhenItsFrameIsShownAndTheStateReturnsToRest) {
  Make();
  Step(0.0f);
  ASSERT_TRUE(anim->Play("Wave"));
  ASSERT_EQ(rec->calls.size(), 1u);  // frame 0's event, as the state starts
  EXPECT_EQ(rec->calls[0], std::make_tuple(std::string("Other"), std::string("Wave"), 0));
  // Frames last 0.1 s: frame 3 shows after three of them, not before.
  for (int i = 0; i < 5; ++i) Step(0.05f);  // 0.25 s
  EXPECT_EQ(anim->CurrentFrame(), 2);
  EXPECT_EQ(rec->calls.size(), 1u);
  Step(0.05f);  // 0.30 s
  ASSERT_EQ(rec->calls.size(), 2u);
  EXPECT_EQ(rec->calls[1], std::make_tuple(std::string("Sound"), std::string("Wave"), 3));
  Step(0.1f);  // frame 4, the last
  EXPECT_EQ(anim->CurrentState(), "Wave");
  // 0.5 s in all: the last frame has had its full 0.1 s, so the state ends here and not when frame
  // 4 first shows.
  Step(0.1f);
  EXPECT_EQ(anim->CurrentState(), "Rest");
  EXPECT_EQ(rec->calls.size(), 2u);
}

// A step of 0.35 s goes from frame 0 to 0.05 s into frame 3. Both events must have been called by
// then, and playing Wave again calls frame 0's event a second time, which makes three.
TEST_F(AnimatorTest, PlayRestartsFromAnyStateAndALongStepSkipsNoEvent) {
  Make();
  Step(0.0f);
  anim->Play("Wave");
  Step(0.35f);  // one long frame passes frame 3
  EXPECT_EQ(anim->CurrentFrame(), 3);
  ASSERT_EQ(rec->calls.size(), 2u);
  anim->Play("Wave");  // from the middle of itself
  EXPECT_EQ(anim->CurrentFrame(), 0);
  EXPECT_EQ(rec->calls.size(), 3u);
  // Jump goes on to its `next`, carrying the time left over.
  anim->Play("Jump");
  // Jump's two frames take 0.2 s, so 0.05 s is left for frame 0 of Wave. The next 0.1 s brings
  // Wave to 0.15 s, which is frame 1.
  Step(0.25f);
  EXPECT_EQ(anim->CurrentState(), "Wave");
  EXPECT_EQ(anim->CurrentFrame(), 0);
  Step(0.1f);
  EXPECT_EQ(anim->CurrentFrame(), 1);
}

TEST_F(AnimatorTest, UnknownStatesAndMissingOperationsAreLoggedAndPlayGoesOn) {
  // The added state's only event, on frame 1, names an operation that Recorder does not register.
  Make({{"name", "Odd"}, {"frames", {"o0", "o1"}}, {"fps", 10}, {"events", {{{"frame", 1}, {"call", "Nobody"}}}}});
  Step(0.0f);
  EXPECT_FALSE(anim->Play("Smiley_Nope"));
  EXPECT_EQ(anim->CurrentState(), "Rest");
  EXPECT_TRUE(engine().log().Contains("no state \"Smiley_Nope\""));
  anim->Play("Odd");
  Step(0.1f);
  EXPECT_TRUE(engine().log().Contains("no operation \"Nobody\""));
  // Both frames have now had their 0.1 s, so the state still ends on time after the failed call.
  Step(0.1f);
  EXPECT_EQ(anim->CurrentState(), "Rest");
}

// Four numbers give only the rectangle in the image; eight add the untrimmed frame as x, y, width
// and height. For "trimmed" the rectangle is 12 wide, while its frame is 20 by 20 and starts at
// -3, 7.
TEST(AtlasParse, WholeAndTrimmedFramesAndBadOnes) {
  engine::Atlas a;
  std::string error;
  ASSERT_TRUE(a.Parse(nlohmann::json::parse(R"({"image": "i", "frames": {"whole": [1, 2, 30, 40],
      "trimmed": [50, 0, 12, 9, -3, 7, 20, 20]}})"),
                      &error))
      << error;
  EXPECT_EQ(a.frames.at("whole").frame.w, 30) << "a whole frame is its own frame";
  // The frame's origin is its own corner, not the rectangle's x of 1 in the image.
  EXPECT_EQ(a.frames.at("whole").frame.x, 0);
  const engine::AtlasFrame& t = a.frames.at("trimmed");
  EXPECT_EQ(std::make_tuple(t.rect.x, t.rect.w, t.frame.x, t.frame.y, t.frame.w, t.frame.h),
            std::make_tuple(50, 12, -3, 7, 20, 20));
  // In turn: too few numbers, a count between the two forms, a rectangle of no width, and a good
  // rectangle whose frame has no width.
  for (const char* bad : {R"([1, 2, 3])", R"([1, 2, 3, 4, 5])", R"([0, 0, 0, 5])", R"([0, 0, 4, 4, 0, 0, 0, 4])"}) {
    const auto doc = nlohmann::json::parse(std::string(R"({"image": "i", "frames": {"f": )") + bad + "}}");
    EXPECT_FALSE(a.Parse(doc, &error)) << bad;
  }
}

}  // namespace
